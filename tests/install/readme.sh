#!/usr/bin/env bash
# The README stays true to the program: it keeps the two set-up commands as
# they are, and the screen transcript and bulletin it shows for the example
# board are what the built program gives for it today (the bulletin's date
# aside). Every link to one of its sections leads to a heading.
#
#   readme.sh BUILD_DIR SOURCE_DIR
. "$(dirname "$0")/common.sh"

readme="$source_dir/README.md"
[ -f "$readme" ] || fail "no README.md"

# The set-up commands, each alone on a line of a code block.
for command in \
  'cmake -S . -B build && cmake --build build --target listgen -j "$(nproc)" && build/listgen examples/board/LISTGEN.CFG' \
  './test.sh'; do
  awk -v want="$command" '/^```/ { inside = !inside; next } inside && $0 == want { found = 1 }
                          END { exit !found }' "$readme" ||
    fail "README.md has no code-block line: $command"
done

# Every link to a section, "](#anchor)", leads to a heading: the anchor is the
# heading as GitHub makes it (lower case, only letters, digits, blanks, "_"
# and "-" kept, blanks as "-", "-1" and on for a repeated one). So a section
# that is moved or renamed cannot leave a link behind. Code blocks hold
# neither headings nor links.
broken_links=$(awk '
  /^```/ { code = !code; next }
  code { next }
  /^#+ / {
    anchor = $0; sub(/^#+ +/, "", anchor); anchor = tolower(anchor)
    gsub(/[^a-z0-9 _-]/, "", anchor); gsub(/ /, "-", anchor)
    if (anchor in seen) anchor = anchor "-" seen[anchor]++; else seen[anchor] = 1
    headings[anchor] = 1
  }
  {
    rest = $0
    while (match(rest, /\]\(#[^)]*\)/)) {
      target = substr(rest, RSTART + 3, RLENGTH - 4)
      if (!(target in line)) line[target] = NR
      rest = substr(rest, RSTART + RLENGTH)
    }
  }
  END { for (target in line) if (!(target in headings)) print "line " line[target] ": #" target }
' "$readme")
[ -z "$broken_links" ] || fail "README.md links to sections it does not have: $broken_links"

# code_block HEADING: the first code block after the heading line HEADING.
code_block() {
  awk -v heading="$1" '$0 == heading { seen = 1; next }
                       seen && /^```/ { if (inside) exit; inside = 1; next }
                       inside { print }' "$readme"
}

binary="$build_dir/listgen"
[ -x "$binary" ] || fail "no $binary"
run_board "$binary" "$work/run"

code_block "## What a run looks like" > "$work/readme-screen.txt"
[ -s "$work/readme-screen.txt" ] || fail "README.md shows no screen transcript"
if ! diff -u "$work/readme-screen.txt" "$work/run/transcript.txt"; then
  fail "the README's transcript (-) is not what the program shows (+)"
fi

if command -v iconv > /dev/null; then
  code_block "## The bulletin" | sed -E '2s/[0-9]{2}-[0-9]{2}-[0-9]{4}/MM-DD-YYYY/' \
    > "$work/readme-bulletin.txt"
  iconv -f CP437 -t UTF-8 "$work/run/examples/board/BULLETIN.TXT" | tr -d '\r' |
    sed -E '2s/[0-9]{2}-[0-9]{2}-[0-9]{4}/MM-DD-YYYY/' > "$work/bulletin.txt"
  [ -s "$work/readme-bulletin.txt" ] || fail "README.md shows no bulletin"
  if ! diff -u "$work/readme-bulletin.txt" "$work/bulletin.txt"; then
    fail "the README's bulletin (-) is not what the program writes (+)"
  fi
else
  missing iconv "the README's bulletin"
fi
# The README's failure lines of a value too wide for its column are what the
# program says for such boards, the location after PGM-CTR included.
# failure_line DIR CATEGORIES LISTING: the stderr line of a run on the board
# of those files (printf's \r\n escapes in them) in DIR.
failure_line() {
  mkdir -p "$1"
  printf '%b' "$2" > "$1/CATS.LST"
  printf '%b' "$3" > "$1/FMS.LST"
  printf 'CATDIR CATS.LST\r\nFMSDIR FMS.LST\r\nOUTPUTFILE BULLETIN.TXT\r\n' > "$1/LISTGEN.CFG"
  (cd "$1" && "$binary" LISTGEN.CFG 2>&1 > /dev/null) || true
}
fillers=""
for slot in $(seq 1 13); do fillers+="$slot,XXX,\"Filler $slot\"\r\n"; done
big="BIG1.ZIP    617283945 01-01-95 half of the byte total             GAM\r\n"
big+="BIG2.ZIP    617283945 01-01-95 the other half                     GAM\r\n"
one="ONE.ZIP           100 01-01-95 one file                           GAM\r\n"
for line in \
  "$(failure_line "$work/byte-total" "${fillers}14,GAM,\"Games\"\r\n" "$big")" \
  "$(failure_line "$work/dir-number" '1,XXX,"a"\r\n2,XXX,"b"\r\n1234,GAM,"Utilities"\r\n' "$one")"; do
  case $line in
    *"AT PGM-CTR"*) ;;
    *) fail "a board with a value too wide gave no located failure: $line" ;;
  esac
  grep -qxF -- "$line" "$readme" || fail "README.md does not show the program's line: $line"
done

echo "PASS: README.md matches the program"
