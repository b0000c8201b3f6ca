# cmake --install (and the Debian package of cmake/Package.cmake): both programs, the desktop entry,
# the icon at the hicolor theme's sizes, the AppStream metainfo, the manual pages and the bash
# completion. Installed programs keep their settings in the user's config folder (ProgramPath.cpp).
include(GNUInstallDirs)

# The software centres' id of the window; it never changes once published.
set(VINTREL_APP_ID "org.vintrel.Vintrel" CACHE STRING "AppStream component id")
set(VINTREL_HOMEPAGE "https://vintrel.example" CACHE STRING "The project's web page")
set(VINTREL_SCREENSHOTS_URL "${VINTREL_HOMEPAGE}/docs" CACHE STRING "Where docs/*.png are published")
# The date of this version's release: the manual pages' date and the metainfo's newest release.
set(VINTREL_RELEASE_DATE "2026-12-18")

install(TARGETS vintrel vintrel-cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${PROJECT_SOURCE_DIR}/resources/vintrel.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
foreach(size 16 32 48 64 128 256)
  install(FILES ${PROJECT_SOURCE_DIR}/resources/icons/vintrel-${size}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps RENAME vintrel.png)
endforeach()

set(VINTREL_METAINFO ${PROJECT_BINARY_DIR}/share/metainfo/${VINTREL_APP_ID}.metainfo.xml)
configure_file(${PROJECT_SOURCE_DIR}/resources/metainfo/vintrel.metainfo.xml.in ${VINTREL_METAINFO} @ONLY)
install(FILES ${VINTREL_METAINFO} DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

install(FILES ${PROJECT_SOURCE_DIR}/resources/completion/vintrel-cli
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)

# Manual pages carry the version; installed compressed with gzip -n, so the same page gives the same bytes.
set(VINTREL_MAN_DIR ${PROJECT_BINARY_DIR}/share/man/man1)
set(compressed_pages "")
foreach(page vintrel vintrel-cli)
  configure_file(${PROJECT_SOURCE_DIR}/resources/man/${page}.1.in ${VINTREL_MAN_DIR}/${page}.1 @ONLY)
  add_custom_command(OUTPUT ${VINTREL_MAN_DIR}/${page}.1.gz
    COMMAND gzip -9 -n -k -f ${VINTREL_MAN_DIR}/${page}.1
    DEPENDS ${VINTREL_MAN_DIR}/${page}.1 VERBATIM)
  list(APPEND compressed_pages ${VINTREL_MAN_DIR}/${page}.1.gz)
endforeach()
add_custom_target(vintrel_man_pages ALL DEPENDS ${compressed_pages})
install(FILES ${compressed_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

include(${PROJECT_SOURCE_DIR}/cmake/Package.cmake)
