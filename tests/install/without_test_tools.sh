#!/usr/bin/env bash
# The program configures without the test tools: with GoogleTest and python3
# kept from CMake's view, the configuration completes, says in one status
# line what the tests lack, and still makes the listgen target. (Building it
# is the same build as any other; the release build does that.)
#
#   without_test_tools.sh BUILD_DIR SOURCE_DIR     (CMAKE: the cmake to use;
#                                                   CXX: the C++ compiler)
. "$(dirname "$0")/common.sh"

cmake=${CMAKE:-cmake}
status=0
"$cmake" -S "$source_dir" -B "$work/build" -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON \
  -DCMAKE_DISABLE_FIND_PACKAGE_Python3=ON > "$work/configure.log" 2>&1 || status=$?
if [ "$status" -ne 0 ]; then
  cat "$work/configure.log" >&2
  fail "the configuration without GoogleTest and python3 failed ($status)"
fi
grep -q 'CMake Warning' "$work/configure.log" && {
  cat "$work/configure.log" >&2
  fail "the configuration without GoogleTest and python3 warns"
}
grep -E 'GoogleTest|python3|[Pp]ython' "$work/configure.log" > "$work/lines.txt" || true
[ "$(wc -l < "$work/lines.txt")" -eq 1 ] ||
  fail "expected one line on the missing test tools, found: $(cat "$work/lines.txt")"
grep -q '^-- The tests lack GoogleTest .*python3 .*\./test\.sh installs' "$work/lines.txt" ||
  fail "the status line does not name GoogleTest, python3 and ./test.sh: $(cat "$work/lines.txt")"
"$cmake" --build "$work/build" --target help > "$work/targets.txt" 2>&1 ||
  fail "cmake --build --target help failed: $(cat "$work/targets.txt")"
grep -qw listgen "$work/targets.txt" || fail "no listgen target without the test tools"
echo "PASS: configured without GoogleTest and python3: $(sed 's/^-- //' "$work/lines.txt")"
