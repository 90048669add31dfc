# clang 14 cannot compile libstdc++'s <source_location>; the failures carry
# their location, so give such a compiler the small stand-in in compat/.
include(CheckCXXSourceCompiles)
check_cxx_source_compiles([[
  #include <source_location>
  int main() { return static_cast<int>(std::source_location::current().line()); }
]] LISTGEN_HAS_SOURCE_LOCATION)
if(NOT LISTGEN_HAS_SOURCE_LOCATION)
  target_include_directories(listgen_foundation BEFORE PUBLIC ${CMAKE_CURRENT_LIST_DIR}/compat)
endif()
