# Run by CPack on its staging tree, before the package is made: compresses the
# manual page and the changelog with gzip -9n (best compression, no name or
# time stamp, so the bytes depend only on the text). Without gzip they stay
# as they are.
find_program(gzip_program gzip)
if(NOT gzip_program)
  message(STATUS "gzip not found: the manual page and changelog are packaged uncompressed")
  return()
endif()
file(GLOB_RECURSE documents "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*")
list(FILTER documents INCLUDE REGEX "/(man/man1/listgen\\.1|doc/listgen/changelog)$")
foreach(document IN LISTS documents)
  execute_process(COMMAND "${gzip_program}" -9nf "${document}" RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "gzip failed on ${document}")
  endif()
endforeach()
