# cmake --install (and the Debian packages of cmake/Package.cmake): both programs, the desktop entry,
# the icon at the hicolor theme's sizes, the AppStream metainfo, the manual pages and the bash
# completion, in two components: "cli" (vintrel-cli, its page and completion) and "window" (the rest).
# Installed programs keep their settings in the user's config folder (ProgramPath.cpp).
include(GNUInstallDirs)

# The software centres' id of the window (lower case, as AppStream wants); it never changes once published.
set(VINTREL_APP_ID "org.vintrel.vintrel" CACHE STRING "AppStream component id")
# Addresses go into the packages and the metainfo only when they are given: the project has none yet.
set(VINTREL_HOMEPAGE "" CACHE STRING "The project's web page (none by default)")
set(VINTREL_BUGTRACKER "" CACHE STRING "Where bugs are reported (none by default)")
set(VINTREL_SCREENSHOTS_URL "" CACHE STRING "Where docs/*.png are published (none by default: no screenshots)")
# The date of this version's release: the manual pages' date, the metainfo's newest release and the
# changelog's newest entry.
set(VINTREL_RELEASE_DATE "2026-12-18")

# The packages' maintainer ("Name <address>") is whoever builds them: this option, else the DEBFULLNAME
# and DEBEMAIL (or EMAIL) that Debian's own packaging tools read, else the login at this machine.
set(VINTREL_MAINTAINER "" CACHE STRING "Maintainer of the Debian packages: Name <address> (default: DEBFULLNAME <DEBEMAIL>)")
function(vintrel_package_maintainer result)
  set(address "$ENV{DEBEMAIL}")
  if(NOT address)
    set(address "$ENV{EMAIL}")
  endif()
  if(address MATCHES "<")
    # DEBEMAIL may carry the name itself, as "Name <address>".
    set(${result} "${address}" PARENT_SCOPE)
    return()
  endif()
  set(name "$ENV{DEBFULLNAME}")
  if(NOT address)
    execute_process(COMMAND id -un OUTPUT_VARIABLE login OUTPUT_STRIP_TRAILING_WHITESPACE)
    execute_process(COMMAND hostname --fqdn OUTPUT_VARIABLE host OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    set(address "${login}@${host}")
    message(STATUS "The Debian packages name ${address} as their maintainer: set DEBFULLNAME and DEBEMAIL, or VINTREL_MAINTAINER")
  endif()
  if(NOT name)
    string(REGEX REPLACE "@.*" "" name "${address}")
  endif()
  set(${result} "${name} <${address}>" PARENT_SCOPE)
endfunction()
set(VINTREL_PACKAGE_MAINTAINER "${VINTREL_MAINTAINER}")
if(NOT VINTREL_PACKAGE_MAINTAINER)
  vintrel_package_maintainer(VINTREL_PACKAGE_MAINTAINER)
endif()

# The component of each program, its manual page and its package's documents.
set(VINTREL_COMPONENT_vintrel-cli cli)
set(VINTREL_COMPONENT_vintrel window)
install(TARGETS vintrel-cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT cli)
install(TARGETS vintrel RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT window)
install(FILES ${PROJECT_SOURCE_DIR}/resources/vintrel.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications
        COMPONENT window)
# The icon is drawn once, as SVG (the hicolor theme's scalable folder); every PNG size is rendered from
# it at build time by rsvg-convert (librsvg2-bin), which writes no time stamps.
find_program(VINTREL_RSVG_CONVERT rsvg-convert REQUIRED)
set(VINTREL_ICON ${PROJECT_SOURCE_DIR}/resources/icons/vintrel.svg)
set(icon_dir ${PROJECT_BINARY_DIR}/share/icons)
set(icons "")
foreach(size 16 32 48 64 128 256)
  set(icon ${icon_dir}/vintrel-${size}.png)
  add_custom_command(OUTPUT ${icon}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${icon_dir}
    COMMAND ${VINTREL_RSVG_CONVERT} --width ${size} --height ${size} --output ${icon} ${VINTREL_ICON}
    DEPENDS ${VINTREL_ICON} VERBATIM)
  list(APPEND icons ${icon})
  install(FILES ${icon} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps RENAME vintrel.png
          COMPONENT window)
endforeach()
add_custom_target(vintrel_icons ALL DEPENDS ${icons})
install(FILES ${VINTREL_ICON} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps COMPONENT window)

set(VINTREL_METAINFO ${PROJECT_BINARY_DIR}/share/metainfo/${VINTREL_APP_ID}.metainfo.xml)
set(VINTREL_METAINFO_URLS "")
if(VINTREL_HOMEPAGE)
  string(APPEND VINTREL_METAINFO_URLS "\n  <url type=\"homepage\">${VINTREL_HOMEPAGE}</url>")
endif()
if(VINTREL_BUGTRACKER)
  string(APPEND VINTREL_METAINFO_URLS "\n  <url type=\"bugtracker\">${VINTREL_BUGTRACKER}</url>")
endif()
set(VINTREL_METAINFO_SCREENSHOTS "")
if(VINTREL_SCREENSHOTS_URL)
  file(READ ${PROJECT_SOURCE_DIR}/resources/metainfo/screenshots.xml.in screenshots)
  string(CONFIGURE "${screenshots}" VINTREL_METAINFO_SCREENSHOTS @ONLY)
endif()
configure_file(${PROJECT_SOURCE_DIR}/resources/metainfo/vintrel.metainfo.xml.in ${VINTREL_METAINFO} @ONLY)
install(FILES ${VINTREL_METAINFO} DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo COMPONENT window)

install(FILES ${PROJECT_SOURCE_DIR}/resources/completion/vintrel-cli
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions COMPONENT cli)

# Manual pages carry the version; installed compressed with gzip -n, so the same page gives the same bytes.
set(VINTREL_MAN_DIR ${PROJECT_BINARY_DIR}/share/man/man1)
set(compressed_pages "")
foreach(page vintrel vintrel-cli)
  configure_file(${PROJECT_SOURCE_DIR}/resources/man/${page}.1.in ${VINTREL_MAN_DIR}/${page}.1 @ONLY)
  add_custom_command(OUTPUT ${VINTREL_MAN_DIR}/${page}.1.gz
    COMMAND gzip -9 -n -k -f ${VINTREL_MAN_DIR}/${page}.1
    DEPENDS ${VINTREL_MAN_DIR}/${page}.1 VERBATIM)
  list(APPEND compressed_pages ${VINTREL_MAN_DIR}/${page}.1.gz)
  install(FILES ${VINTREL_MAN_DIR}/${page}.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT ${VINTREL_COMPONENT_${page}})
endforeach()
add_custom_target(vintrel_man_pages ALL DEPENDS ${compressed_pages})

# Each package's copyright (machine-readable) and changelog, as Debian keeps them: the changelog with its
# maintainer, compressed with gzip -n like the manual pages.
set(VINTREL_CHANGELOG ${PROJECT_BINARY_DIR}/share/doc/changelog)
configure_file(${PROJECT_SOURCE_DIR}/resources/doc/changelog.in ${VINTREL_CHANGELOG} @ONLY)
add_custom_command(OUTPUT ${VINTREL_CHANGELOG}.gz
  COMMAND gzip -9 -n -k -f ${VINTREL_CHANGELOG}
  DEPENDS ${VINTREL_CHANGELOG} VERBATIM)
add_custom_target(vintrel_changelog ALL DEPENDS ${VINTREL_CHANGELOG}.gz)
foreach(package vintrel-cli vintrel)
  install(FILES ${PROJECT_SOURCE_DIR}/resources/doc/copyright ${VINTREL_CHANGELOG}.gz
          DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${package} COMPONENT ${VINTREL_COMPONENT_${package}})
endforeach()

include(${PROJECT_SOURCE_DIR}/cmake/Package.cmake)
