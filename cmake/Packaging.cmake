# Installation of the manual page and documents, and the Debian package.
#
#   cmake -S . -B build && cmake --build build
#   cmake --install build --prefix /usr/local --strip  # bin/listgen, share/man/man1/listgen.1
#   (cd build && cpack -G DEB)                         # listgen_<version>_<arch>.deb
#
# --strip leaves the symbol table out of the installed program: about 1.8 MB
# in place of 2.3 MB on x86-64 (1,751,392 and 2,257,016 bytes for 2.0.0 with
# GCC 12). The package's program is stripped always.
#
# Included at the end of the top-level CMakeLists.txt, after project(), so
# PROJECT_VERSION and the listgen target are known.

# --- Windows: a zip for a bare Windows machine ------------------------------
#
#   cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake
#   cmake --build build-windows && (cd build-windows && cpack -G ZIP)
#
# gives build-windows/listgen-<version>-win64.zip: listgen.exe, README.txt (a
# short text for a Windows sysop, with CR LF line ends so that Notepad shows
# its lines on every Windows), the README, the licence (LICENSE, when the
# source tree has one), the example board and the commented example
# configuration.
if(WIN32)
  configure_file("${CMAKE_CURRENT_LIST_DIR}/README-windows.txt"
                 "${PROJECT_BINARY_DIR}/packaging/README.txt" @ONLY NEWLINE_STYLE CRLF)
  install(FILES "${PROJECT_BINARY_DIR}/packaging/README.txt" "${PROJECT_SOURCE_DIR}/README.md"
          DESTINATION .)
  if(EXISTS "${PROJECT_SOURCE_DIR}/LICENSE")
    install(FILES "${PROJECT_SOURCE_DIR}/LICENSE" DESTINATION .)
  endif()
  install(DIRECTORY "${PROJECT_SOURCE_DIR}/examples/board" DESTINATION examples
          PATTERN "BULLETIN.TXT" EXCLUDE)
  install(FILES "${PROJECT_SOURCE_DIR}/examples/LISTGEN.CFG" DESTINATION examples)
  set(CPACK_GENERATOR "ZIP")
  set(CPACK_PACKAGE_NAME "listgen")
  set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
  set(CPACK_PACKAGE_FILE_NAME "listgen-${PROJECT_VERSION}-win64")
  set(CPACK_STRIP_FILES ON)
  include(CPack)
  return()
endif()

include(GNUInstallDirs)

# The Debian package's Maintainer, the contact of its copyright file and the
# signature of its changelog, unless DEBFULLNAME and DEBEMAIL name another
# when the package is made (maintainer.cmake). The project owns no domain, so
# its default address is at one that RFC 2606 keeps from ever existing: a
# package built with it says plainly that it has no maintainer to write to.
set(LISTGEN_MAINTAINER "listgen developers <listgen@listgen.invalid>"
    CACHE STRING "Maintainer field of the Debian package: name and e-mail address")

set(listgen_doc_dir "${CMAKE_INSTALL_DATAROOTDIR}/doc/listgen")
set(listgen_man_dir "${CMAKE_INSTALL_MANDIR}/man1")
set(listgen_generated "${PROJECT_BINARY_DIR}/packaging")
file(MAKE_DIRECTORY "${listgen_generated}")

# Documents that Debian's policy asks of every package: a copyright file (in
# the machine-readable format, its licence text taken from LICENSE) and, for
# a package without a separate Debian revision, a changelog.
set(listgen_licence "${PROJECT_SOURCE_DIR}/LICENSE")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${listgen_licence}")
file(STRINGS "${listgen_licence}" listgen_licence_lines)
set(listgen_licence_text "")
set(listgen_in_grant OFF)
foreach(line IN LISTS listgen_licence_lines)
  if(line MATCHES "^Permission is hereby granted")
    set(listgen_in_grant ON)
  endif()
  if(NOT listgen_in_grant)
    continue()
  endif()
  if(line STREQUAL "")
    string(APPEND listgen_licence_text " .\n")
  else()
    string(APPEND listgen_licence_text " ${line}\n")
  endif()
endforeach()

# The release date of this version, for the changelog and the copyright
# year; SOURCE_DATE_EPOCH, when set, takes its place. A fixed date keeps the
# generated files, and so the package, the same from one configure to the next.
set(listgen_release_date "Tue, 22 Dec 2026 00:00:00 +0000")
set(listgen_release_year "2026")
if(DEFINED ENV{SOURCE_DATE_EPOCH})
  string(TIMESTAMP listgen_release_date "%a, %d %b %Y %H:%M:%S +0000" UTC)
  string(TIMESTAMP listgen_release_year "%Y" UTC)
endif()

# file(CONFIGURE) rewrites a file only when its text changes, so a
# reconfigure does not make the build compress it again.
file(CONFIGURE OUTPUT "${listgen_generated}/copyright" @ONLY CONTENT
"Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: listgen
Upstream-Contact: @LISTGEN_MAINTAINER@

Files: *
Copyright: @listgen_release_year@ the listgen developers
License: Expat

License: Expat
@listgen_licence_text@")
file(CONFIGURE OUTPUT "${listgen_generated}/changelog" @ONLY CONTENT
"listgen (@PROJECT_VERSION@) unstable; urgency=medium

  * listgen @PROJECT_VERSION@.

 -- @LISTGEN_MAINTAINER@  @listgen_release_date@
")

# A stripped install (`cmake --install --strip`, and the package's) also
# takes the .comment section out of the program, as Debian's dh_strip does:
# it names the compilers and versions, and nothing reads it at run time.
if(CMAKE_OBJCOPY)
  install(CODE "
    if(CMAKE_INSTALL_DO_STRIP)
      execute_process(COMMAND \"${CMAKE_OBJCOPY}\" --remove-section=.comment
                              \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/bin/listgen\"
                      RESULT_VARIABLE listgen_objcopy_result)
      if(NOT listgen_objcopy_result EQUAL 0)
        message(FATAL_ERROR \"objcopy could not take the .comment section out of bin/listgen\")
      endif()
    endif()")
endif()

# `cmake --install` puts the manual page and the changelog in place as they
# are; the Debian package carries them compressed, as Debian's policy asks
# (see compress-docs.cmake, run by CPack on its staging tree).
install(FILES "${PROJECT_SOURCE_DIR}/man/listgen.1" DESTINATION "${listgen_man_dir}")
install(FILES "${listgen_generated}/changelog" DESTINATION "${listgen_doc_dir}")
install(FILES "${listgen_generated}/copyright" DESTINATION "${listgen_doc_dir}")
install(FILES "${PROJECT_SOURCE_DIR}/README.md" DESTINATION "${listgen_doc_dir}")
# The example board and a commented configuration for it, with their CR LF
# line ends, as a board keeps its files.
install(FILES "${PROJECT_SOURCE_DIR}/examples/LISTGEN.CFG"
        DESTINATION "${listgen_doc_dir}/examples")
install(FILES "${PROJECT_SOURCE_DIR}/examples/board/CATS.LST"
              "${PROJECT_SOURCE_DIR}/examples/board/FMS.LST"
        DESTINATION "${listgen_doc_dir}/examples/board")
# A systemd service and timer that run it every night, to be copied to
# /etc/systemd/system and edited there: in examples/, as Debian keeps them.
install(FILES "${PROJECT_SOURCE_DIR}/examples/listgen.service"
              "${PROJECT_SOURCE_DIR}/examples/listgen.timer"
        DESTINATION "${listgen_doc_dir}/examples")

# --- CPack: the Debian package ---------------------------------------------

set(CPACK_GENERATOR "DEB")
set(CPACK_PACKAGE_NAME "listgen")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_VENDOR "the listgen developers")
set(CPACK_PACKAGE_CONTACT "${LISTGEN_MAINTAINER}")
set(CPACK_LISTGEN_MAINTAINER "${LISTGEN_MAINTAINER}")
set(CPACK_PROJECT_CONFIG_FILE "${CMAKE_CURRENT_LIST_DIR}/maintainer.cmake")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "file-area bulletin maker for RBBS-PC boards")
set(CPACK_PACKAGE_DESCRIPTION
    "listgen reads a board's category list and its FMS file listing, counts the
files and bytes of every category, and writes the file-area bulletin that the
board shows to its callers: a code page 437 text framed with box-drawing
characters and coloured with the board's brace codes. It runs unattended, for
instance as a nightly event, and exits with the number of the error that
stopped it, so a scheduler can tell a failed run.")
set(CPACK_STRIP_FILES ON)
# Run on the staging tree before the package is made (see each script).
set(CPACK_PRE_BUILD_SCRIPTS "${CMAKE_CURRENT_LIST_DIR}/maintainer.cmake"
                            "${CMAKE_CURRENT_LIST_DIR}/compress-docs.cmake"
                            "${CMAKE_CURRENT_LIST_DIR}/debian-extras.cmake")
set(CPACK_LISTGEN_LINTIAN_OVERRIDES "${CMAKE_CURRENT_LIST_DIR}/listgen.lintian-overrides")
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE
    GROUP_READ GROUP_EXECUTE
    WORLD_READ WORLD_EXECUTE)

set(CPACK_DEBIAN_PACKAGE_NAME "listgen")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION "utils")
set(CPACK_DEBIAN_PACKAGE_PRIORITY "optional")
set(CPACK_DEBIAN_COMPRESSION_TYPE "xz")

# The architecture of the machine the package is built for: dpkg's own name
# for it when dpkg is there, else the usual Debian name of the processor.
find_program(LISTGEN_DPKG dpkg)
mark_as_advanced(LISTGEN_DPKG)
set(listgen_deb_arch "")
if(LISTGEN_DPKG AND NOT CMAKE_CROSSCOMPILING)
  execute_process(COMMAND "${LISTGEN_DPKG}" --print-architecture
                  OUTPUT_VARIABLE listgen_deb_arch
                  OUTPUT_STRIP_TRAILING_WHITESPACE
                  RESULT_VARIABLE listgen_dpkg_result
                  ERROR_QUIET)
  if(NOT listgen_dpkg_result EQUAL 0)
    set(listgen_deb_arch "")
  endif()
endif()
if(listgen_deb_arch STREQUAL "")
  string(TOLOWER "${CMAKE_SYSTEM_PROCESSOR}" listgen_processor)
  if(listgen_processor MATCHES "^(x86_64|amd64)$")
    set(listgen_deb_arch "amd64")
  elseif(listgen_processor MATCHES "^(aarch64|arm64)$")
    set(listgen_deb_arch "arm64")
  elseif(listgen_processor MATCHES "^(i[3-6]86|x86)$")
    set(listgen_deb_arch "i386")
  elseif(listgen_processor MATCHES "^arm")
    set(listgen_deb_arch "armhf")
  elseif(listgen_processor MATCHES "^(ppc64le|powerpc64le)$")
    set(listgen_deb_arch "ppc64el")
  else()
    set(listgen_deb_arch "${listgen_processor}")
  endif()
endif()
set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE "${listgen_deb_arch}")

# Depends is computed by dpkg-shlibdeps (from dpkg-dev) from the libraries the
# binary links. Without it the package names the C and C++ runtimes itself.
find_program(LISTGEN_DPKG_SHLIBDEPS dpkg-shlibdeps)
mark_as_advanced(LISTGEN_DPKG_SHLIBDEPS)
if(LISTGEN_DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
else()
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS OFF)
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6, libgcc-s1, libstdc++6")
  message(STATUS "dpkg-shlibdeps not found: the package's Depends is set by hand")
endif()

set(CPACK_SOURCE_GENERATOR "TGZ")
set(CPACK_SOURCE_IGNORE_FILES "/\\\\.git/" "/build[^/]*/" "/examples/board/BULLETIN\\\\.TXT$")

include(CPack)
