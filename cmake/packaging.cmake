# What an installed Quenbrix holds besides its programs, help and icons (installed by shell/ and cli/):
# the man pages, the bash completion, the desktop entry, the AppStream metainfo, the copyright file and
# the changelog; and the Debian package that CPack makes of it all (scripts/package builds it). Every
# text that says what Quenbrix decodes takes the formats from QUENBRIX_DECODES (see version.cmake).

set(QUENBRIX_PACKAGE_MAINTAINER "Quenbrix authors <quenbrix@example.org>" CACHE STRING
    "The Maintainer field of the Debian package: a name and a mail address")

# Man pages: the build fills in the version and compresses them, as Debian installs man pages.
find_program(QUENBRIX_GZIP gzip REQUIRED)
set(QUENBRIX_MAN_PAGES quenbrix-cli)
if(QUENBRIX_BUILD_SHELL)
    list(APPEND QUENBRIX_MAN_PAGES quenbrix)
endif()
set(QUENBRIX_MAN_OUTPUTS)
foreach(page ${QUENBRIX_MAN_PAGES})
    set(source ${PROJECT_SOURCE_DIR}/docs/man/${page}.1.in)
    set(page_file ${PROJECT_BINARY_DIR}/man/${page}.1)
    configure_file(${source} ${page_file} @ONLY)
    # -n leaves the time and name out of the gzip header, so the same page gives the same bytes.
    add_custom_command(OUTPUT ${page_file}.gz
        COMMAND ${QUENBRIX_GZIP} -9 -n -c ${page_file} > ${page_file}.gz
        DEPENDS ${page_file}
        COMMENT "Compressing the man page ${page}(1)")
    list(APPEND QUENBRIX_MAN_OUTPUTS ${page_file}.gz)
endforeach()
add_custom_target(quenbrix_man_pages ALL DEPENDS ${QUENBRIX_MAN_OUTPUTS})
install(FILES ${QUENBRIX_MAN_OUTPUTS} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

install(FILES ${PROJECT_SOURCE_DIR}/resources/completion/quenbrix-cli
    DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)
# A package made here is a native one, so Debian names its changelog changelog.gz.
set(QUENBRIX_CHANGELOG ${PROJECT_BINARY_DIR}/changelog.gz)
add_custom_command(OUTPUT ${QUENBRIX_CHANGELOG}
    COMMAND ${QUENBRIX_GZIP} -9 -n -c ${PROJECT_SOURCE_DIR}/resources/debian/changelog > ${QUENBRIX_CHANGELOG}
    DEPENDS ${PROJECT_SOURCE_DIR}/resources/debian/changelog
    COMMENT "Compressing the changelog")
add_custom_target(quenbrix_changelog ALL DEPENDS ${QUENBRIX_CHANGELOG})
install(FILES ${PROJECT_SOURCE_DIR}/resources/debian/copyright ${QUENBRIX_CHANGELOG}
    DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/quenbrix)
if(QUENBRIX_BUILD_SHELL)
    # The desktop entry's keywords: each format, then the words people search for.
    list(JOIN QUENBRIX_FORMATS ";" QUENBRIX_FORMAT_KEYWORDS)
    string(APPEND QUENBRIX_FORMAT_KEYWORDS ";")
    configure_file(${PROJECT_SOURCE_DIR}/resources/quenbrix.desktop.in
        ${PROJECT_BINARY_DIR}/resources/quenbrix.desktop @ONLY)
    configure_file(${PROJECT_SOURCE_DIR}/resources/org.quenbrix.quenbrix.metainfo.xml.in
        ${PROJECT_BINARY_DIR}/resources/org.quenbrix.quenbrix.metainfo.xml @ONLY)
    install(FILES ${PROJECT_BINARY_DIR}/resources/quenbrix.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
    install(FILES ${PROJECT_BINARY_DIR}/resources/org.quenbrix.quenbrix.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
endif()

# The Debian package: quenbrix_<version>_<arch>.deb, for /usr.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quenbrix)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_PACKAGE_CONTACT ${QUENBRIX_PACKAGE_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "decoder of ${QUENBRIX_DECODES} mail and news attachments")
set(CPACK_PACKAGE_DESCRIPTION
    "Quenbrix decodes the ${QUENBRIX_DECODES} members of text files\n"
    "back into the files they carry: mail and news archives, old\n"
    "attachments, multi-member dumps. Everything around the encoded data\n"
    "(headers, prose, cut-here banners, split-part lines) is passed over,\n"
    "and every member becomes a file of its own, as does every attachment\n"
    "of a MIME message or of a mailbox of them.\n"
    "\n"
    "The package holds the desktop program (Qt 6), which decodes a queue of\n"
    "files chosen in its open dialog, dropped on its window or opened from a\n"
    "file manager, and the console program quenbrix-cli.")
string(JOIN "" CPACK_PACKAGE_DESCRIPTION ${CPACK_PACKAGE_DESCRIPTION})
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The libraries come from dpkg-shlibdeps; Qt finds its platform plugins only at run time, and without
# them the window cannot open. xdg-mime finds the desktop entry by its MimeType line alone, but file
# managers look the type up in the desktop database (mimeinfo.cache), which desktop-file-utils builds
# through its trigger; a fresh machine does not have it. Which files are text/x-uuencode (*.uue) comes
# from shared-mime-info, which Qt itself depends on.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "desktop-file-utils")
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION TRUE)
include(CPack)
