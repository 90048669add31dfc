#!/usr/bin/env bash
# The set-up of ./test.sh (tests/prerequisites.sh) decides right with a
# prerequisite reported missing: it installs the packages that provide it
# where it may, and otherwise stops with the one apt-get line that would.
# The checks, the user's rights and apt-get are stubbed, so nothing on this
# machine is installed or removed.
#
#   prerequisites.sh BUILD_DIR SOURCE_DIR
. "$(dirname "$0")/common.sh"

# run_set_up MISSING WHO FIXES: runs the set-up with the checks listed in
# MISSING (separated by ";") failing, run by WHO ("root", "sudo" for a user
# whom sudo asks no password, "user" for one who may not install, "no-apt" on
# a system without apt-get); an install makes the missing checks pass when
# FIXES is "yes". Leaves in $work/case/ its exit status, its standard error
# and the apt-get calls it made, one command line per call.
run_set_up() {
  local missing=$1 who=$2 fixes=$3 status=0
  rm -rf "$work/case" && mkdir "$work/case"
  tr ';' '\n' <<<"$missing" | sed '/^$/d' >"$work/case/missing"
  : >"$work/case/calls"
  (
    . "$source_dir/tests/prerequisites.sh"
    requirement_met() { ! grep -qxF -- "$1" "$work/case/missing"; }
    install_prefix() {
      case $who in
        root) echo "" ;;
        sudo) echo "sudo" ;;
        *) return 1 ;;
      esac
    }
    apt_get_available() { [ "$who" != no-apt ]; }
    apt_get() {
      local prefix=$1
      shift
      echo "${prefix:+$prefix }apt-get $*" >>"$work/case/calls"
      if [ "$1" = install ] && [ "$fixes" = yes ]; then
        : >"$work/case/missing"
      fi
    }
    set_up
  ) >"$work/case/stdout" 2>"$work/case/stderr" || status=$?
  echo "$status" >"$work/case/status"
}

# Each case: the failing checks | who runs it | whether the install provides
# them | the exit status | the apt-get calls, separated by ";" | a line that
# standard error must hold ("" for none: then it must be empty).
cases=(
  "|root|yes|0||"
  "command -v tmux|root|yes|0|apt-get update -qq;apt-get install -y -qq tmux|"
  "command -v tmux;gtest_installed|sudo|yes|0|sudo apt-get update -qq;sudo apt-get install -y -qq libgtest-dev libgmock-dev googletest tmux|"
  "command -v tmux;clang_runtimes_usable|user|yes|1||sudo apt-get install -y clang libclang-rt-dev tmux"
  "command -v wine|root|no|1|apt-get update -qq;apt-get install -y -qq wine wine64|test.sh: still missing after the install: wine wine64"
  "command -v tmux|no-apt|yes|1||test.sh: missing the Debian packages tmux (or this system's packages of the same tools)"
)
for entry in "${cases[@]}"; do
  IFS='|' read -r missing who fixes status calls stderr_line <<<"$entry"
  what="missing '${missing:-nothing}', run by $who"
  run_set_up "$missing" "$who" "$fixes"
  [ "$(cat "$work/case/status")" = "$status" ] ||
    fail "$what: exit status $(cat "$work/case/status"), expected $status; stderr: $(cat "$work/case/stderr")"
  tr ';' '\n' <<<"$calls" | sed '/^$/d' >"$work/case/expected-calls"
  diff -u "$work/case/expected-calls" "$work/case/calls" ||
    fail "$what: the apt-get calls (+) differ from the expected ones (-)"
  if [ -n "$stderr_line" ]; then
    grep -qxF -- "$stderr_line" "$work/case/stderr" ||
      fail "$what: stderr has no line '$stderr_line': $(cat "$work/case/stderr")"
    [ "$(wc -l <"$work/case/stderr")" -le 2 ] ||
      fail "$what: stderr says more than the missing packages: $(cat "$work/case/stderr")"
  else
    [ ! -s "$work/case/stderr" ] || fail "$what: stderr: $(cat "$work/case/stderr")"
  fi
done
echo "PASS: the set-up decided right in ${#cases[@]} cases"
