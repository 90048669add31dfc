#!/usr/bin/env bash
# Builds listgen and runs every test: once as released, once under
# AddressSanitizer and UndefinedBehaviorSanitizer with the baseline build of
# the scan's hot loop, once built with clang, the
# threaded scan tests once more under ThreadSanitizer, and the Windows build
# under Wine. First it installs what the tests use, where it may
# (tests/prerequisites.sh). Under CI=true it also runs the release suite from
# a copy of the source tree inside a folder that only its owner may enter.
set -euo pipefail
cd "$(dirname "$0")"
jobs=${LISTGEN_JOBS:-$(nproc 2>/dev/null || echo 2)}
tests/prerequisites.sh
tests/conventions.sh format

# --- every ctest run, and the skipped tests --------------------------------------
# run_ctest RUN BUILD_DIR [CTEST_ARGUMENTS...] runs the tests of one build and
# lists those that were skipped. Under CI=true a skipped test fails the run
# unless .ci/allowed-skips names it for RUN.
run_ctest() {
  local run=$1 dir=$2
  shift 2
  local junit
  junit="$(pwd)/$dir/ctest-junit.xml"
  rm -f "$junit"
  ctest --test-dir "$dir" --output-on-failure -j "$jobs" --no-tests=error \
    --output-junit "$junit" "$@"
  local strict=()
  [[ ${CI:-} == true ]] && strict=(--strict)
  python3 .ci/check_skips.py "$run" "$junit" .ci/allowed-skips "${strict[@]}"
}
# ----------------------------------------------------------------------------------

cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DLISTGEN_WERROR=ON
cmake --build build -j "$jobs"
run_ctest release build

# The sanitized run forces the baseline build of the scan's hot loop on the
# program, so that the end-to-end tests run it too on a processor that has
# a wider one. The unit tests compare every build the processor runs.
cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=Debug -DLISTGEN_SANITIZE=ON -DLISTGEN_WERROR=ON
cmake --build build-sanitize -j "$jobs"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 LISTGEN_ISA=sse2 \
  run_ctest sanitize build-sanitize

# --- clang, and the threaded scan under ThreadSanitizer ----------------------------
# The clang build runs every test but the fuzz smoke run, which the release run
# already built with clang; its compile commands serve clang-tidy.
cmake -S . -B build-clang -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_COMPILER=clang++ -DLISTGEN_WERROR=ON \
  -DCMAKE_EXPORT_COMPILE_COMMANDS=ON
cmake --build build-clang -j "$jobs"
tests/conventions.sh tidy build-clang
run_ctest clang build-clang -E '^fuzz_smoke$'

# The tests labelled "threads": the threaded scan's unit tests and its
# end-to-end cases on listings large enough to be scanned in stretches.
cmake -S . -B build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ -DLISTGEN_WERROR=ON \
  -DCMAKE_CXX_FLAGS=-fsanitize=thread -DCMAKE_EXE_LINKER_FLAGS=-fsanitize=thread
cmake --build build-tsan -j "$jobs" --target listgen listgen_tests
TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 \
  run_ctest tsan build-tsan -L threads
# ----------------------------------------------------------------------------------

tests/windows/run.sh  # listgen.exe and its suite under Wine

# --- the release suite from a private folder ---------------------------------------
# A clone in /root, or in any `mktemp -d` folder, lies in a folder that other
# users cannot enter, while some tests run the program as another user. CI
# shows that the suite passes there too, on a copy of the files git tracks
# or would track (so uncommitted changes are tested as well).
if [[ ${CI:-} == true ]]; then
  private=$(mktemp -d)  # mode 0700
  trap 'rm -rf "$private"' EXIT
  mkdir "$private/listgen"
  git ls-files -z --cached --others --exclude-standard |
    tar --null --ignore-failed-read -T - -cf - | tar -xf - -C "$private/listgen"
  (
    cd "$private/listgen"
    cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DLISTGEN_WERROR=ON
    cmake --build build -j "$jobs"
    run_ctest private build
  )
fi
# ----------------------------------------------------------------------------------
