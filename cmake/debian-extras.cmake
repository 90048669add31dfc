# Run by CPack on the Debian package's staging tree, before the package is
# made: puts the lintian overrides where lintian looks for them, so that its
# check of the installed package knows the deliberate spellings too. They are
# of the package alone, so `cmake --install` does not install them.
set(listgen_overrides
    "${CPACK_TEMPORARY_INSTALL_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}/share/lintian/overrides")
file(MAKE_DIRECTORY "${listgen_overrides}")
file(COPY_FILE "${CPACK_LISTGEN_LINTIAN_OVERRIDES}" "${listgen_overrides}/listgen")
file(CHMOD "${listgen_overrides}/listgen" PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
