#!/usr/bin/env bash
# bench/run.sh [--cpus LIST] [--shapes NAMES] [SIZE_BYTES] [REPS]
#
# Times listgen against the limit (bench/limit_count.cc: counting the CRs of the
# listing with as many threads as the run may use), the least tally (the same program
# with --tally: one lookup and one count a line, read the same way, without the checks
# and the exactness of a real tally), `wc -l` (reading the listing and splitting it into
# lines) and an awk program that makes the same tally
# (bench/tally.awk), on one generated board and on one board of each listing shape
# (bench/generate_shape.cc), then the 10 MB board and the example board against `cat`
# of their files. It checks that listgen's bulletin holds the figures of the awk tally
# on the generated board, and that every shape gives what a one-thread run gives.
# SIZE_BYTES is the size of each listing (default 1073741824, 1 GiB; a K, M or G
# suffix means KiB, MiB or GiB); REPS is the number of timed runs of each tool (default
# 5), interleaved, of which the median is reported.
#
#   --cpus LIST     run every timed program under `taskset -c LIST` (the affinity that
#                   listgen and the limit take their thread count from)
#   --shapes NAMES  comma-separated shapes, "all" (default) or "none"
#
# Environment:
#   LISTGEN            the program to measure (default build/listgen, built in Release
#                      when missing)
#   LISTGEN_BENCH_DATA where boards are generated and kept (default build/bench-data)
#   LISTGEN_BENCH_TOOLS the folder holding the tools built from bench/ (the generators,
#                      the limit and listgen_peak_rss; default: the project build's bench/)
#   LISTGEN_BENCH_SEED the generator seed (default 1)
#   LISTGEN_BENCH_AWK_REPS  timed awk runs on each shape (default 1: awk is slow)
#   LISTGEN_BENCH_AWK_TIMEOUT  seconds after which an awk run on a shape is given up
#                      (default 200; its time then shows as "-")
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

all_shapes="short-lines,separators,one-inexact,shared-codes,lf-only,early-eof,long-lines,all-skipped,no-match,many-endings"
cpus=""
shapes=$all_shapes
while (($# > 0)); do
  case $1 in
    --cpus) (($# >= 2)) || die "--cpus needs a list"; cpus=$2; shift 2 ;;
    --shapes) (($# >= 2)) || die "--shapes needs names"; shapes=$2; shift 2 ;;
    --*) die "unknown option $1" ;;
    *) break ;;
  esac
done
[[ $shapes == all ]] && shapes=$all_shapes
[[ $shapes == none ]] && shapes=""
pinned=()
if [[ -n $cpus ]]; then
  command -v taskset >/dev/null || die "--cpus needs taskset"
  taskset -c "$cpus" true 2>/dev/null || die "not a CPU list for this machine: $cpus"
  pinned=(taskset -c "$cpus")
fi
size=$(to_bytes "${1:-1073741824}")
reps=${2:-5}
awk_reps=${LISTGEN_BENCH_AWK_REPS:-1}
awk_timeout=${LISTGEN_BENCH_AWK_TIMEOUT:-200}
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

# The generators, the limit program and the run wrapper: from LISTGEN_BENCH_TOOLS when
# it is set, else from the project build when it includes bench/, else from a build of
# bench/ alone in a temporary directory.
bench_tools="listgen_generate_board listgen_peak_rss listgen_generate_shape listgen_limit"
has_tools() { local t; for t in $bench_tools; do [[ -x $1/$t ]] || return 1; done; }
if [[ -n ${LISTGEN_BENCH_TOOLS:-} ]]; then
  tools=$LISTGEN_BENCH_TOOLS
  has_tools "$tools" || die "LISTGEN_BENCH_TOOLS=$tools does not hold $bench_tools"
elif [[ -f $build/CMakeCache.txt ]] &&
   cmake --build "$build" --target $bench_tools >"$buildlog" 2>&1 && has_tools "$build/bench"; then
  tools="$build/bench"
else
  tools=$(mktemp -d)
  trap 'rm -f "$buildlog"; rm -rf "$tools"' EXIT
  quiet cmake -S "$bench" -B "$tools" -DCMAKE_BUILD_TYPE=Release
  quiet cmake --build "$tools"
fi
generate="$tools/listgen_generate_board"
peak="$tools/listgen_peak_rss"
generate_shape="$tools/listgen_generate_shape"
limit="$tools/listgen_limit"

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
"$peak" -o "$work/check.rss" -- "${pinned[@]}" "$listgen" "$cfg" >"$work/transcript.txt" 2>&1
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
# run NAME REP COMMAND...: one timed run under the chosen affinity, its report in
# $work/NAME.REP
run() {
  local name=$1 rep=$2
  shift 2
  "$peak" -o "$work/$name.$rep" -- "${pinned[@]}" "$@" >/dev/null 2>&1 || true
}

field() { sed -n "s/.*$1=\([0-9.]*\).*/\1/p" "$2"; }
# median NAME COUNT: the median seconds of runs 1 to COUNT of NAME, "-" without runs
median() {
  local name=$1 count=$2 r
  for ((r = 1; r <= count; r++)); do [[ -f $work/$name.$r ]] && field seconds "$work/$name.$r"; done |
    sort -g | awk '{ v[NR] = $1 } END { if (NR == 0) print "-"; else printf "%.4f\n", NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}
spread() {
  local name=$1 r
  for ((r = 1; r <= reps; r++)); do field seconds "$work/$name.$r"; done |
    sort -g | awk 'NR == 1 { lo = $1 } { hi = $1 } END { printf "%.4f  %.4f\n", lo, hi }'
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (a == "-" || b == "-" || b <= 0) print "-"; else printf "%.2f\n", a / b }'; }
peak_kib() { for f in "$@"; do [[ -f $f ]] && field maxrss_kib "$f"; done | sort -n | tail -n 1; }

table="$work/table.txt"
: >"$table"
# row NAME LISTGEN LIMIT LEAST WC AWK CAT CHECK RSS: one line of the table
row() {
  printf '  %-14s %8s %8s %8s %8s %8s %8s %9s %9s %9s %9s %9s %8s  %s\n' "$1" "$2" "$3" "$4" "$5" \
    "$6" "$7" "$(ratio "$2" "$3")" "$(ratio "$2" "$4")" "$(ratio "$2" "$5")" "$(ratio "$2" "$6")" \
    "$(ratio "$2" "$7")" "$9" "$8" >>"$table"
}

echo "timing $reps run(s) of each tool on the generated board ..."
for ((r = 1; r <= reps; r++)); do
  run listgen "$r" "$listgen" "$cfg"
  run limit "$r" "$limit" "$fms"
  run least "$r" "$limit" --tally "$cats" "$fms"
  run wc "$r" wc -l "$fms"
  run awk "$r" awk -f "$bench/tally.awk" "$cats" "$fms"
done
t_listgen=$(median listgen "$reps")
t_wc=$(median wc "$reps")
t_awk=$(median awk "$reps")
rss_kib=$(peak_kib "$work"/listgen.* "$work/check.rss")
row "board" "$t_listgen" "$(median limit "$reps")" "$(median least "$reps")" "$t_wc" "$t_awk" - \
  "$([[ $verdict == PASS ]] && echo "PASS (awk)" || echo "$verdict")" "$rss_kib"

# One-thread reference of a shape: exit status, transcript and bulletin of a run
# pinned to one processor of those allowed.
first_cpu=$(taskset -pc $$ 2>/dev/null | sed 's/.*: //; s/[-,].*//' || echo 0)
outcome() { # DIR LABEL COMMAND...: the outcome of one run, into $work/LABEL.outcome
  local dir=$1 label=$2
  shift 2
  rm -f "$dir/BULLETIN.TXT"
  local status=0
  "$@" "$dir/LISTGEN.CFG" >"$work/$label.transcript" 2>/dev/null || status=$?
  { echo "status $status"; cat "$work/$label.transcript"; echo "bulletin:";
    cat "$dir/BULLETIN.TXT" 2>/dev/null || echo "(none)"; } >"$work/$label.outcome"
}

shape_verdicts=PASS
for shape in ${shapes//,/ }; do
  dir="$data/shape-$shape-$size"
  sstamp="shape=$shape size=$size generator=$(sha256sum "$bench/generate_shape.cc" | cut -c1-16)"
  if [[ ! -f $dir/.stamp || $(cat "$dir/.stamp") != "$sstamp" ]]; then
    rm -rf "$dir"
    echo "generating the $shape board ..."
    "$generate_shape" "$shape" "$dir" "$size" || die "cannot generate the $shape board"
    echo "$sstamp" >"$dir/.stamp"
  fi
  cat "$dir/FMS.LST" "$dir/CATS.LST" >/dev/null
  echo "timing the $shape board ..."
  outcome "$dir" "$shape-threads" "${pinned[@]}" "$listgen"
  outcome "$dir" "$shape-one" taskset -c "$first_cpu" "$listgen"
  check="PASS (1 thread)"
  if ! cmp -s "$work/$shape-threads.outcome" "$work/$shape-one.outcome"; then
    check=MISMATCH
    shape_verdicts=MISMATCH
  fi
  for ((r = 1; r <= reps; r++)); do
    run "$shape-listgen" "$r" "$listgen" "$dir/LISTGEN.CFG"
    run "$shape-limit" "$r" "$limit" "$dir/FMS.LST"
    run "$shape-least" "$r" "$limit" --tally "$dir/CATS.LST" "$dir/FMS.LST"
    run "$shape-wc" "$r" wc -l "$dir/FMS.LST"
    if ((r <= awk_reps)); then
      run "$shape-awk" "$r" timeout "$awk_timeout" awk -f "$bench/tally.awk" "$dir/CATS.LST" "$dir/FMS.LST"
      # awk holds a record whole: on one line of a GiB it may not finish at all.
      [[ $(field status "$work/$shape-awk.$r") == 124 ]] && rm -f "$work/$shape-awk.$r"
    fi
  done
  row "$shape" "$(median "$shape-listgen" "$reps")" "$(median "$shape-limit" "$reps")" \
    "$(median "$shape-least" "$reps")" "$(median "$shape-wc" "$reps")" "$(median "$shape-awk" "$awk_reps")" - "$check" \
    "$(peak_kib "$work/$shape-listgen".*)"
done

# The small boards: the 10 MB generated board and the example board, against cat of
# their files. listgen's time includes the fsync that makes the replacement safe.
small="$data/board-10485760-seed$seed"
if [[ ! -f $small/.stamp || $(cat "$small/.stamp") != "small $stamp" ]]; then
  rm -rf "$small"
  "$generate" "$small" 10485760 "$seed" >/dev/null
  echo "small $stamp" >"$small/.stamp"
fi
example="$work/example"
mkdir -p "$example/examples"
cp -r "$root/examples/board" "$example/examples/"
small_reps=$((reps * 4))
echo "timing the small boards, $small_reps runs each ..."
for ((r = 1; r <= small_reps; r++)); do
  run small-listgen "$r" "$listgen" "$small/LISTGEN.CFG"
  run small-cat "$r" cat "$small/LISTGEN.CFG" "$small/CATS.LST" "$small/FMS.LST"
  (cd "$example" && run example-listgen "$r" "$listgen" 'examples\board\LISTGEN.CFG')
  (cd "$example" && run example-cat "$r" cat examples/board/LISTGEN.CFG examples/board/CATS.LST \
    examples/board/FMS.LST)
done
row "board-10MB" "$(median small-listgen "$small_reps")" - - - - "$(median small-cat "$small_reps")" \
  "-" "$(peak_kib "$work"/small-listgen.*)"
row "example" "$(median example-listgen "$small_reps")" - - - - "$(median example-cat "$small_reps")" \
  "-" "$(peak_kib "$work"/example-listgen.*)"

lines=$(wc -l <"$fms")
cpu=$(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo 2>/dev/null | head -n 1 || true)
usable=$("${pinned[@]}" nproc)

echo
echo "listgen benchmark"
echo "  host      $(uname -srm), ${cpu:-unknown CPU}"
echo "  CPUs      $(nproc --all) in the machine, $usable usable by this run${cpus:+ (taskset -c $cpus)}"
echo "  load      $(cut -d' ' -f1-3 /proc/loadavg) (1, 5, 15 min) at the end"
echo "  listing   $fms"
echo "            $size bytes asked, $(stat -c %s "$fms") written, $lines lines, seed $seed"
echo "  listgen   $listgen (build type: $build_type)"
case $build_type in
  Release | RelWithDebInfo | unknown) ;;
  *) echo "            warning: not an optimised build, its times mean little" ;;
esac
echo "  awk       $awk_path ($awk_version), LC_ALL=C"
echo "  runs      $reps of each (awk $awk_reps on the shapes, $small_reps on the small boards),"
echo "            interleaved, medians in seconds, warm page cache"
echo
printf '  %-14s %8s %8s %8s %8s %8s %8s %9s %9s %9s %9s %9s %8s  %s\n' board listgen limit least \
  "wc -l" awk cat "/limit" "/least" "/wc -l" "/awk" "/cat" "RSS KiB" check
cat "$table"
echo
awk -v l="$t_listgen" -v w="$t_wc" -v a="$t_awk" -v k="$rss_kib" 'BEGIN {
  printf "  generated board: listgen / wc -l %.2f, awk / listgen %.2f, peak RSS %.2f MiB\n",
    (w > 0 ? l / w : 0), (l > 0 ? a / l : 0), k / 1024
}'
echo
status=0
if [[ $verdict == PASS ]]; then
  rows=$(($(wc -l <"$work/awk.tally") - 1))
  echo "check: PASS - the bulletin's $rows rows and total ($(sed -n 's/^total\t//p' "$work/awk.tally") files) equal the awk tally"
else
  echo "check: $verdict - $reason"
  echo "$detail"
  status=1
fi
if [[ $shape_verdicts != PASS ]]; then
  echo "check: MISMATCH - a shape's outcome differs from its one-thread run (see $work/*.outcome)"
  status=1
elif [[ -n $shapes ]]; then
  echo "check: PASS - every shape's status, transcript and bulletin equal a one-thread run"
fi
echo "(run files in $work)"
exit $status
