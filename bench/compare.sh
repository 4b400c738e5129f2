#!/usr/bin/env bash
# Runs the speed benchmarks of two worktrees side by side, "before" and "after": builds them optimised, then runs
# each benchmark three times, the two trees interleaved, pinned to the same CPUs, on a loopback Firebird server of
# their own; prints the median of each figure with the load average seen at each run.
#   usage: bench/compare.sh BEFORE_TREE AFTER_TREE [CPUS] [RESULTS_FOLDER]
# The benchmark sources of AFTER_TREE are copied into BEFORE_TREE first, so both measure the same cases.
set -euo pipefail

before=$(realpath "$1")
after=$(realpath "$2")
cpus=${3:-2-5}
results=${4:-$(mktemp -d /tmp/kelvaro-compare-XXXXXX)}
mkdir -p "$results"
targets=(GraphRenderBench PeriodLoadBench UserLogBrowseBench)
declare -A filters=(
  [GraphRenderBench]='BM_MonthWithGaps/zoom:0|BM_MonthRedrawn|BM_PanSteps'
  [PeriodLoadBench]='BM_PeriodLoad|BM_GraphRepaintAfterMonth/zoom:0'
  [UserLogBrowseBench]='BM_LoadAllAndShow|BM_SortByHeading'
)

cp "$after"/bench/{GraphRenderBench,PeriodLoadBench,UserLogBrowseBench}.cpp "$before/bench/"
for tree in "$before" "$after"; do
  if [ ! -f "$tree/build-bench/build.ninja" ]; then
    cmake -S "$tree" -B "$tree/build-bench" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKELVARO_TESTS=OFF >/dev/null
  fi
  nice cmake --build "$tree/build-bench" -j 3 --target "${targets[@]}"
done

export QT_QPA_PLATFORM=offscreen
source "$after/scripts/firebird-server.sh"
kelvaro_start_firebird_server
trap kelvaro_stop_firebird_server EXIT

for run in 1 2 3; do
  for side in before after; do
    tree=$before
    [ "$side" = after ] && tree=$after
    for target in "${targets[@]}"; do
      out="$results/$side-$target-$run.json"
      echo "run $run, $side, $target: load $(cut -d' ' -f1-3 /proc/loadavg)" | tee -a "$results/load.txt"
      taskset -c "$cpus" "$tree/build-bench/bench/$target" --benchmark_filter="${filters[$target]}" \
        --benchmark_out="$out" --benchmark_out_format=json >/dev/null 2>>"$results/stderr.txt" ||
        echo "  $target failed: see $results/stderr.txt" | tee -a "$results/load.txt"
    done
  done
done

python3 - "$results" <<'PY'
import glob, json, os, statistics, sys
folder = sys.argv[1]
figures = {}
for path in sorted(glob.glob(os.path.join(folder, '*.json'))):
    side = os.path.basename(path).split('-')[0]
    for bench in json.load(open(path))['benchmarks']:
        keys = {'time_ms': bench['real_time'] * {'ns': 1e-6, 'us': 1e-3, 'ms': 1, 's': 1e3}[bench['time_unit']]}
        keys.update({k: v for k, v in bench.items() if isinstance(v, (int, float)) and k not in
                     ('real_time', 'cpu_time', 'iterations', 'repetitions', 'repetition_index', 'threads',
                      'family_index', 'per_family_instance_index')})
        for key, value in keys.items():
            figures.setdefault((bench['name'], key), {}).setdefault(side, []).append(value)
print(f"{'benchmark':58} {'figure':18} {'before':>12} {'after':>12}")
for (name, key), sides in sorted(figures.items()):
    cell = lambda side: f"{statistics.median(sides[side]):12.2f}" if side in sides else f"{'-':>12}"
    print(f"{name:58} {key:18} {cell('before')} {cell('after')}")
PY
echo "results and load averages: $results"
