#!/usr/bin/env bash
# Runs the fuzz targets of tests/fuzz/ under libFuzzer, in the clang address and
# undefined-behaviour sanitizer build (build/asan, configured as scripts/test.sh does).
#
#   bash scripts/fuzz.sh TARGET|all SECONDS [--merge]
#       fuzz TARGET (or every target, one after the other) for SECONDS each. New inputs
#       go to build/fuzz/TARGET/new, crashes to build/fuzz/TARGET/crashes. With --merge the
#       new inputs that reach code (branches) the committed corpus does not are added to
#       tests/fuzz/corpus/TARGET.
#   bash scripts/fuzz.sh seeds     rewrite the seed inputs (tests/fuzz/corpus/*/seed-*)
#   bash scripts/fuzz.sh list      the targets
#
# Prints each target's executions, time and crashes; exits 1 when any target crashed.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
jobs="${NORVIK_JOBS:-$(nproc)}"
build=build/asan

mapfile -t targets < <(ls tests/fuzz/targets | sed -n 's/\.cpp$//p')

usage() {
  sed -n '5,13p' "$0" | sed 's/^# \{0,1\}//' >&2
  exit 2
}

configure() {
  bash scripts/setup.sh
  if [ -f "$build/CMakeCache.txt" ] && ! grep -qx "CMAKE_CXX_COMPILER:[A-Z]*=clang++" "$build/CMakeCache.txt"; then
    rm -rf "$build"
  fi
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_C_COMPILER=clang \
    -DCMAKE_CXX_COMPILER=clang++ -DNORVIK_SANITIZE=address \
    -DNORVIK_BUILD_BENCHMARKS=OFF -DNORVIK_BUILD_TOOLS=OFF >/dev/null
}

[ $# -ge 1 ] || usage
case "$1" in
  list)
    printf '%s\n' "${targets[@]}"
    exit 0
    ;;
  seeds)
    configure
    cmake --build "$build" -j "$jobs" --target fuzz_seeds
    "$build/tests/fuzz/fuzz_seeds" tests/fuzz/corpus
    exit 0
    ;;
esac

[ $# -ge 2 ] || usage
which=$1
seconds=$2
merge=no
if [ $# -ge 3 ]; then
  [ "$3" = --merge ] || usage
  merge=yes
fi
[[ "$seconds" =~ ^[0-9]+$ ]] || usage
if [ "$which" = all ]; then
  chosen=("${targets[@]}")
elif printf '%s\n' "${targets[@]}" | grep -qx "$which"; then
  chosen=("$which")
else
  echo "fuzz: no target $which (targets: ${targets[*]})" >&2
  exit 2
fi

configure
cmake --build "$build" -j "$jobs" --target "${chosen[@]/%/_fuzzer}"

# The run-time options of the sanitizer build's tests (cmake/ProjectOptions.cmake).
export ASAN_OPTIONS=strict_string_checks=1:detect_stack_use_after_return=1:check_initialization_order=1
export LSAN_OPTIONS=suppressions=$root/tests/sanitizers/lsan.supp:print_suppressions=0
export UBSAN_OPTIONS=print_stacktrace=1

status=0
printf '%-28s %12s %8s %8s %8s\n' target executions seconds corpus crashes
for name in "${chosen[@]}"; do
  work=build/fuzz/$name
  mkdir -p "$work/new" "$work/crashes"
  log=$work/last-run.log
  corpus=tests/fuzz/corpus/$name
  reproducers=tests/fuzz/reproducers/$name
  mkdir -p "$corpus"
  inputs=("$work/new" "$corpus")
  [ -d "$reproducers" ] && inputs+=("$reproducers")
  stamp=$work/.started
  touch "$stamp"
  start=$(date +%s)
  result=0
  "$build/tests/fuzz/${name}_fuzzer" -max_total_time="$seconds" -timeout=20 -print_final_stats=1 \
    -artifact_prefix="$work/crashes/" "${inputs[@]}" >"$log" 2>&1 || result=$?
  elapsed=$(($(date +%s) - start))
  executions=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  size=$(grep -o 'corp: [0-9]*' "$log" | tail -1 | sed 's/corp: //')
  crashes=$(find "$work/crashes" -type f -newer "$stamp" | wc -l)
  printf '%-28s %12s %8s %8s %8s\n' "$name" "${executions:-?}" "$elapsed" "${size:-?}" "$crashes"
  if [ "$result" -ne 0 ]; then
    status=1
    echo "fuzz: $name failed (exit $result); see $log and $work/crashes/" >&2
    echo "      once mended, add the input to $reproducers/ so that CI replays it" >&2
  elif [ "$merge" = yes ]; then
    # Edges alone, not hit counts, decide what is new: the corpus stays small.
    "$build/tests/fuzz/${name}_fuzzer" -merge=1 -use_counters=0 "$corpus" "$work/new" >"$work/merge.log" 2>&1
    echo "fuzz: $name: corpus now $(find "$corpus" -type f | wc -l) files" >&2
  fi
done
exit "$status"
