#!/usr/bin/env bash
# Builds the fuzz targets with clang and runs each of them for SECONDS.
#
#   fuzz/run.sh SECONDS
#
# Every target first replays its saved regressions (fuzz/regressions/NAME/),
# then fuzzes from its seeds (fuzz/corpus/NAME/) and the corpus it grew on
# earlier runs. Targets run side by side, at most LISTGEN_FUZZ_JOBS at once
# (default: the processor count, 8 at most).
#
#   LISTGEN_FUZZ_BUILD_DIR  build folder; grown corpora, crash inputs and logs go
#                           below it. Give one (build-fuzz in the checkout, say) to
#                           keep the build and the grown corpora from run to run;
#                           by default each run builds in a fresh temporary folder,
#                           which it leaves behind for its logs and crash inputs
#   LISTGEN_FUZZ_JOBS       targets run at the same time
#
# Exit status: 0 when no target found anything, 1 when one did (or the build
# failed), 77 when clang or its fuzzer runtime is missing (nothing was run).

set -u

readonly kSkipped=77

seconds=${1:-}
if [[ ! $seconds =~ ^[0-9]+$ || $seconds -lt 1 ]]; then
  echo "usage: $0 SECONDS" >&2
  exit 2
fi

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(dirname "$here")
build=${LISTGEN_FUZZ_BUILD_DIR:-$(mktemp -d "${TMPDIR:-/tmp}/listgen-fuzz.XXXXXX")}
processors=$(nproc 2>/dev/null || echo 2)
jobs=${LISTGEN_FUZZ_JOBS:-$((processors < 8 ? processors : 8))}

# The longest input each target is given, in bytes.
max_len_of() {
  case $1 in
    configuration | category_list | listing_scan) echo 16384 ;;
    console) echo 4096 ;;
    text_helpers) echo 1024 ;;
    *) echo 512 ;;
  esac
}

toolchain_usable() {
  command -v clang++ >/dev/null && command -v cmake >/dev/null || return 1
  local probe=$build/probe
  mkdir -p "$probe"
  printf '%s\n' '#include <cstddef>' '#include <cstdint>' \
    'extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t*, std::size_t) { return 0; }' \
    >"$probe/probe.cc"
  clang++ -fsanitize=fuzzer,address,undefined "$probe/probe.cc" -o "$probe/probe" \
    >"$probe/probe.log" 2>&1
}

build_targets() {
  cmake -S "$root" -B "$build" -DCMAKE_CXX_COMPILER=clang++ -DLISTGEN_FUZZ=ON \
    -DLISTGEN_TESTS=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo >"$build/configure.log" 2>&1 &&
    cmake --build "$build" --target listgen_fuzzers -j "$jobs" >"$build/build.log" 2>&1
}

# Runs one target and leaves "STATUS SECONDS RUNS" in logs/NAME.result.
run_target() {
  local name=$1
  local exe=$build/fuzz/fuzz_$name
  local log=$build/logs/$name.log
  local artifacts=$build/artifacts/$name/
  local options=(-rss_limit_mb=2048 -timeout=10 "-max_len=$(max_len_of "$name")"
    "-artifact_prefix=$artifacts")
  mkdir -p "$build/corpus/$name" "$artifacts"
  : >"$log"
  local start=$SECONDS status=0
  local regressions=("$here/regressions/$name"/*)
  if [[ -e ${regressions[0]} ]]; then
    "$exe" "${options[@]}" "${regressions[@]}" >>"$log" 2>&1 || status=$?
  fi
  local corpora=("$build/corpus/$name")
  [[ -d $here/corpus/$name ]] && corpora+=("$here/corpus/$name")
  if ((status == 0)); then
    "$exe" "${options[@]}" "-max_total_time=$seconds" -print_final_stats=1 "${corpora[@]}" \
      >>"$log" 2>&1 || status=$?
  fi
  local runs
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
  echo "$status $((SECONDS - start)) ${runs:-0}" >"$build/logs/$name.result"
}

report_target() {
  local name=$1 status elapsed runs
  read -r status elapsed runs <"$build/logs/$name.result"
  if ((status == 0)); then
    printf '%-14s ran %4ss, %10s inputs, nothing found\n' "$name" "$elapsed" "$runs"
    return 0
  fi
  printf '%-14s ran %4ss, FOUND A FAULT (exit %s), log %s\n' "$name" "$elapsed" "$status" \
    "$build/logs/$name.log"
  grep -m 3 -E 'property violated|raised unexpected|ERROR: |SUMMARY: |runtime error' \
    "$build/logs/$name.log" | sed 's/^/    /'
  grep -h -o "Test unit written to .*" "$build/logs/$name.log" | sed 's/^/    /'
  return 1
}

mkdir -p "$build/logs"
if ! toolchain_usable; then
  echo "fuzz: clang++ with the libFuzzer runtime (or cmake) is not available; skipped"
  exit "$kSkipped"
fi
if ! build_targets; then
  echo "fuzz: the build failed; see $build/configure.log and $build/build.log" >&2
  tail -n 20 "$build/build.log" >&2
  exit 1
fi

targets=()
for source in "$here"/fuzz_*.cc; do
  name=$(basename "$source" .cc)
  targets+=("${name#fuzz_}")
done

echo "fuzz: ${#targets[@]} targets, ${seconds}s each, $jobs at a time, in $build"
for name in "${targets[@]}"; do
  while (($(jobs -rp | wc -l) >= jobs)); do wait -n; done
  run_target "$name" &
done
wait

failed=0
for name in "${targets[@]}"; do
  report_target "$name" || failed=1
done
exit "$failed"
