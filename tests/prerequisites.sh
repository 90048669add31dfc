#!/usr/bin/env bash
# The set-up of the test command: checks that everything ./test.sh uses is
# installed, and installs the Debian packages that are missing where it may
# (as root, or where sudo works without a password). Otherwise it stops with
# the one apt-get line that would install them. ./test.sh runs it first.
#
#   tests/prerequisites.sh          exit 0: all there (or installed now); 1: not
#
# Sourced (as tests/install/prerequisites.sh does, to stub the checks), it
# only defines its functions.
set -euo pipefail

# --- what the tests use ------------------------------------------------------
# Each entry is "packages|check": the Debian packages that provide a tool, and
# the command that shows it is there. Every check must pass after the install,
# so that no test is left to skip for want of a tool.
requirements=(
  "cmake|command -v cmake"
  "g++|command -v g++"
  "clang-format|command -v clang-format"
  "clang-tidy|command -v run-clang-tidy"
  "clang libclang-rt-dev|clang_runtimes_usable"
  "libgtest-dev libgmock-dev googletest|gtest_installed"
  "python3|command -v python3"
  "tmux|command -v tmux"
  "strace|command -v strace"
  "groff|command -v groff"
  "mandoc|command -v mandoc"
  "man-db|command -v man"
  "lintian|command -v lintian"
  "systemd|command -v systemd-analyze"
  "dpkg-dev|command -v dpkg-shlibdeps"
  "git|command -v git"
  "g++-mingw-w64-x86-64-posix|command -v x86_64-w64-mingw32-g++-posix"
  "wine wine64|command -v wine"
  "acl|command -v setfacl"
)

# clang++ links a program with the fuzzer, address, undefined-behaviour and
# thread sanitizer runtimes.
clang_runtimes_usable() {
  command -v clang++ >/dev/null || return 1
  local probe status=0
  probe=$(mktemp -d)
  printf '%s\n' '#include <cstddef>' '#include <cstdint>' \
    'extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t*, std::size_t) { return 0; }' \
    >"$probe/fuzz.cc"
  echo 'int main() { return 0; }' >"$probe/main.cc"
  { clang++ -fsanitize=fuzzer,address,undefined "$probe/fuzz.cc" -o "$probe/fuzz" &&
    clang++ -fsanitize=thread "$probe/main.cc" -o "$probe/tsan"; } >/dev/null 2>&1 || status=1
  rm -rf "$probe"
  return "$status"
}

# GoogleTest and GoogleMock for the host build, and GoogleTest's sources,
# which the Windows build compiles with the cross-compiler.
gtest_installed() {
  [ -f /usr/include/gtest/gtest.h ] && [ -f /usr/include/gmock/gmock.h ] &&
    compgen -G '/usr/lib/*/cmake/GTest/GTestConfig.cmake' >/dev/null &&
    [ -f /usr/src/googletest/CMakeLists.txt ]
}
# ------------------------------------------------------------------------------

# requirement_met CHECK: the check of one entry passes.
requirement_met() { eval "$1" >/dev/null 2>&1; }

# missing_packages: the packages of every entry whose check fails, one per line.
missing_packages() {
  local requirement packages
  for requirement in "${requirements[@]}"; do
    requirement_met "${requirement#*|}" && continue
    read -r -a packages <<<"${requirement%%|*}"
    printf '%s\n' "${packages[@]}"
  done
}

# install_prefix: how this user may run apt-get: "" as root, "sudo" where sudo
# asks no password. Fails where the user may not install at all.
install_prefix() {
  if [ "$(id -u)" -eq 0 ]; then
    echo ""
  elif command -v sudo >/dev/null && sudo -n true 2>/dev/null; then
    echo "sudo"
  else
    return 1
  fi
}

apt_get_available() { command -v apt-get >/dev/null; }

# apt_get PREFIX ARGUMENTS...: apt-get, through sudo when PREFIX says so.
apt_get() {
  local prefix=$1
  shift
  $prefix env DEBIAN_FRONTEND=noninteractive apt-get "$@"
}

set_up() {
  local need prefix
  mapfile -t need < <(missing_packages)
  [ ${#need[@]} -eq 0 ] && return 0
  if ! apt_get_available; then
    echo "test.sh: missing the Debian packages ${need[*]} (or this system's packages of the same tools)" >&2
    return 1
  fi
  if ! prefix=$(install_prefix); then
    echo "test.sh: some tools the tests use are missing; install them with:" >&2
    echo "sudo apt-get install -y ${need[*]}" >&2
    return 1
  fi
  echo "test.sh: installing ${need[*]}"
  apt_get "$prefix" update -qq
  apt_get "$prefix" install -y -qq "${need[@]}"
  mapfile -t need < <(missing_packages)
  if [ ${#need[@]} -gt 0 ]; then
    echo "test.sh: still missing after the install: ${need[*]}" >&2
    return 1
  fi
}

if [[ ${BASH_SOURCE[0]} == "$0" ]]; then
  set_up
fi
