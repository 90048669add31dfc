#!/usr/bin/env bash
# The manual page is clean for the formatters and complete: groff and mandoc
# (each when installed) report nothing, it names the project's version, and
# its EXIT STATUS section lists every error number the program raises and
# every message of the error report's table.
#
#   man_lint.sh BUILD_DIR SOURCE_DIR        (LISTGEN_VERSION: the project's version)
. "$(dirname "$0")/common.sh"

page="$source_dir/man/listgen.1"
[ -f "$page" ] || fail "no $page"

linted=0
if command -v groff > /dev/null; then
  groff -man -ww -z "$page" > "$work/groff.txt" 2>&1 || true
  if [ -s "$work/groff.txt" ]; then
    cat "$work/groff.txt" >&2
    fail "groff -man -ww -z reports the messages above"
  fi
  linted=1
fi
if command -v mandoc > /dev/null; then
  mandoc -T lint "$page" > "$work/mandoc.txt" 2>&1 || true
  if [ -s "$work/mandoc.txt" ]; then
    cat "$work/mandoc.txt" >&2
    fail "mandoc -T lint reports the messages above"
  fi
  linted=1
fi
[ "$linted" -eq 1 ] || skip "neither groff nor mandoc is installed"

# The version on the page's title line is the project's.
if [ -n "${LISTGEN_VERSION:-}" ]; then
  grep -q "^\.TH LISTGEN 1 [^ ]* \"listgen $LISTGEN_VERSION\"" "$page" ||
    fail "the .TH line does not name listgen $LISTGEN_VERSION"
fi

# The rendered EXIT STATUS section, as one line of single-spaced words.
if command -v groff > /dev/null; then
  groff -man -Tascii -rHY=0 -rLL=200n -P-cbu "$page" 2> /dev/null > "$work/page.txt"
else
  mandoc -T ascii -O width=200 "$page" | col -b > "$work/page.txt"
fi
sed -n '/^EXIT STATUS$/,/^EXAMPLES$/p' "$work/page.txt" | tr -s ' \n' '  ' > "$work/exit.txt"
[ -s "$work/exit.txt" ] || fail "the page has no EXIT STATUS section"

# Every error number of the program, as its source declares them.
numbers=$(sed -n -E 's/^ *k[A-Za-z]+ = ([0-9]+),.*/\1/p' "$source_dir/src/errors/failure.h")
[ -n "$numbers" ] || fail "found no error numbers in src/errors/failure.h"
for n in $numbers; do
  grep -q " $n [A-Z(]" "$work/exit.txt" || fail "EXIT STATUS does not list error $n"
done

# Every message of the error report's table, with its number.
grep -oE '\{[0-9]+, "[^"]+"\}' "$source_dir/src/errors/error_trap.cc" |
  sed -E 's/\{([0-9]+), "(.*)"\}/\1 \2/' > "$work/table.txt"
[ "$(wc -l < "$work/table.txt")" -eq 27 ] ||
  fail "expected the 27 entries of the message table in src/errors/error_trap.cc"
while read -r entry; do
  grep -qF " $entry" "$work/exit.txt" || fail "EXIT STATUS does not give error \"$entry\""
done < "$work/table.txt"
echo "PASS: manual page lint and exit status list"
