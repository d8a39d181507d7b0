#!/bin/bash
# Instructions a render of each multi-frame FxPlug filter through vphost's
# FxPlug host and of its export called over the same tiles directly:
# callgrind's instruction count (one thread) of each benchmark run for 1 and
# for 3 renders, the difference over 2 renders. A busy machine does not blur
# these counts as it blurs times. The last column leaves out what vphost
# itself does a render (BM_hostFrameWork): the framework's and the kit's share.
#   bench/fx_multiframe_instructions.sh [BUILD_DIR]
set -eu
build=${1:-build}
bench=$build/bench/bench_fx_multiframe
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
count() {  # count NAME RENDERS -> instructions
  VP_BENCH_RENDERS=$2 OMP_NUM_THREADS=1 valgrind --tool=callgrind --callgrind-out-file="$out/cg" \
    "$bench" --benchmark_filter="^$1/" >/dev/null 2>&1
  awk '/^totals:/ {print $2}' "$out/cg"
}
perRender() { echo $(( ($(count "$1" 3) - $(count "$1" 1)) / 2 )); }
hostWork=$(perRender BM_hostFrameWork)
echo "vphost's own work a render: $hostWork instructions"
printf '%-12s %16s %16s %9s %14s\n' filter host direct overhead "less vphost's"
for pair in ${PAIRS:-CleanerRGB:cleanerRGB CleanerRGB5:cleanerRGB5 CleanerYUV:cleanerYUV TempFilt:tempFilt}; do
  host=$(perRender "BM_fx${pair%%:*}ThroughHost")
  direct=$(perRender "BM_${pair##*:}ExportOverTiles")
  printf '%-12s %16d %16d %8.2f%% %13.2f%%\n' "${pair%%:*}" "$host" "$direct" \
    "$(echo "100 * ($host - $direct) / $direct" | bc -l)" "$(echo "100 * ($host - $direct - $hostWork) / $direct" | bc -l)"
done
