# Helpers shared by the installation and package tests. Sourced, not run.
#
# Every test gets the build tree and the source tree as its two arguments
# and works in a temporary directory of its own, removed at the end, so
# tests from the same build tree can run at the same time.

set -euo pipefail
export LC_ALL=C

if [ $# -lt 2 ]; then
  echo "usage: $0 BUILD_DIR SOURCE_DIR" >&2
  exit 2
fi
build_dir=$(cd "$1" && pwd)
source_dir=$(cd "$2" && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/listgen-install-test.XXXXXX")
trap 'rm -rf "$work"' EXIT

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

skip() {
  echo "SKIP: $*"
  exit 77
}

# missing TOOL WHAT: TOOL is not installed, so WHAT is not checked; a
# failure under CI (CI=true), where every tool the tests use is installed.
missing() {
  [ "${CI:-}" != true ] || fail "$1 is not installed, and CI must check $2"
  echo "$1 is not installed: $2 not checked"
}

# copy_board DIR: a fresh copy of the example board's input files in
# DIR/examples/board, so that its configuration (whose paths are relative
# to the current directory) runs from DIR. Any bulletin of the source tree
# is left behind.
copy_board() {
  mkdir -p "$1/examples/board"
  local name
  for name in LISTGEN.CFG CATS.LST FMS.LST; do
    cp "$source_dir/examples/board/$name" "$1/examples/board/$name"
  done
}

# expected_rows BOARD_DIR: the bulletin rows the example board must give,
# worked out here from its category list and file listing, one line
# "dir|description|files|bytes" per category with files, in list order,
# then "total|files". The category list is read as one record per line with
# an optionally quoted description, which is how the example board is written.
expected_rows() {
  tr -d '\r' < "$1/CATS.LST" > "$work/cats.txt"
  tr -d '\r' < "$1/FMS.LST" > "$work/fms.txt"
  awk '
    function commas(n,   s) {
      s = sprintf("%d", n)
      while (s ~ /[0-9][0-9][0-9][0-9]/) sub(/[0-9][0-9][0-9]($|,)/, ",&", s)
      return s
    }
    NR == FNR {
      if ($0 !~ /^ *[0-9]+,[A-Z][A-Z][A-Z],("[^"]*"|[^",]*)$/) {
        print "unexpected category line: " $0 > "/dev/stderr"; bad = 1; exit 1
      }
      n++
      dir[n] = $0; sub(/,.*/, "", dir[n]); sub(/^ +/, "", dir[n])
      code[n] = substr($0, index($0, ",") + 1, 3)
      desc[n] = substr($0, index($0, ",") + 5); gsub(/"/, "", desc[n])
      next
    }
    {
      len = length($0)
      if (substr($0, len, 1) == ".") next
      c = len < 3 ? $0 : substr($0, len - 2)
      files[c]++
      bytes[c] += substr($0, 13, 9) + 0
    }
    END {
      if (bad) exit 1
      for (i = 1; i <= n; i++) {
        if (files[code[i]] > 0) {
          print dir[i] "|" desc[i] "|" commas(files[code[i]]) "|" commas(bytes[code[i]])
          total += files[code[i]]
        }
      }
      print "total|" total + 0
    }' "$work/cats.txt" "$work/fms.txt"
}

# bulletin_rows BULLETIN: the rows of a written bulletin in the form of
# expected_rows, read back from its bytes (code page 437, CR LF lines).
bulletin_rows() {
  sed -n -E 's/^\{C9.\{CA *([^{]*)\{CD\)\{CE (.*)\{C8\.*\{CB([0-9,]+)\{C8\.*\{CD([0-9,]+)\{C9 .\r$/\1|\2|\3|\4/p' "$1"
  sed -n -E '2s/.*\{CBTotal Files: +([0-9]+)\r$/total|\1/p' "$1"
}

# check_bulletin BULLETIN BOARD_DIR: the bulletin holds exactly the rows and
# total of the board, in the frame of 6 header lines and 1 footer line, every
# line ended by CR LF, with a date on line 2.
check_bulletin() {
  local bulletin=$1 board=$2
  [ -s "$bulletin" ] || fail "no bulletin at $bulletin"
  expected_rows "$board" > "$work/expected.txt" || fail "could not tally the example board"
  bulletin_rows "$bulletin" > "$work/actual.txt"
  if ! diff -u "$work/expected.txt" "$work/actual.txt"; then
    fail "the bulletin's rows (+) differ from the board's tally (-)"
  fi
  local rows lines crlf
  rows=$(($(wc -l < "$work/expected.txt") - 1))
  lines=$(wc -l < "$bulletin")
  crlf=$(grep -c $'\r$' "$bulletin" || true)
  [ "$lines" -eq $((rows + 7)) ] || fail "bulletin has $lines lines, expected $((rows + 7))"
  [ "$crlf" -eq "$lines" ] || fail "only $crlf of the bulletin's $lines lines end in CR LF"
  [ "$(tail -c 2 "$bulletin" | od -An -c | tr -d ' ')" = '\r\n' ] ||
    fail "the bulletin does not end in CR LF"
  sed -n 2p "$bulletin" | grep -Eq 'Updated: [0-1][0-9]-[0-3][0-9]-[0-9]{4} ' ||
    fail "line 2 of the bulletin holds no MM-DD-YYYY date"
  tail -n 1 "$bulletin" | grep -q '{RC'$'\r''$' || fail "the footer does not end in {RC"
}

# run_board BINARY DIR: runs BINARY on the example board copied into DIR,
# as a sysop would (from DIR, naming the configuration file), and checks the
# exit status, the transcript and the bulletin.
run_board() {
  local binary=$1 dir=$2 status=0
  copy_board "$dir"
  (cd "$dir" && "$binary" examples/board/LISTGEN.CFG > "$dir/transcript.txt" 2>&1) || status=$?
  if [ "$status" -ne 0 ]; then
    cat "$dir/transcript.txt" >&2
    fail "$binary exited with $status on the example board"
  fi
  check_bulletin "$dir/examples/board/BULLETIN.TXT" "$dir/examples/board"
  local total
  total=$(sed -n 's/^total|//p' "$work/expected.txt")
  grep -qx " Total Files... $total" "$dir/transcript.txt" ||
    fail "the transcript has no line ' Total Files... $total'"
  [ "$(tail -n 1 "$dir/transcript.txt")" = "Bye..." ] || fail "the transcript does not end in Bye..."
  if grep -q $'\033' "$dir/transcript.txt"; then
    fail "the transcript of a run into a file holds escape sequences"
  fi
}

# check_man_page PAGE: PAGE (plain, or gzip-compressed when it ends in .gz)
# holds the manual page of the source tree.
check_man_page() {
  local page=$1
  [ -f "$page" ] || fail "no manual page $page"
  case "$page" in
    *.gz) gzip -dc "$page" > "$work/installed.1" || fail "$page is not a gzip file" ;;
    *) cp "$page" "$work/installed.1" ;;
  esac
  cmp -s "$work/installed.1" "$source_dir/man/listgen.1" ||
    fail "$page does not hold man/listgen.1"
}

# check_documents DOC_DIR BINARY: the installed documents are complete: the
# README, a machine-readable copyright file under the MIT (Expat) licence,
# the example board with its commented configuration, every line ended by
# CR LF, which BINARY runs from a copy to a good bulletin with nothing on
# stderr, and the systemd service and timer.
check_documents() {
  local doc=$1 binary=$2 name status=0
  cmp -s "$doc/README.md" "$source_dir/README.md" || fail "$doc/README.md is not the README"
  [ "$(head -n 1 "$doc/copyright")" = \
    "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/" ] ||
    fail "$doc/copyright is not in the machine-readable format"
  grep -qx 'License: Expat' "$doc/copyright" || fail "$doc/copyright names no MIT (Expat) licence"
  grep -q 'Permission is hereby granted' "$doc/copyright" || fail "$doc/copyright lacks the licence text"
  for name in LISTGEN.CFG board/CATS.LST board/FMS.LST; do
    [ -s "$doc/examples/$name" ] || fail "no examples/$name in $doc"
    [ "$(grep -c $'\r$' "$doc/examples/$name")" -eq "$(wc -l < "$doc/examples/$name")" ] ||
      fail "examples/$name has lines that do not end in CR LF"
  done
  grep -q '^;' "$doc/examples/LISTGEN.CFG" || fail "the example configuration has no comment"
  for name in listgen.service listgen.timer; do
    cmp -s "$doc/examples/$name" "$source_dir/examples/$name" ||
      fail "$doc/examples/$name is not examples/$name of the source tree"
  done
  cp -r "$doc/examples" "$work/examples-copy"
  (cd "$work/examples-copy" && "$binary" LISTGEN.CFG > stdout.txt 2> stderr.txt) || status=$?
  [ "$status" -eq 0 ] || fail "$binary exited with $status on the installed example"
  [ ! -s "$work/examples-copy/stderr.txt" ] ||
    fail "the installed example wrote to stderr: $(cat "$work/examples-copy/stderr.txt")"
  check_bulletin "$work/examples-copy/board/BULLETIN.TXT" "$work/examples-copy/board"
}

# check_stripped BINARY: BINARY carries no symbol table, as an installed
# program should (a third of its size otherwise), nor the .comment section
# that names the compilers.
check_stripped() {
  if ! command -v readelf > /dev/null; then
    missing readelf "that $1 is stripped"
    return
  fi
  readelf -S -W "$1" > "$work/sections.txt" || fail "readelf cannot read $1"
  ! grep -q ' \.symtab ' "$work/sections.txt" || fail "$1 is not stripped: it has a .symtab"
  ! grep -q ' \.comment ' "$work/sections.txt" || fail "$1 keeps the .comment section"
}

# dos_board DIR: the example board as a board in a DOS emulator keeps it: its
# category list and listing in DIR/rbbs, and DIR/rbbs/LISTGEN.CFG naming
# them by drive C: (C:\RBBS\...), which LISTGEN_DRIVE_C=DIR maps to DIR.
dos_board() {
  mkdir -p "$1/rbbs"
  cp "$source_dir/examples/board/CATS.LST" "$source_dir/examples/board/FMS.LST" "$1/rbbs/"
  printf '%s\r\n' '; the example board, named as the DOS board names its files' \
    'CATDIR C:\RBBS\CATS.LST' 'FMSDIR C:\RBBS\FMS.LST' 'OUTPUTFILE C:\RBBS\BULLETIN.TXT' \
    > "$1/rbbs/LISTGEN.CFG"
}

# board_user_program BINARY: a copy of BINARY named listgen in $work/bin,
# which the board's user may run, and prints that folder. Run as root, the
# jobs run as nobody (see as_board_user): a build tree in a private folder
# is out of that user's reach.
board_user_program() {
  mkdir -p "$work/bin"
  cp "$1" "$work/bin/listgen"
  chmod 755 "$work" "$work/bin" "$work/bin/listgen"
  echo "$work/bin"
}

# as_board_user DIR COMMAND...: runs COMMAND as the user the board DIR
# belongs to: this user, or, run as root, nobody, to whom DIR is given
# first, as a scheduled job runs as the board's account and not as root.
as_board_user() {
  local dir=$1
  shift
  if [ "$(id -u)" -ne 0 ]; then
    "$@"
    return
  fi
  chown -R 65534:65534 "$dir"
  setpriv --reuid=65534 --regid=65534 --clear-groups -- "$@"
}
