#!/usr/bin/env bash
# bench/run.sh [--cpus LIST] [--shapes NAMES] [--isa NAME] [SIZE_BYTES] [REPS]
#
# Times listgen against the floor (bench/limit_count.cc: counting the CRs of the
# listing on every processor the run may use, as fast as this machine can read it), the
# least tally (the same program with --tally: one lookup and one count per line, read the
# same way, without the checks and the exactness of a real tally), `wc -l` (reading the
# listing and splitting it into lines) and an awk program that makes the same tally
# (bench/tally.awk), on one generated board and on one board of each listing shape
# (bench/generate_shape.cc). The generated board is timed once more on the first
# processor alone. Then the 10 MiB board and the example board are timed against the
# durable floor (bench/durable_floor.cc: reading the three input files, then replacing
# the bulletin safely) and `cat` of their files. It checks that listgen's bulletin holds
# the figures of the awk tally on the generated board, and that every shape gives what a
# one-thread run gives. At the end it says, for each speed and memory target, the ratio
# measured and whether it was met.
# SIZE_BYTES is the size of each listing (default 1073741824, 1 GiB; a K, M or G
# suffix means KiB, MiB or GiB); REPS is the number of timed runs of each tool (default
# 5), interleaved, of which the median is reported.
#
#   --cpus LIST     run every timed program under `taskset -c LIST` (the affinity that
#                   listgen and the floor take their thread count from)
#   --shapes NAMES  comma-separated shapes, "all" (default) or "none"
#   --isa NAME      run listgen with LISTGEN_ISA=NAME (sse2, avx2 or avx512), which
#                   makes it use that vector code, or a lower one, in place of the best
#                   the processor has
#
# Environment:
#   LISTGEN            the program to measure (default build/listgen, built in Release
#                      when missing)
#   LISTGEN_BENCH_DATA where boards are generated and kept (default build/bench-data)
#   LISTGEN_BENCH_TOOLS the folder holding the tools built from bench/ (the generators,
#                      the two floors and listgen_peak_rss; default: the project build's
#                      bench/)
#   LISTGEN_ISA        as --isa, when set and --isa is not given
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
    --isa) (($# >= 2)) || die "--isa needs a name"; export LISTGEN_ISA=$2; shift 2 ;;
    --*) die "unknown option $1" ;;
    *) break ;;
  esac
done
[[ $shapes == all ]] && shapes=$all_shapes
[[ $shapes == none ]] && shapes=""
case ${LISTGEN_ISA-unset} in
  unset | sse2 | avx2 | avx512) ;;
  *) die "not a vector code (sse2, avx2 or avx512): $LISTGEN_ISA" ;;
esac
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

# The generators, the floors and the run wrapper: from LISTGEN_BENCH_TOOLS when
# it is set, else from the project build when it includes bench/, else from a build of
# bench/ alone in a temporary directory.
bench_tools="listgen_generate_board listgen_peak_rss listgen_generate_shape listgen_limit
  listgen_durable_floor"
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
floor="$tools/listgen_limit"
durable="$tools/listgen_durable_floor"

# The vector code listgen uses, from the second line of its --version ("-" when it
# names none), under the affinity and LISTGEN_ISA of the timed runs.
vector=$("${pinned[@]}" "$listgen" --version 2>/dev/null | sed -n 's/^vector code: //p')
vector=${vector:--}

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
# timed NAME REP COMMAND...: one timed run, its report in $work/NAME.REP
timed() {
  local name=$1 rep=$2
  shift 2
  "$peak" -o "$work/$name.$rep" -- "$@" >/dev/null 2>&1 || true
}
# run NAME REP COMMAND...: one timed run under the chosen affinity
run() {
  local name=$1 rep=$2
  shift 2
  timed "$name" "$rep" "${pinned[@]}" "$@"
}

field() { sed -n "s/.*$1=\([0-9.]*\).*/\1/p" "$2"; }
# median NAME COUNT: the median seconds of runs 1 to COUNT of NAME, "-" without runs
median() {
  local name=$1 count=$2 r
  for ((r = 1; r <= count; r++)); do [[ -f $work/$name.$r ]] && field seconds "$work/$name.$r"; done |
    sort -g | awk '{ v[NR] = $1 } END { if (NR == 0) print "-"; else printf "%.4f\n", NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (a == "-" || b == "-" || b <= 0) print "-"; else printf "%.2f\n", a / b }'; }
peak_kib() { for f in "$@"; do [[ -f $f ]] && field maxrss_kib "$f"; done | sort -n | tail -n 1; }

table="$work/table.txt"
: >"$table"
line_format='  %-12s %-6s %7s %7s %7s %7s %7s %7s %8s %6s %6s %6s %6s %6s %8s %8s  %s\n'
# row NAME LISTGEN FLOOR LEAST WC AWK CAT DURABLE CHECK RSS: one line of the table, the
# times followed by listgen's time over each of them
row() {
  local name=$1 t=$2 floor=$3 least=$4 wc=$5 awk=$6 cat=$7 durable=$8 check=$9 rss=${10}
  # shellcheck disable=SC2059
  printf "$line_format" "$name" "$vector" "$t" "$floor" "$least" "$wc" "$awk" "$cat" "$durable" \
    "$(ratio "$t" "$floor")" "$(ratio "$t" "$least")" "$(ratio "$t" "$wc")" "$(ratio "$t" "$awk")" \
    "$(ratio "$t" "$cat")" "$(ratio "$t" "$durable")" "$rss" "$check" >>"$table"
}

echo "timing $reps run(s) of each tool on the generated board ..."
for ((r = 1; r <= reps; r++)); do
  run listgen "$r" "$listgen" "$cfg"
  run floor "$r" "$floor" "$fms"
  run least "$r" "$floor" --tally "$cats" "$fms"
  run wc "$r" wc -l "$fms"
  run awk "$r" awk -f "$bench/tally.awk" "$cats" "$fms"
done
t_listgen=$(median listgen "$reps")
t_floor=$(median floor "$reps")
t_awk=$(median awk "$reps")
rss_kib=$(peak_kib "$work"/listgen.* "$work/check.rss")
row "board" "$t_listgen" "$t_floor" "$(median least "$reps")" "$(median wc "$reps")" "$t_awk" - - \
  "$([[ $verdict == PASS ]] && echo "PASS (awk)" || echo "$verdict")" "$rss_kib"

# The first processor of those the run may use: the generated board is timed on it
# alone, and it gives each shape its one-thread reference run.
first_cpu=$("${pinned[@]}" sed -n 's/^Cpus_allowed_list:[[:space:]]*//p' /proc/self/status)
first_cpu=${first_cpu%%[-,]*}
first_cpu=${first_cpu:-0}
one_cpu=(taskset -c "$first_cpu")
echo "timing $reps run(s) on the generated board on processor $first_cpu alone ..."
for ((r = 1; r <= reps; r++)); do
  timed one-listgen "$r" "${one_cpu[@]}" "$listgen" "$cfg"
  timed one-floor "$r" "${one_cpu[@]}" "$floor" "$fms"
  timed one-least "$r" "${one_cpu[@]}" "$floor" --tally "$cats" "$fms"
  timed one-wc "$r" "${one_cpu[@]}" wc -l "$fms"
done
t_one_listgen=$(median one-listgen "$reps")
t_one_wc=$(median one-wc "$reps")
row "board-1cpu" "$t_one_listgen" "$(median one-floor "$reps")" "$(median one-least "$reps")" \
  "$t_one_wc" - - - "-" "$(peak_kib "$work"/one-listgen.*)"

# One-thread reference of a shape: exit status, transcript and bulletin of a run
# pinned to one processor of those allowed.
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
worst_shape=""
worst_shape_ratio=-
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
  outcome "$dir" "$shape-one" "${one_cpu[@]}" "$listgen"
  check="PASS (1 thread)"
  if ! cmp -s "$work/$shape-threads.outcome" "$work/$shape-one.outcome"; then
    check=MISMATCH
    shape_verdicts=MISMATCH
  fi
  for ((r = 1; r <= reps; r++)); do
    run "$shape-listgen" "$r" "$listgen" "$dir/LISTGEN.CFG"
    run "$shape-floor" "$r" "$floor" "$dir/FMS.LST"
    run "$shape-least" "$r" "$floor" --tally "$dir/CATS.LST" "$dir/FMS.LST"
    run "$shape-wc" "$r" wc -l "$dir/FMS.LST"
    if ((r <= awk_reps)); then
      run "$shape-awk" "$r" timeout "$awk_timeout" awk -f "$bench/tally.awk" "$dir/CATS.LST" "$dir/FMS.LST"
      # awk holds a record whole: on one line of a GiB it may not finish at all.
      [[ $(field status "$work/$shape-awk.$r") == 124 ]] && rm -f "$work/$shape-awk.$r"
    fi
  done
  t_shape=$(median "$shape-listgen" "$reps")
  t_shape_wc=$(median "$shape-wc" "$reps")
  row "$shape" "$t_shape" "$(median "$shape-floor" "$reps")" "$(median "$shape-least" "$reps")" \
    "$t_shape_wc" "$(median "$shape-awk" "$awk_reps")" - - "$check" \
    "$(peak_kib "$work/$shape-listgen".*)"
  shape_ratio=$(ratio "$t_shape" "$t_shape_wc")
  if awk -v r="$shape_ratio" -v w="$worst_shape_ratio" 'BEGIN { exit !(r != "-" && (w == "-" || r + 0 > w + 0)) }'; then
    worst_shape=$shape
    worst_shape_ratio=$shape_ratio
  fi
done

# The small boards: the 10 MiB generated board and the example board, against the
# durable floor and cat of their files. listgen's time includes the fsync that makes
# the replacement safe, and so does the durable floor's. An untimed run of listgen on
# each gives the size of its bulletin, which the durable floor then writes.
small="$data/board-10485760-seed$seed"
if [[ ! -f $small/.stamp || $(cat "$small/.stamp") != "small $stamp" ]]; then
  rm -rf "$small"
  "$generate" "$small" 10485760 "$seed" >/dev/null
  echo "small $stamp" >"$small/.stamp"
fi
example="$work/example"
mkdir -p "$example/examples"
cp -r "$root/examples/board" "$example/examples/"
example_board=examples/board
"${pinned[@]}" "$listgen" "$small/LISTGEN.CFG" >/dev/null 2>&1 || true
(cd "$example" && "${pinned[@]}" "$listgen" 'examples\board\LISTGEN.CFG' >/dev/null 2>&1) || true
small_bytes=$(stat -c %s "$small/BULLETIN.TXT" 2>/dev/null || true)
example_bytes=$(stat -c %s "$example/$example_board/BULLETIN.TXT" 2>/dev/null || true)
small_reps=$((reps * 4))
echo "timing the small boards, $small_reps runs each ..."
for ((r = 1; r <= small_reps; r++)); do
  # listgen runs last, so that the bulletin left on each board is its own.
  [[ -z $small_bytes ]] || run small-durable "$r" "$durable" "$small/LISTGEN.CFG" "$small/CATS.LST" \
    "$small/FMS.LST" "$small/BULLETIN.TXT" "$small_bytes"
  run small-cat "$r" cat "$small/LISTGEN.CFG" "$small/CATS.LST" "$small/FMS.LST"
  run small-listgen "$r" "$listgen" "$small/LISTGEN.CFG"
  (
    cd "$example"
    [[ -z $example_bytes ]] || run example-durable "$r" "$durable" "$example_board/LISTGEN.CFG" \
      "$example_board/CATS.LST" "$example_board/FMS.LST" "$example_board/BULLETIN.TXT" "$example_bytes"
    run example-cat "$r" cat "$example_board/LISTGEN.CFG" "$example_board/CATS.LST" \
      "$example_board/FMS.LST"
    run example-listgen "$r" "$listgen" 'examples\board\LISTGEN.CFG'
  )
done
t_small=$(median small-listgen "$small_reps")
t_small_durable=$(median small-durable "$small_reps")
t_example=$(median example-listgen "$small_reps")
t_example_durable=$(median example-durable "$small_reps")
row "board-10MiB" "$t_small" - - - - "$(median small-cat "$small_reps")" "$t_small_durable" "-" \
  "$(peak_kib "$work"/small-listgen.*)"
row "example" "$t_example" - - - - "$(median example-cat "$small_reps")" "$t_example_durable" "-" \
  "$(peak_kib "$work"/example-listgen.*)"
all_rss_kib=$(peak_kib "$work"/*listgen.* "$work/check.rss")

lines=$(wc -l <"$fms")
cpu=$(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo 2>/dev/null | head -n 1 || true)
usable=$("${pinned[@]}" nproc)
has_avx2=no
grep -qw avx2 /proc/cpuinfo 2>/dev/null && has_avx2=yes

echo
echo "listgen benchmark"
echo "  host      $(uname -srm), ${cpu:-unknown CPU}"
echo "  CPUs      $(nproc --all) in the machine, $usable usable by this run${cpus:+ (taskset -c $cpus)};"
echo "            board-1cpu on processor $first_cpu alone (AVX2: $has_avx2)"
echo "  load      $(cut -d' ' -f1-3 /proc/loadavg) (1, 5, 15 min) at the end"
echo "  listing   $fms"
echo "            $size bytes asked, $(stat -c %s "$fms") written, $lines lines, seed $seed"
echo "  listgen   $listgen (build type: $build_type)"
case $build_type in
  Release | RelWithDebInfo | unknown) ;;
  *) echo "            warning: not an optimised build, its times mean little" ;;
esac
if [[ $vector == - ]]; then
  echo "  vector    - (listgen --version names no vector code)"
else
  echo "  vector    $vector (from listgen --version)"
fi
[[ -z ${LISTGEN_ISA+set} ]] || echo "            forced: every listgen run had LISTGEN_ISA=$LISTGEN_ISA"
echo "  awk       $awk_path ($awk_version), LC_ALL=C"
echo "  runs      $reps of each (awk $awk_reps on the shapes, $small_reps on the small boards),"
echo "            interleaved, medians in seconds, warm page cache"
echo
# shellcheck disable=SC2059
printf "$line_format" board isa listgen floor least "wc -l" awk cat durable /floor /least \
  "/wc -l" /awk /cat /durable "RSS KiB" check
cat "$table"
echo
awk -v l="$t_listgen" -v a="$t_awk" -v k="$rss_kib" 'BEGIN {
  printf "  generated board: awk / listgen %.2f, peak RSS %.2f MiB\n", (l > 0 ? a / l : 0), k / 1024
}'

# --- the targets -----------------------------------------------------------------------
# within VALUE BOUND OP: "met" when VALUE OP BOUND holds (OP is <= or <), "not met" when
# it does not, "not measured" when VALUE is "-"
within() {
  awk -v v="$1" -v bound="$2" -v op="$3" 'BEGIN {
    if (v == "-") print "not measured"
    else print ((op == "<" ? v + 0 < bound + 0 : v + 0 <= bound + 0) ? "met" : "not met")
  }'
}
# target WHAT VALUE BOUND VERDICT: one line of the targets
target() { printf '  %-64s %6s  %-16s %s\n' "$1" "$2" "$3" "$4"; }
# The worse of two ratios, "-" when either is missing.
worse() { awk -v a="$1" -v b="$2" 'BEGIN { if (a == "-" || b == "-") print "-"; else print (a + 0 > b + 0 ? a : b) }'; }

echo
if ((size == 1073741824)); then
  echo "targets (ratios of the medians above):"
else
  echo "targets (ratios of the medians above; they are set for a 1 GiB board, this one has $size bytes):"
fi
r=$(ratio "$t_listgen" "$t_floor")
target "generated board, $usable processors: listgen / floor" "$r" "at most 1.5" "$(within "$r" 1.5 "<=")"
r=$(ratio "$t_one_listgen" "$t_one_wc")
if [[ $has_avx2 == yes ]]; then
  target "generated board, one processor: listgen / wc -l" "$r" "at most 1.5" "$(within "$r" 1.5 "<=")"
else
  target "generated board, one processor: listgen / wc -l" "$r" "at most 1.5" "not applicable (no AVX2)"
fi
target "every shape, $usable processors: listgen / wc -l${worst_shape:+ (worst: $worst_shape)}" \
  "$worst_shape_ratio" "at most 1.0" "$(within "$worst_shape_ratio" 1.0 "<=")"
r_small=$(ratio "$t_small" "$t_small_durable")
r_example=$(ratio "$t_example" "$t_example_durable")
r=$(worse "$r_small" "$r_example")
target "10 MiB and example boards: listgen / durable ($r_small, $r_example)" "$r" "at most 1.2" \
  "$(within "$r" 1.2 "<=")"
mib=$(awk -v k="$all_rss_kib" 'BEGIN { printf "%.1f", k / 1024 }')
target "peak memory of listgen on every board, MiB" "$mib" "under 16" "$(within "$mib" 16 "<")"
exact=PASS
[[ $verdict == PASS && $shape_verdicts == PASS ]] || exact=MISMATCH
target "exactness, vector code $vector: the checks below" "$exact" "every one PASS" \
  "$([[ $exact == PASS ]] && echo met || echo "not met")"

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
