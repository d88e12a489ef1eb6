# The Debian package of every program, library, unit and default settings
# file (cpack -G DEB in the release tree; scripts/package). The programs go
# to /opt/velto, where the units start them; the maintainer scripts in
# deploy/debian make the user velto and the base folder /var/lib/velto-server.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME velto)
set(CPACK_PACKAGE_VENDOR "Velto")
set(CPACK_PACKAGE_CONTACT "Velto maintainers <maintainers@velto.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "monitoring server for battery installations")
set(CPACK_PACKAGE_DESCRIPTION [[The central server that talks to the field controllers and keeps every
measurement and alarm in a Firebird database, with its report server,
report programs, e-mail dispatcher, import, export and controller backup
services and tools.]])
set(CPACK_PACKAGING_INSTALL_PREFIX /opt/velto)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The runtime libraries the programs link, as Debian's packages, derived
# from the built programs; the database server may be another machine's.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "passwd")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "firebird3.0-server, fonts-liberation2, locales")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA
    ${PROJECT_SOURCE_DIR}/deploy/debian/postinst
    ${PROJECT_SOURCE_DIR}/deploy/debian/prerm
    ${PROJECT_SOURCE_DIR}/deploy/debian/postrm)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_STRIP_FILES ON)
include(CPack)
