#!/usr/bin/env bash
# tools/bench-compare.sh [-r rounds] [-c core] [-f filter] <tt_bench> <tt_bench> ...
#
# Runs two or more builds of the engine benchmark in turn on one pinned core,
# round after round, and prints each case's median xRealtime and its ratio to
# the first build's. Alternating builds in one run keeps a busy or warming
# machine from favouring one of them.
set -euo pipefail

rounds=5 core=1 filter='processorBlocks/rate:48000/block:(64|512)/moving:0/stages:(0|1)'
while getopts "r:c:f:" option; do
    case "$option" in
        r) rounds="$OPTARG" ;;
        c) core="$OPTARG" ;;
        f) filter="$OPTARG" ;;
        *) exit 2 ;;
    esac
done
shift $((OPTIND - 1))
(($# >= 2)) || { echo "usage: $0 [-r rounds] [-c core] [-f filter] <tt_bench> <tt_bench> ..." >&2; exit 2; }

results="$(mktemp)"
trap 'rm -f "$results"' EXIT
for ((round = 1; round <= rounds; ++round)); do
    build=0
    for bench in "$@"; do
        taskset -c "$core" "$bench" --benchmark_filter="$filter" --benchmark_min_time=0.5 \
                --benchmark_format=csv 2>/dev/null | grep '^"processorBlocks' | sed "s/^/$build,/" >> "$results"
        build=$((build + 1))
    done
done

python3 - "$results" "$@" <<'EOF'
import collections, csv, statistics, sys

results, builds = sys.argv[1], sys.argv[2:]
runs = collections.defaultdict(list)
for row in csv.reader(open(results)):
    runs[(row[1], int(row[0]))].append(float(row[-1]))  # xRealtime is the last column

print("medians of xRealtime; in brackets the ratio to the first build")
for index, build in enumerate(builds):
    print(f"  [{index}] {build}")
for case in sorted({case for case, _ in runs}):
    first = statistics.median(runs[(case, 0)])
    cells = []
    for index in range(len(builds)):
        median = statistics.median(runs[(case, index)])
        cells.append(f"{median:7.1f}x ({median / first:4.2f})")
    print(f"{case.replace('processorBlocks/', ''):42s}" + "  ".join(cells))
EOF
