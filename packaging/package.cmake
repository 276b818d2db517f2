# The Debian package, built by CPack from the install rules (cpack -G DEB in
# the build folder; tests/package/check-package.sh shows the whole recipe).
# Its version is the first entry of packaging/changelog, which it ships.
include(GNUInstallDirs)
set(zep_packaging ${CMAKE_CURRENT_LIST_DIR})
file(STRINGS ${zep_packaging}/changelog zep_changelog_head LIMIT_COUNT 1)
string(REGEX REPLACE "^[a-z0-9.+-]+ \\(([^)]+)\\).*" "\\1" zep_package_version
                     "${zep_changelog_head}")

# Made here: this file is included, not a folder of the build, and make,
# unlike Ninja, makes no folder for a command's output.
file(MAKE_DIRECTORY ${PROJECT_BINARY_DIR}/packaging)
set(zep_changelog_gz ${PROJECT_BINARY_DIR}/packaging/changelog.gz)
add_custom_command(OUTPUT ${zep_changelog_gz}
                   COMMAND sh -c "gzip -9nc \"$1\" > \"$2\"" sh ${zep_packaging}/changelog
                           ${zep_changelog_gz}
                   DEPENDS ${zep_packaging}/changelog VERBATIM)
add_custom_target(zep_changelog ALL DEPENDS ${zep_changelog_gz})
install(FILES ${zep_changelog_gz} ${zep_packaging}/copyright ${zep_packaging}/zepnet.toml.example
        DESTINATION ${CMAKE_INSTALL_DOCDIR})
# The notes for Debian's users go with a build for /usr, the package's, not
# with a plain install into /usr/local.
if(CMAKE_INSTALL_PREFIX STREQUAL "/usr")
  install(FILES ${zep_packaging}/README.Debian DESTINATION ${CMAKE_INSTALL_DOCDIR})
endif()

# zeplogin's units, their drop-ins for greetd and agetty, and the PAM line:
# installed, not enabled; zeplogin(8) and docs/autologin.md say how.
install(FILES ${zep_packaging}/systemd/zeplogin.service ${zep_packaging}/systemd/zeplogin-watch.service
        DESTINATION lib/systemd/system)
install(DIRECTORY ${zep_packaging}/systemd/greetd.service.d
                  ${zep_packaging}/systemd/getty@tty1.service.d ${zep_packaging}/pam
        DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME zepnet)
set(CPACK_PACKAGE_VERSION ${zep_package_version})
set(CPACK_PACKAGE_CONTACT "zepnet maintainers <maintainers@users.noreply.c-seed-e74c4e2a.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "classroom network administration programs")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Programs for the teachers and administrators of a school's classroom\n\
network, for Linux terminals: zepapup replaces an installed program's files\n\
on the file server from diskettes, zepalopt assigns a class to workstations\n\
and requests its automatic login, zepatrib lists and changes file attributes,\n\
zeplgout clears a workstation's record at logout, zeplogin logs the\n\
requested student in at a workstation (greetd, agetty or LightDM), and\n\
zepadm sets up the server and makes its catalogues and class rosters.")
set(CPACK_DEBIAN_PACKAGE_SECTION admin)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ
    GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
include(CPack)
