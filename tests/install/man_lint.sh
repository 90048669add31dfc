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
else
  missing groff "the page's lint by groff"
fi
if command -v mandoc > /dev/null; then
  mandoc -T lint "$page" > "$work/mandoc.txt" 2>&1 || true
  if [ -s "$work/mandoc.txt" ]; then
    cat "$work/mandoc.txt" >&2
    fail "mandoc -T lint reports the messages above"
  fi
  linted=1
else
  missing mandoc "the page's lint by mandoc"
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

# The error table: every number the program raises, with the report's
# message where it has one.
table_file="$source_dir/src/foundation/error_table.h"
sed -n -E 's/^ *ROW\(([0-9]+), k[A-Za-z]+, "([^"]*)".*/\1 \2/p' "$table_file" > "$work/table.txt"
[ -s "$work/table.txt" ] || fail "found no error numbers in $table_file"
while read -r n message; do
  grep -q " $n [A-Z(]" "$work/exit.txt" || fail "EXIT STATUS does not list error $n"
done < "$work/table.txt"

# Every message of the error report's table, with its number.
grep -E ' [A-Z]' "$work/table.txt" > "$work/messages.txt" || true
[ "$(wc -l < "$work/messages.txt")" -eq 27 ] ||
  fail "expected the 27 messages of the error report in $table_file"
while read -r entry; do
  grep -qF " $entry" "$work/exit.txt" || fail "EXIT STATUS does not give error \"$entry\""
done < "$work/messages.txt"
echo "PASS: manual page lint and exit status list"
