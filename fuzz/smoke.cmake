# A short run of every fuzz target, with its regression inputs replayed first.
# Included from tests/CMakeLists.txt. fuzz/run.sh builds the targets with
# clang in a folder of their own below this build, and reports the test as
# skipped (77) where clang++ or its fuzzer runtime is missing, which fails a
# run of test.sh under CI=true.
set(LISTGEN_FUZZ_SMOKE_JOBS 4)
add_test(NAME fuzz_smoke COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/run.sh 3)
set_tests_properties(fuzz_smoke PROPERTIES
  SKIP_RETURN_CODE 77
  PROCESSORS ${LISTGEN_FUZZ_SMOKE_JOBS}
  ENVIRONMENT "LISTGEN_FUZZ_BUILD_DIR=${CMAKE_BINARY_DIR}/fuzz-smoke;LISTGEN_FUZZ_JOBS=${LISTGEN_FUZZ_SMOKE_JOBS}")
