#!/usr/bin/env bash
# Checks the conventions a machine can check.
#   tests/conventions.sh format       every C++ file as .clang-format lays it out
#   tests/conventions.sh tidy BUILD   no warning of .clang-tidy on the program's
#                                     sources, with BUILD's compile_commands.json
set -euo pipefail
cd "$(dirname "$0")/.."
case "${1:-}" in
  format)
    git ls-files -z '*.cc' '*.h' | xargs -0 clang-format --dry-run -Werror
    echo "conventions: every C++ file is laid out as .clang-format says"
    ;;
  tidy)
    build=${2:?the build folder that holds compile_commands.json}
    # A clean run prints only the files it checks; the log shows a failure.
    log=$(mktemp)
    trap 'rm -f "$log"' EXIT
    if ! run-clang-tidy -p "$build" -j "${LISTGEN_JOBS:-$(nproc)}" -quiet "$PWD/src/" >"$log" 2>&1; then
      grep -E 'warning:|error:' -A3 "$log" >&2 || cat "$log" >&2
      echo "conventions: clang-tidy found the faults above" >&2
      exit 1
    fi
    echo "conventions: clang-tidy finds nothing in src/"
    ;;
  *)
    echo "usage: tests/conventions.sh format | tidy BUILD" >&2
    exit 2
    ;;
esac
