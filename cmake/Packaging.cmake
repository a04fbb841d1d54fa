# Installation (cmake --install) and the Debian package (cpack -G DEB).
#   bin/                                  umbrixwin, umbrixwin-render
#   share/applications/                   umbrixwin.desktop
#   share/metainfo/                       io.github.umbrixwin.UmbrixWin.metainfo.xml
#   share/icons/hicolor/{32,64,128}/apps/ umbrixwin.png
#   share/man/man1/                       umbrixwin.1, umbrixwin-render.1
#   share/doc/umbrixwin/                  copyright (the licence)
include(GNUInstallDirs)

add_subdirectory(${PROJECT_SOURCE_DIR}/data ${PROJECT_BINARY_DIR}/data)

install(TARGETS umbrixwin umbrixwin-render RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/umbrixwin RENAME copyright)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME umbrixwin)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The UmbrixWin developers")
set(CPACK_PACKAGE_CONTACT "The UmbrixWin developers <umbrixwin@users.noreply.github.com>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "desktop clock showing day and night on a world map")
set(CPACK_PACKAGE_DESCRIPTION "UmbrixWin shows a world coastline map on which the part of the Earth now \
in daylight is drawn inverted, with a band showing the local time and UTC beneath it. \
umbrixwin-render writes the same picture for any instant to a PNG or PBM file, without a display.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE https://github.com/umbrixwin/umbrixwin)
# Depends: from the libraries the programs link (libqt6core6, libqt6gui6, libqt6widgets6, ...)
# as dpkg-shlibdeps finds them; the offscreen and xcb platform plugins come with libqt6gui6.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
include(CPack)
