#!/usr/bin/env bash
# Runs the benchmarks that exist at several dispatch levels (or as the product module and its
# reference-level variant) and prints, per benchmark, the median items per second of each
# variant and its ratio to the scalar reference measured in the same run.
#   bash scripts/bench-ratios.sh [FILTER] [REPETITIONS]
# FILTER is a benchmark regular expression (default: every benchmark with variants),
# REPETITIONS the number of runs whose median is taken (default 3).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
filter="${1:-/(reference|sse2|avx2|fma|avx512|product)$}"
repetitions="${2:-3}"
jobs="${NORVIK_JOBS:-$(nproc)}"

bash scripts/setup.sh
cmake -S . -B build/linux -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build/linux -j "$jobs" --target norvik_bench >/dev/null

# The JSON report, one field per line: every benchmark object holds its "name", "run_type"
# ("iteration" or "aggregate"), for aggregates "aggregate_name", and "items_per_second".
# The repetitions of all selected benchmarks run in random order, so that a change of load on
# a shared machine spreads over the variants instead of favouring the ones that run first;
# short repetitions (a twentieth of a second each) make that spread finer. On a machine with
# more than one processor the run stays on the last one: on shared virtual machines the
# processors differ in how much their neighbours take from them, and a run moving between
# them moved its medians by a fifth.
pin=()
if command -v taskset >/dev/null && [ "$(nproc)" -gt 1 ]; then
  pin=(taskset -c "$(($(nproc) - 1))")
fi
"${pin[@]}" build/linux/bench/norvik_bench --benchmark_filter="$filter" --benchmark_repetitions="$repetitions" \
  --benchmark_min_time=0.05 --benchmark_enable_random_interleaving=true --benchmark_format=json 2>/dev/null |
awk -v repetitions="$repetitions" '
  function value(line) { sub(/^[^:]*: */, "", line); gsub(/[",]/, "", line); return line }
  /"name":/ { name = value($0); kind = ""; aggregate = "" }
  /"run_type":/ { kind = value($0) }
  /"aggregate_name":/ { aggregate = value($0) }
  /"items_per_second":/ {
    wanted = repetitions > 1 ? (kind == "aggregate" && aggregate == "median") : (kind == "iteration")
    if (!wanted) next
    sub(/_median$/, "", name)
    variant = name; sub(/.*\//, "", variant)
    base = name; sub(/\/[^\/]*$/, "", base)
    if (!(base in seen)) { order[++count] = base; seen[base] = 1 }
    rate[base, variant] = value($0) + 0
    if (!(variant in known)) { variants[++kinds] = variant; known[variant] = 1 }
  }
  function human(x) {
    if (x >= 1e6) return sprintf("%.3g M/s", x / 1e6)
    if (x >= 1e3) return sprintf("%.3g k/s", x / 1e3)
    return sprintf("%.3g /s", x)
  }
  END {
    for (i = 1; i <= count; ++i) {
      base = order[i]
      reference = rate[base, "reference"]
      line = sprintf("%-36s", base)
      for (k = 1; k <= kinds; ++k) {
        v = variants[k]
        if ((base, v) in rate) {
          cell = v " " human(rate[base, v])
          if (v != "reference" && reference > 0) cell = cell sprintf(" (%.2fx)", rate[base, v] / reference)
          line = line sprintf("  %-28s", cell)
        }
      }
      print line
    }
  }'
echo "(medians of $repetitions runs, items per second; ratios against the reference measured in the same run; nproc $(nproc)${pin:+, on processor ${pin[2]}})"
