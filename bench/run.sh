#!/usr/bin/env bash
# bench/run.sh [SIZE_BYTES] [REPS]
#
# Times listgen against `wc -l` (the floor: reading the listing and splitting it into
# lines) and against an awk program that makes the same tally (bench/tally.awk), on one
# generated board, and checks that listgen's bulletin holds the same figures as the awk
# tally. SIZE_BYTES is the size of the listing (default 1073741824, 1 GiB; a K, M or G
# suffix means KiB, MiB or GiB); REPS is the number of timed runs of each tool (default
# 5), interleaved, of which the median is reported.
#
# Environment:
#   LISTGEN            the program to measure (default build/listgen, built in Release
#                      when missing)
#   LISTGEN_BENCH_DATA where boards are generated and kept (default build/bench-data)
#   LISTGEN_BENCH_SEED the generator seed (default 1)
#
# Exit status: 0 when the figures agree, 1 when they do not or listgen fails, 2 when the
# benchmark cannot be set up. Nothing here fails on a duration.
#
# A smoke run for CI, a few seconds: bench/run.sh 1M 1
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
bench="$root/bench"
build="$root/build"

die() { echo "run.sh: $*" >&2; exit 2; }

to_bytes() {
  local v=$1 n mult=1
  case $v in
    *[kK]) mult=1024; n=${v%?} ;;
    *[mM]) mult=$((1024 * 1024)); n=${v%?} ;;
    *[gG]) mult=$((1024 * 1024 * 1024)); n=${v%?} ;;
    *) n=$v ;;
  esac
  [[ $n =~ ^[0-9]+$ ]] || die "not a size: $v"
  echo $((10#$n * mult))
}

size=$(to_bytes "${1:-1073741824}")
reps=${2:-5}
if [[ ! $reps =~ ^[0-9]+$ ]] || ((10#$reps < 1)); then die "not a repetition count: $reps"; fi
reps=$((10#$reps))
seed=${LISTGEN_BENCH_SEED:-1}
[[ $seed =~ ^[0-9]+$ ]] || die "not a seed: $seed"

# --- the programs --------------------------------------------------------------------
buildlog=$(mktemp)
trap 'rm -f "$buildlog"' EXIT
quiet() { "$@" >"$buildlog" 2>&1 || { cat "$buildlog" >&2; die "failed: $*"; }; }

listgen=${LISTGEN:-$build/listgen}
if [[ ! -x $listgen ]]; then
  [[ -z ${LISTGEN:-} ]] || die "LISTGEN=$listgen is not an executable"
  echo "building listgen (Release) in $build ..."
  quiet cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release
  quiet cmake --build "$build" -j
  [[ -x $listgen ]] || die "the build did not produce $listgen"
fi
listgen=$(cd "$(dirname "$listgen")" && pwd)/$(basename "$listgen")
build_type=unknown
if [[ $listgen == "$build/listgen" && -f $build/CMakeCache.txt ]]; then
  build_type=$(sed -n 's/^CMAKE_BUILD_TYPE:[A-Z]*=//p' "$build/CMakeCache.txt")
  build_type=${build_type:-none}
fi

# The generator and the run wrapper: from the project build when it includes bench/,
# otherwise from a build of bench/ alone.
if [[ -f $build/CMakeCache.txt ]] &&
   cmake --build "$build" --target listgen_generate_board listgen_peak_rss >"$buildlog" 2>&1 &&
   [[ -x $build/bench/listgen_generate_board && -x $build/bench/listgen_peak_rss ]]; then
  tools="$build/bench"
else
  tools="$build/bench-tools"
  quiet cmake -S "$bench" -B "$tools" -DCMAKE_BUILD_TYPE=Release
  quiet cmake --build "$tools"
fi
generate="$tools/listgen_generate_board"
peak="$tools/listgen_peak_rss"

# --- the board -----------------------------------------------------------------------
data=${LISTGEN_BENCH_DATA:-$build/bench-data}
mkdir -p "$data"
data=$(cd "$data" && pwd)
board="$data/board-$size-seed$seed"
stamp="size=$size seed=$seed generator=$(sha256sum "$bench/generate_board.cc" | cut -c1-16)"
if [[ -f $board/.stamp && $(cat "$board/.stamp") == "$stamp" ]]; then
  echo "reusing the board in $board"
else
  rm -rf "$board"
  echo "generating a board of $size bytes in $board ..."
  "$generate" "$board" "$size" "$seed"
  echo "$stamp" >"$board/.stamp"
fi
cfg="$board/LISTGEN.CFG"
cats="$board/CATS.LST"
fms="$board/FMS.LST"
bulletin="$board/BULLETIN.TXT"

work="$data/last-run"
rm -rf "$work"
mkdir -p "$work"

export LC_ALL=C
awk_path=$(readlink -f "$(command -v awk)")
awk_version=$(awk -W version 2>&1 </dev/null | head -n 1 || true)

cat "$fms" "$cats" >/dev/null  # into the page cache

# --- the check: one untimed run of each, which also warms up -------------------------
verdict=PASS
rm -f "$bulletin"
set +e
"$peak" -o "$work/check.rss" -- "$listgen" "$cfg" >"$work/transcript.txt" 2>&1
status=$?
set -e
awk -f "$bench/tally.awk" "$cats" "$fms" >"$work/awk.tally"
if ! cmp -s "$work/awk.tally" "$board/EXPECTED.TXT"; then
  echo "run.sh: the awk tally differs from what the generator wrote into the board:" >&2
  diff "$board/EXPECTED.TXT" "$work/awk.tally" | head -n 20 >&2 || true
  die "the benchmark itself is broken (see $work)"
fi
if ((status != 0)); then
  verdict=FAIL
  reason="listgen ended with status $status; the end of its transcript:"
  detail=$(tail -n 15 "$work/transcript.txt")
elif [[ ! -f $bulletin ]]; then
  verdict=FAIL
  reason="listgen wrote no $bulletin"
  detail=$(tail -n 15 "$work/transcript.txt")
else
  cp "$bulletin" "$work/BULLETIN.TXT"
  awk -f "$bench/read_bulletin.awk" "$bulletin" >"$work/listgen.tally"
  if ! cmp -s "$work/listgen.tally" "$work/awk.tally"; then
    verdict=MISMATCH
    reason="bulletin figures (<) differ from the awk tally (>):"
    detail=$(diff "$work/listgen.tally" "$work/awk.tally" | head -n 20 || true)
  fi
fi

if [[ $verdict == FAIL ]]; then
  echo "check: FAIL - $reason"
  echo "$detail"
  echo "(run files in $work)"
  exit 1
fi

# --- the timed runs ------------------------------------------------------------------
# run NAME REP COMMAND...: one timed run, its report in $work/NAME.REP
run() {
  local name=$1 rep=$2
  shift 2
  "$peak" -o "$work/$name.$rep" -- "$@" >/dev/null || die "$name failed: $*"
}

echo "timing $reps run(s) of each tool ..."
for ((r = 1; r <= reps; r++)); do
  run listgen "$r" "$listgen" "$cfg"
  run wc "$r" wc -l "$fms"
  run awk "$r" awk -f "$bench/tally.awk" "$cats" "$fms"
done

field() { sed -n "s/.*$1=\([0-9.]*\).*/\1/p" "$2"; }
median() {
  local name=$1 r
  for ((r = 1; r <= reps; r++)); do field seconds "$work/$name.$r"; done |
    sort -g | awk '{ v[NR] = $1 } END { printf "%.4f\n", NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}
spread() {
  local name=$1 r
  for ((r = 1; r <= reps; r++)); do field seconds "$work/$name.$r"; done |
    sort -g | awk 'NR == 1 { lo = $1 } { hi = $1 } END { printf "%.4f  %.4f\n", lo, hi }'
}
t_listgen=$(median listgen)
t_wc=$(median wc)
t_awk=$(median awk)
rss_kib=$(for f in "$work"/listgen.* "$work/check.rss"; do field maxrss_kib "$f"; done | sort -n | tail -n 1)

lines=$(wc -l <"$fms")
cpu=$(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo 2>/dev/null | head -n 1 || true)

echo
echo "listgen benchmark"
echo "  host      $(uname -srm), ${cpu:-unknown CPU}, $(nproc) CPU(s)"
echo "  listing   $fms"
echo "            $size bytes asked, $(stat -c %s "$fms") written, $lines lines, seed $seed"
echo "  listgen   $listgen (build type: $build_type)"
case $build_type in
  Release | RelWithDebInfo | unknown) ;;
  *) echo "            warning: not an optimised build, its times mean little" ;;
esac
echo "  awk       $awk_path ($awk_version), LC_ALL=C"
echo "  runs      $reps of each, interleaved, after one untimed run of listgen and awk"
echo
printf '  %-10s %10s %10s %10s %10s\n' tool "median s" "min s" "max s" "MiB/s"
for t in listgen wc awk; do
  m=$(median $t)
  read -r lo hi < <(spread $t)
  label=$t
  [[ $t == wc ]] && label="wc -l"
  awk -v l="$label" -v m="$m" -v lo="$lo" -v hi="$hi" -v s="$size" \
    'BEGIN { printf "  %-10s %10.4f %10.4f %10.4f %10.0f\n", l, m, lo, hi, (m > 0 ? s / 1048576 / m : 0) }'
done
echo
awk -v l="$t_listgen" -v w="$t_wc" -v a="$t_awk" -v k="$rss_kib" 'BEGIN {
  printf "  listgen / wc -l    %8.2f\n", (w > 0 ? l / w : 0)
  printf "  awk / listgen      %8.2f\n", (l > 0 ? a / l : 0)
  printf "  listgen peak RSS   %8.2f MiB (%d KiB, the highest of all its runs)\n", k / 1024, k
}'
if [[ -x /usr/bin/time ]]; then
  if /usr/bin/time -v "$listgen" "$cfg" >/dev/null 2>"$work/time-v.txt"; then
    echo "  /usr/bin/time -v   $(sed -n 's/^[[:space:]]*Maximum resident set size (kbytes): //p' "$work/time-v.txt") KiB peak in one more run"
  fi
fi
echo
if [[ $verdict == PASS ]]; then
  rows=$(($(wc -l <"$work/awk.tally") - 1))
  echo "check: PASS - the bulletin's $rows rows and total ($(sed -n 's/^total\t//p' "$work/awk.tally") files) equal the awk tally"
  echo "(run files in $work)"
  exit 0
fi
echo "check: $verdict - $reason"
echo "$detail"
echo "(run files in $work)"
exit 1
