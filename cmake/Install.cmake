# Installing Halvyn as a desktop program (FHS paths under the prefix) and
# packing it as a Debian package with CPack:
#   cmake --install build --prefix /usr        (or DESTDIR=... for a staging root)
#   cd build && cpack -G DEB                   (halvyn_<version>_<arch>.deb)
# The package's dependencies are computed from the binaries by
# dpkg-shlibdeps; what Qt and the text kit load at run time without linking
# (the X11 platform plugin, fonts, Qt's German texts) is named by hand.

set(HALVYN_APP_ID de.halvyn.Halvyn)

if(NOT HALVYN_UNIT_ONLY)
  install(TARGETS halvyn halvyn-tool RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()
install(FILES data/${HALVYN_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES data/${HALVYN_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES data/halvyn-service.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages
  RENAME ${HALVYN_APP_ID}.xml)
install(FILES data/icons/${HALVYN_APP_ID}.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
foreach(size 16 24 32 48 64 128 256)
  install(FILES data/icons/hicolor/${size}x${size}/${HALVYN_APP_ID}.png
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()
# The starter songs, offered on the first start with an empty library.
if(EXISTS ${CMAKE_SOURCE_DIR}/data/songs)
  install(DIRECTORY data/songs DESTINATION ${CMAKE_INSTALL_DATADIR}/halvyn FILES_MATCHING PATTERN "*.xml")
endif()
install(FILES README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(DIRECTORY docs/ DESTINATION ${CMAKE_INSTALL_DOCDIR} FILES_MATCHING PATTERN "*.md")

set(CPACK_PACKAGE_NAME halvyn)
set(CPACK_PACKAGE_VENDOR "The Halvyn developers")
set(CPACK_PACKAGE_CONTACT "The Halvyn developers <halvyn@halvyn.de>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Presentation program for church services")
set(CPACK_PACKAGE_INSTALL_DIRECTORY /usr)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, fonts-liberation2")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-translations-l10n, desktop-file-utils, shared-mime-info")
# Public-domain Bibles the Bible tab can import.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "sword-text-kjv, sword-text-web")
set(CPACK_PACKAGE_DESCRIPTION "Halvyn keeps songs (German and English lyrics with their order), designs,
font styles and background media in one library and shows a service slide
by slide on a projector, every change animated by an OpenGL transition.")
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://halvyn.de/")
include(CPack)
