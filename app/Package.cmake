# The Debian package: `cpack -G DEB` in a Release build makes
# quilmo_VERSION_ARCH.deb of everything `cmake --install` puts in place, its
# Depends worked out from the binaries by dpkg-shlibdeps.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quilmo)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "QUILMO maintainers <maintainers@users.noreply.c-seed-23beb3b7.example>")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${CPACK_PACKAGE_CONTACT})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "viewer for the polygons of MDL model files")
set(CPACK_PACKAGE_DESCRIPTION
    "QUILMO finds every point list and polygon record in the bytes of an MDL model\n\
file, draws each polygon as an outline in a fixed oblique view and steps\n\
through them with their offsets and color names. quilmo-cli runs the same\n\
core without a window: scans as text or JSON, pictures, OBJ exports and\n\
thumbnails for file managers.")
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The libraries' packages come from the binaries; the window also needs
# Qt's platform plugins, which no binary links.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-dejavu-core")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_STRIP_FILES ON)
set(CPACK_QUILMO_STRIP ${CMAKE_STRIP})
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/StripNotes.cmake)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
include(CPack)
