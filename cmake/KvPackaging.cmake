# Installation as a desktop program and the Debian package (`make deb`, CPack's DEB generator).
# Everything the package holds is generated in the build tree from the one source of each part:
# the manual pages and the bash completion from the programs' own --help texts, the PNG icons from
# data/kalvero2.svg.
include(GNUInstallDirs)

set(kv_pkg ${CMAKE_BINARY_DIR}/package)
set(kv_svg ${CMAKE_SOURCE_DIR}/data/kalvero2.svg)
set(kv_pkgdata ${CMAKE_SOURCE_DIR}/data/packaging)

install(TARGETS kalvero2 RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# Manual pages and completion: the programs print them (no display needed).
set(kv_generated)
foreach(prog kalvero2 kalvero2-cli)
  add_custom_command(OUTPUT ${kv_pkg}/${prog}.1.gz
      COMMAND ${CMAKE_COMMAND} -E make_directory ${kv_pkg}
      COMMAND sh -c "\"$1\" --manpage > \"$2.1\" && gzip -9nf \"$2.1\"" sh $<TARGET_FILE:${prog}> ${kv_pkg}/${prog}
      DEPENDS ${prog}
      COMMENT "Manual page ${prog}(1)" VERBATIM)
  list(APPEND kv_generated ${kv_pkg}/${prog}.1.gz)
  install(FILES ${kv_pkg}/${prog}.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endforeach()
add_custom_command(OUTPUT ${kv_pkg}/kalvero2-cli.bash
    COMMAND ${CMAKE_COMMAND} -E make_directory ${kv_pkg}
    COMMAND sh -c "\"$1\" --completion bash > \"$2\"" sh $<TARGET_FILE:kalvero2-cli> ${kv_pkg}/kalvero2-cli.bash
    DEPENDS kalvero2-cli
    COMMENT "Bash completion of kalvero2-cli" VERBATIM)
list(APPEND kv_generated ${kv_pkg}/kalvero2-cli.bash)
install(FILES ${kv_pkg}/kalvero2-cli.bash DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions
        RENAME kalvero2-cli)

# Icons in the hicolor theme: the drawing itself and bitmaps of the usual sizes.
find_program(KV_RSVG_CONVERT rsvg-convert)
install(FILES ${kv_svg} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
if(KV_RSVG_CONVERT)
  foreach(size 16 22 24 32 48 64 128 256)
    set(png ${kv_pkg}/icons/${size}x${size}/kalvero2.png)
    add_custom_command(OUTPUT ${png}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${kv_pkg}/icons/${size}x${size}
        COMMAND ${KV_RSVG_CONVERT} -w ${size} -h ${size} -o ${png} ${kv_svg}
        DEPENDS ${kv_svg} VERBATIM)
    list(APPEND kv_generated ${png})
    install(FILES ${png} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
  endforeach()
else()
  message(STATUS "rsvg-convert not found: the package gets the scalable icon only")
endif()
add_custom_target(kv_package_files ALL DEPENDS ${kv_generated})

# Desktop entry, file type, AppStream data, documentation.
install(FILES ${CMAKE_SOURCE_DIR}/data/kalvero2.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_SOURCE_DIR}/data/kalvero2-dokument.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages)
install(FILES ${kv_pkgdata}/pl.orvelt.kalvero2.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${kv_pkgdata}/copyright DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/kalvero2)
add_custom_command(OUTPUT ${kv_pkg}/changelog.gz
    COMMAND ${CMAKE_COMMAND} -E make_directory ${kv_pkg}
    COMMAND sh -c "gzip -9nc \"$1\" > \"$2\"" sh ${kv_pkgdata}/changelog ${kv_pkg}/changelog.gz
    DEPENDS ${kv_pkgdata}/changelog VERBATIM)
add_custom_target(kv_package_changelog ALL DEPENDS ${kv_pkg}/changelog.gz)
install(FILES ${kv_pkg}/changelog.gz DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/kalvero2)

# The Debian package. Library dependencies are computed by dpkg-shlibdeps; what the programs load
# at run time (SQL drivers, the display plugin, the keyring's libsecret, the printouts' fonts) no tool can see, so it is named.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kalvero2)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR Orvelt)
set(CPACK_PACKAGE_CONTACT "Orvelt <kalvero2@orvelt.pl>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE https://www.orvelt.pl/kalvero2/)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "libqt6sql6-sqlite, libqt6sql6-mysql, qt6-qpa-plugins, libsecret-1-0, fonts-dejavu-core, fonts-liberation2")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-translations-l10n")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "bash-completion, mariadb-server")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "invoicing for small Polish businesses")
set(CPACK_PACKAGE_DESCRIPTION "kalVERO 2 issues VAT invoices, proformas, margin and intra-EU invoices, bills,
receipts, orders, accounting notes and their corrections, in Polish or
bilingually with German, English or French. It keeps goods, customers, VAT
rates and currencies, records payments, keeps simple stock, prints, exports
(PDF, HTML, CSV, JPK tax files) and e-mails documents. Data lives in a local
SQLite file or on a shared MariaDB/MySQL server.
.
The package holds the desktop program and kalvero2-cli, its command-line tool.")
set(CPACK_OUTPUT_FILE_PREFIX ${CMAKE_BINARY_DIR}/deb)
include(CPack)

# The package is built and checked by one test: lintian, the desktop and AppStream validators, and
# the programs run from the unpacked package.
add_test(NAME packaging.deb COMMAND bash ${CMAKE_SOURCE_DIR}/scripts/deb-check.sh ${CMAKE_BINARY_DIR})
set_tests_properties(packaging.deb PROPERTIES LABELS packaging TIMEOUT 900
                     ENVIRONMENT "LC_ALL=C.UTF-8")
