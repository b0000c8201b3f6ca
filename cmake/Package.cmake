# cpack -G DEB (from the build folder): vintrel_VERSION_ARCH.deb installing to /usr. The libraries it
# needs come from the binaries (dpkg-shlibdeps); the fonts are named here because nothing links them:
# Liberation Sans stands in for "Arial" on the title frames, DejaVu Sans is the sans-serif font of
# the window's dialogs.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vintrel)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Vintrel developers")
set(CPACK_PACKAGE_CONTACT "${VINTREL_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "prepare memory cards for the Pavix video player")
# The summary is the first line of the package's description; this is the rest.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
  "Vintrel formats the memory cards of the Pavix stand-alone video player,
writes DV and DV AVI clips into the card's nine slots, reads them back,
deletes and reorders them, previews them, and creates the analog clock
that the player shows.
.
The package holds the window (vintrel) and the command-line program
(vintrel-cli) for scripts and headless machines.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION video)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${VINTREL_HOMEPAGE})
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# libavfilter is loaded only when a video is imported, so shlibdeps cannot see it.
string(REGEX MATCH "^[0-9]+" VINTREL_AVFILTER_MAJOR "${AVFILTER_VERSION}")
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-liberation2, fonts-dejavu-core, libavfilter${VINTREL_AVFILTER_MAJOR}")
# Qt's Russian button texts; UDisks2 lets an ordinary user open a card reader.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-translations-l10n, udisks2")
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# The build keeps its debugging symbols; the package does not.
set(CPACK_STRIP_FILES ON)
include(CPack)
