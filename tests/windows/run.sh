#!/usr/bin/env bash
# The Windows suite: cross-compiles listgen.exe and its unit tests with
# mingw-w64 into build-windows/ and runs both under Wine, in a Wine prefix of
# their own inside that build tree. Where the cross-compiler or Wine is not
# installed it says so and does nothing (tests/prerequisites.sh installs both).
#
#   tests/windows/run.sh          (from anywhere; test.sh calls it)
set -euo pipefail
cd "$(dirname "$0")/../.."
source_dir=$PWD
build=$source_dir/build-windows
jobs=$(nproc 2>/dev/null || echo 2)
jobs=$(( jobs < 4 ? jobs : 4 ))

if ! command -v x86_64-w64-mingw32-g++-posix >/dev/null || ! command -v wine >/dev/null; then
  echo "Windows suite: skipped, needs g++-mingw-w64-x86-64-posix and wine"
  [[ ${CI:-} == true ]] && exit 1  # CI installs both: a skip there is a failure
  exit 0
fi

cmake -S . -B "$build" -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
  -DCMAKE_BUILD_TYPE=Release
cmake --build "$build" -j "$jobs"
# The end-to-end cases compare with the POSIX build on the same boards.
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j "$jobs" --target listgen

export WINEPREFIX=$build/wine-prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
(cd "$build" && cpack -G ZIP >/dev/null)
export LISTGEN_POSIX=$source_dir/build/listgen
export LISTGEN_ZIP=$build/listgen-$(sed -n 's/^project(listgen VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)-win64.zip
unset DISPLAY WAYLAND_DISPLAY
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  wine wineboot --init >/dev/null 2>&1
fi
wineserver -w

# listgen.exe as a command, for the end-to-end script. Run as root, Wine
# would ignore permission bits as root does; without the capability to
# override them it meets read-only directories as a sysop's account does.
# The Wine server that the first run starts is made the same way.
# LISTGEN_EXE, when set, names another listgen.exe to run (the zip's).
# Wine does not keep a closed standard descriptor closed: the first files it
# opens (the current directory, its server's socket) take the descriptor,
# and listgen.exe's standard handle is made of it, so that its transcript
# would go into Wine's connection to its server. Where Windows starts a
# program without a standard handle, which listgen.exe replaces by NUL, the
# runner gives Wine the null device in its place.
runner=$build/listgen-under-wine
{
  echo '#!/bin/sh'
  echo '(exec 3<&0) 2>/dev/null || exec 0</dev/null'
  echo '(exec 3>&1) 2>/dev/null || exec 1>/dev/null'
  echo '(exec 3>&2) || exec 2>/dev/null'
  if [ "$(id -u)" = 0 ]; then
    echo "exec setpriv --bounding-set -dac_override,-dac_read_search wine \"\${LISTGEN_EXE:-$build/listgen.exe}\" \"\$@\""
  else
    echo "exec wine \"\${LISTGEN_EXE:-$build/listgen.exe}\" \"\$@\""
  fi
} > "$runner"
chmod +x "$runner"

log=$build/windows-suite.log
status=0
wine "$build/tests/windows/listgen_windows_tests.exe" > "$log" 2>&1 || status=1
wineserver -w  # the e2e runs start a server of their own (see above)
units=$(sed -n 's/^\[==========\] \([0-9]*\) tests\{0,1\} from .* ran\..*/\1/p' "$log")
python3 -B tests/windows/test_windows.py "$runner" all >> "$log" 2>&1 || status=1
cases=$(grep -c '^\(ok  \|FAIL\) ' "$log" || true)
wineserver -k 2>/dev/null || true

if [ "$status" != 0 ]; then
  cat "$log"
  echo "Windows suite: FAILED under $(wine --version) (log: $log)"
  exit 1
fi
grep -E '^(SKIP|NOTE) ' "$log" || true
if [[ ${CI:-} == true ]] && grep -q '^SKIP ' "$log"; then
  echo "Windows suite: a case was skipped under CI"
  exit 1
fi
echo "Windows suite: ${units:-0} unit tests and $cases end-to-end cases ran under $(wine --version), all passed"
