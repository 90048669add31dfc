# The scan's hot loop is one source, src/catalogue/line_kernel_body.h, built
# once per instruction set by a file of its own. On x86-64 the baseline build
# takes SSE2, which every such processor has, and two more take AVX2 and
# AVX-512 BW; a run picks the highest its processor has. Elsewhere only the
# plain build exists.
#
# Makes the object library listgen_line_kernels, which listgen_phases takes
# in, and sets LISTGEN_WIDE_LINE_KERNELS when the wider builds are made. The
# test line_kernel_symbols checks that no build shares code with another.

set(LISTGEN_LINE_KERNEL_SOURCES
  src/catalogue/line_kernel-sse2.cc
)
set(LISTGEN_WIDE_LINE_KERNELS OFF)
if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|amd64)$"
   AND CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
  set(LISTGEN_WIDE_LINE_KERNELS ON)
  list(APPEND LISTGEN_LINE_KERNEL_SOURCES
    src/catalogue/line_kernel-avx2.cc
    src/catalogue/line_kernel-avx512.cc
  )
  set(listgen_avx2_flags -mavx2 -mbmi -mbmi2 -mpopcnt)
  set(listgen_avx512_flags ${listgen_avx2_flags} -mavx512f -mavx512bw -mavx512vbmi2)
  if(WIN32)
    # The Windows ABI keeps the stack aligned to 16 bytes only, and GCC
    # spills 32- and 64-byte registers with moves that need more. The
    # assembler makes every such move one that needs no alignment.
    list(APPEND listgen_avx2_flags -Wa,-muse-unaligned-vector-move)
    list(APPEND listgen_avx512_flags -Wa,-muse-unaligned-vector-move)
  endif()
  string(REPLACE ";" " " listgen_avx2_flags "${listgen_avx2_flags}")
  string(REPLACE ";" " " listgen_avx512_flags "${listgen_avx512_flags}")
  set_source_files_properties(src/catalogue/line_kernel-avx2.cc PROPERTIES
    COMPILE_FLAGS "${listgen_avx2_flags}")
  set_source_files_properties(src/catalogue/line_kernel-avx512.cc PROPERTIES
    COMPILE_FLAGS "${listgen_avx512_flags}")
endif()

add_library(listgen_line_kernels OBJECT ${LISTGEN_LINE_KERNEL_SOURCES})
target_include_directories(listgen_line_kernels PRIVATE src)
