#!/usr/bin/env bash
# `cmake --install --strip`, as the README gives it, into a fresh prefix
# gives a working program, stripped, its manual page and its documents: the
# installed binary, run on a copy of the example board, writes the bulletin
# that the board's own files call for.
#
#   install_prefix.sh BUILD_DIR SOURCE_DIR        (CMAKE: the cmake to use)
. "$(dirname "$0")/common.sh"

cmake=${CMAKE:-cmake}
prefix="$work/prefix"
"$cmake" --install "$build_dir" --prefix "$prefix" --strip > "$work/install.log" 2>&1 || {
  cat "$work/install.log" >&2
  fail "cmake --install failed"
}

[ -x "$prefix/bin/listgen" ] || fail "no executable $prefix/bin/listgen"
check_stripped "$prefix/bin/listgen"
check_man_page "$prefix/share/man/man1/listgen.1"
[ -f "$prefix/share/doc/listgen/copyright" ] || fail "no copyright file in share/doc/listgen"
check_documents "$prefix/share/doc/listgen" "$prefix/bin/listgen"

# The installed program must not depend on the build tree: run it from a
# directory of its own, with the build tree's binary out of the way.
run_board "$prefix/bin/listgen" "$work/run"

# man finds the page by name under the prefix.
if command -v man > /dev/null; then
  MANPATH="$prefix/share/man" MANWIDTH=80 man listgen > "$work/man.txt" 2> "$work/man.err" ||
    fail "man listgen failed under $prefix/share/man: $(cat "$work/man.err")"
  grep -q 'EXIT STATUS' "$work/man.txt" || fail "man listgen did not show the page"
else
  missing man "that man finds the installed page"
fi
echo "PASS: installed into $prefix and ran the example board"
