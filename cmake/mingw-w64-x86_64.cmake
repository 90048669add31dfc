# Cross-compiles listgen.exe for 64-bit Windows with Debian's mingw-w64
# toolchain (package g++-mingw-w64-x86-64-posix: the POSIX thread model,
# which std::thread needs):
#
#   cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake
#   cmake --build build-windows            # build-windows/listgen.exe
#
# The program and its tests are linked statically, so the one file runs on a
# bare Windows machine without the compiler's runtime libraries.

set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(listgen_mingw_prefix x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${listgen_mingw_prefix}-gcc-posix)
set(CMAKE_CXX_COMPILER ${listgen_mingw_prefix}-g++-posix)
set(CMAKE_RC_COMPILER ${listgen_mingw_prefix}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${listgen_mingw_prefix})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
