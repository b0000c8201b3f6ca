# cpack -G DEB (from the build folder): two packages installing to /usr, vintrel-cli_VERSION_ARCH.deb
# (the command line, for scripts and headless machines: no window system) and vintrel_VERSION_ARCH.deb
# (the window, which brings vintrel-cli along). The libraries they need come from the binaries
# (dpkg-shlibdeps); the fonts are named here because nothing links them: Liberation Sans stands in for
# "Arial" on the title frames, DejaVu Sans is the sans-serif font of the window's dialogs.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vintrel)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Vintrel developers")
set(CPACK_PACKAGE_CONTACT "${VINTREL_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL cli window)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SOURCE vintrel)
set(CPACK_DEBIAN_PACKAGE_SECTION video)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
if(VINTREL_HOMEPAGE)
  set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${VINTREL_HOMEPAGE})
endif()
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# The build keeps its debugging symbols; the packages do not.
set(CPACK_STRIP_FILES ON)

# libavfilter is loaded by name when a video is first imported (media/FilterLibrary), so shlibdeps cannot
# see it: its dependency is worked out as shlibdeps would, from the library package's symbols file and
# the functions FilterLibrary looks up (unversioned where there is no symbols file to read).
function(vintrel_loaded_library_depends result package source)
  execute_process(COMMAND dpkg-query --control-show ${package} symbols
                  OUTPUT_VARIABLE symbols ERROR_QUIET RESULT_VARIABLE status)
  file(STRINGS ${source} lookups REGEX "Resolve\\([a-z]+, \"[A-Za-z0-9_]+\"")
  set(needed "")
  foreach(lookup IN LISTS lookups)
    string(REGEX MATCH "\"[A-Za-z0-9_]+\"" name "${lookup}")
    string(REPLACE "\"" "" name "${name}")
    string(REGEX MATCH "\n ${name}@[^ ]+ [^ \n]+" line "${symbols}")
    string(REGEX REPLACE ".* " "" version "${line}")
    if(NOT status EQUAL 0 OR NOT version)
      set(${result} "${package}" PARENT_SCOPE)
      return()
    endif()
    if(NOT needed)
      set(needed ${version})
    else()
      execute_process(COMMAND dpkg --compare-versions ${version} gt ${needed} RESULT_VARIABLE newer)
      if(newer EQUAL 0)
        set(needed ${version})
      endif()
    endif()
  endforeach()
  if(needed)
    set(${result} "${package} (>= ${needed})" PARENT_SCOPE)
  else()
    set(${result} "${package}" PARENT_SCOPE)
  endif()
endfunction()
string(REGEX MATCH "^[0-9]+" avfilter_major "${AVFILTER_VERSION}")
vintrel_loaded_library_depends(VINTREL_AVFILTER_DEPENDS libavfilter${avfilter_major}
  ${PROJECT_SOURCE_DIR}/src/media/FilterLibrary.cpp)

set(VINTREL_PACKAGE_ABOUT "Vintrel formats the memory cards of the Pavix stand-alone video player,
writes DV and DV AVI clips into the card's nine slots, reads them back,
deletes and reorders them, previews them, and creates the analog clock
that the player shows.")
# Each description's first line is the package's summary.
set(CPACK_DEBIAN_CLI_PACKAGE_NAME vintrel-cli)
set(CPACK_DEBIAN_CLI_DESCRIPTION "prepare Pavix player memory cards from the command line
${VINTREL_PACKAGE_ABOUT}
.
This package holds the command-line program vintrel-cli, for scripts and
headless machines; it needs no window system. The window is in the
package vintrel.")
set(CPACK_DEBIAN_CLI_PACKAGE_DEPENDS "fonts-liberation2, ${VINTREL_AVFILTER_DEPENDS}")
# UDisks2 lets an ordinary user open a card reader.
set(CPACK_DEBIAN_CLI_PACKAGE_RECOMMENDS "udisks2")

set(CPACK_DEBIAN_WINDOW_PACKAGE_NAME vintrel)
set(CPACK_DEBIAN_WINDOW_DESCRIPTION "prepare memory cards for the Pavix video player
${VINTREL_PACKAGE_ABOUT}
.
This package holds the window, vintrel. The command-line program
vintrel-cli, which shares its settings and card journals, comes with it.")
# The same version of vintrel-cli: both programs read and write the same settings and journals.
set(CPACK_COMPONENT_WINDOW_DEPENDS cli)
set(CPACK_DEBIAN_ENABLE_COMPONENT_DEPENDS ON)
set(CPACK_DEBIAN_WINDOW_PACKAGE_DEPENDS "fonts-liberation2, fonts-dejavu-core, ${VINTREL_AVFILTER_DEPENDS}")
# Qt's Russian button texts.
set(CPACK_DEBIAN_WINDOW_PACKAGE_RECOMMENDS "qt6-translations-l10n, udisks2")
include(CPack)
