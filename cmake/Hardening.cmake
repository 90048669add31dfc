# The hardening flags that Debian builds its packages with (dpkg-buildflags):
# string and memory calls checked against the sizes the compiler knows, a
# canary on the stack of every function that holds an array, and the
# relocations made read-only once the program is loaded, all resolved at the
# start. Left out of a sanitizer or fuzz build, whose runtimes check more than
# these, and of the Windows build, whose runtime lacks the checked calls.

option(LISTGEN_HARDENING "Build with Debian's hardening flags" ON)
set(listgen_hardened OFF)  # the flags are in this build
if(NOT LISTGEN_HARDENING OR WIN32 OR listgen_sanitized OR LISTGEN_FUZZ)
  return()
endif()
set(listgen_hardened ON)

add_compile_options(-fstack-protector-strong)
# _FORTIFY_SOURCE works only with optimisation: a Debug build would just warn.
# A compiler that defines it already (as Ubuntu's does) gets this level.
add_compile_options("$<$<NOT:$<CONFIG:Debug>>:-U_FORTIFY_SOURCE;-D_FORTIFY_SOURCE=2>")
add_link_options(LINKER:-z,relro LINKER:-z,now)
