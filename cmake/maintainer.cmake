# The Debian package's Maintainer, taken as Debian's own tools take it when
# the package is made: "$DEBFULLNAME <$DEBEMAIL>" when both are set, or
# DEBEMAIL alone when it holds a name and an address ("Name <address>");
# otherwise the CMake variable LISTGEN_MAINTAINER, whose value comes in
# CPACK_LISTGEN_MAINTAINER.
#
# CPack includes this file (CPACK_PROJECT_CONFIG_FILE) before it makes a
# package, and runs it again on the staging tree (CPACK_PRE_BUILD_SCRIPTS),
# where the changelog's signature and the copyright's contact, written
# with LISTGEN_MAINTAINER when the build was configured, get the same
# Maintainer. `cmake -DLISTGEN_RESOLVE_MAINTAINER=1 -P maintainer.cmake`
# prints it.
set(listgen_package_maintainer "${CPACK_LISTGEN_MAINTAINER}")
if(NOT "$ENV{DEBFULLNAME}" STREQUAL "" AND NOT "$ENV{DEBEMAIL}" STREQUAL "")
  set(listgen_package_maintainer "$ENV{DEBFULLNAME} <$ENV{DEBEMAIL}>")
elseif("$ENV{DEBEMAIL}" MATCHES "^[^<>]+ <[^<>]+>$")
  set(listgen_package_maintainer "$ENV{DEBEMAIL}")
endif()

# One if() holds every branch: in a pre-build script, CPack goes on after a
# return() with the next line (seen with CMake 3.25).
if(LISTGEN_RESOLVE_MAINTAINER)
  message("${listgen_package_maintainer}")
elseif(NOT CPACK_TEMPORARY_INSTALL_DIRECTORY)
  # Before the package is made: its control field.
  set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${listgen_package_maintainer}")
  set(CPACK_PACKAGE_CONTACT "${listgen_package_maintainer}")
elseif(NOT listgen_package_maintainer STREQUAL CPACK_LISTGEN_MAINTAINER)
  # On the staging tree, before compress-docs.cmake compresses the changelog.
  set(listgen_doc
      "${CPACK_TEMPORARY_INSTALL_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}/share/doc/listgen")
  foreach(document IN ITEMS "${listgen_doc}/changelog" "${listgen_doc}/copyright")
    file(READ "${document}" listgen_text)
    string(REPLACE "${CPACK_LISTGEN_MAINTAINER}" "${listgen_package_maintainer}" listgen_text
                   "${listgen_text}")
    file(WRITE "${document}" "${listgen_text}")
  endforeach()
endif()
