#!/usr/bin/env bash
# tests/line_kernel_symbols.sh OBJECTS
#
# The scan's hot loop is built once per instruction set. A build may define
# only its own functions, in its own namespace: an inline function of a
# header that it emitted as a shared (weak) symbol could be the copy that
# the linker keeps for the whole program, and then a processor without that
# instruction set would run it. OBJECTS is the list of object files, split
# by ";" as CMake passes it.
set -euo pipefail
IFS=';' read -r -a objects <<<"$1"
status=0
for object in "${objects[@]}"; do
  # External symbols: the upper-case types, weak and unique ones included.
  while read -r _ type name; do
    if [[ $type =~ ^[WVu]$ || ! $name =~ ^listgen::line_kernel_[a-z0-9]+:: ]]; then
      echo "$(basename "$object"): shares $name ($type)" >&2
      status=1
    fi
  done < <(nm -C --defined-only "$object" | awk '$2 ~ /^[A-Z]$|^u$/ { t = $2; $1 = ""; $2 = ""; sub(/^  /, ""); print "x", t, $0 }')
done
((${#objects[@]} > 0)) || { echo "no object files given" >&2; exit 2; }
exit $status
