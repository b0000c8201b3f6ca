# cmake --install: both programs, the desktop entry and the application icon. Users who cannot write
# the programs' folder get their settings file in their own config folder.
include(GNUInstallDirs)
install(TARGETS vintrel vintrel-cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${PROJECT_SOURCE_DIR}/resources/vintrel.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
foreach(size 16 32 48)
  install(FILES ${PROJECT_SOURCE_DIR}/resources/icons/vintrel-${size}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps RENAME vintrel.png)
endforeach()
