#!/usr/bin/env bash
# The main job as users run it, timed end to end and set against its two
# yardsticks: the video object alone on the same frames (bench_road, no PNG
# work) and ffmpeg's own filter on the same PNGs. The commands run in rounds,
# one after the other, so that each round's figures meet the same machine;
# prints the medians of the figures and of the rounds' ratios, with the load.
#
#   bench/road.sh [build dir]          (default: build)
#   ROAD_RUNS=5                        rounds; each runs every command once
#   ROAD_BEFORE=/path/to/old/bin/vphost  also time another vphost (with its plugins beside it)
#   ROAD_SPIN=0                        skip the runs with spinning workers
#
# 1. Enlarge 2x: twenty 720x576 frames (the city frames of tests/data, forth
#    and back, scaled) through `vphost -vf ae-enlarge=zoom_in=2`, against
#    the 2x object and `ffmpeg -vf scale=1440:1152:flags=lanczos`.
# 2. Deinterlace: twenty 704x400 top-field-first frames (woven from fifty
#    frames a second) at one output a field, `vphost -field_order tt -r 50
#    -vf ae-deinterlace=field_order=0`, against the deinterlacing object and
#    `ffmpeg -vf bwdif=mode=send_field`.
# For each vphost run: when the first output file was written, how long
# after the last one the process ended, and the rate in between (the
# steady state). The CPU time (user + system) of the vphost runs shows how
# much the idle workers cost: each vphost run is timed again with OMP_WAIT_POLICY=active
# (workers spinning between frames), the library's default.
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build}"
runs="${ROAD_RUNS:-5}"

if ! command -v ffmpeg >/dev/null; then
  echo "road: installing ffmpeg (Debian package)" >&2
  if [ "$(id -u)" = 0 ]; then apt-get install -y ffmpeg >/dev/null; else sudo apt-get install -y ffmpeg >/dev/null; fi
fi
cmake --build "$build" --target vphost bench_road >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/pal" "$work/woven" "$work/out"

# Frames from the repository's city clip, forth and back.
order=(30 31 32 33 34 35 36 37 38 37 36 35 34 33 32 31 30 31 32 33)
for i in "${!order[@]}"; do
  ffmpeg -loglevel error -i "tests/data/city_0${order[$i]}.png" -vf scale=720:576:flags=lanczos \
    "$(printf "$work/pal/in_%03d.png" $((i + 1)))"
done
# Forty pictures at fifty a second woven into twenty top-field-first frames.
for i in $(seq 0 39); do
  k=$(( i % 16 )); [ $k -gt 8 ] && k=$(( 16 - k ))
  cp "tests/data/city_0$((30 + k)).png" "$(printf "$work/woven/p_%03d.png" $((i + 1)))"
done
ffmpeg -loglevel error -framerate 50 -i "$work/woven/p_%03d.png" \
  -vf scale=704:400:flags=lanczos,interlace=scan=tff "$work/woven/in_%03d.png"
rm -f "$work"/woven/p_*.png

load() { cut -d' ' -f1 /proc/loadavg; }
median() { sort -g | awk '{a[NR]=$1} END {print a[int((NR + 1) / 2)]}'; }

# One timed run of a command: "wall cpu first tail span" in seconds. first,
# from the start to the first output file written; tail, from the last one
# to the exit; span, from the first to the last (the steady state, without
# the start and the tail).
timed() {
  rm -f "$work"/out/*
  local start end t lo hi
  start=$(date +%s.%N)
  /usr/bin/time -o "$work/time" -f "%e %U %S" "$@" >/dev/null 2>&1
  end=$(date +%s.%N)
  t=$(tail -1 "$work/time")
  read -r lo hi < <(stat -c %.9Y "$work"/out/* | sort -g | awk 'NR == 1 {lo = $1} {hi = $1} END {print lo, hi}')
  # The wall time from the clock (time's own is in hundredths).
  echo "$t" | awk -v s="$start" -v e="$end" -v lo="$lo" -v hi="$hi" \
    '{printf "%.3f %.3f %.3f %.3f %.3f\n", e - s, $2 + $3, lo - s, e - hi, hi - lo}'
}

# The object alone: frames/s from bench_road (the median of three warm
# runs), under the wait policy vphost gives the library (idle workers
# sleep), so that both run alike.
object() {
  OMP_WAIT_POLICY="${OMP_WAIT_POLICY:-passive}" VP_ROAD_FRAMES="$1" VP_ROAD_COUNT=20 \
    "$build/bench/bench_road" --benchmark_filter="$2" --benchmark_repetitions=3 \
    --benchmark_report_aggregates_only=true --benchmark_format=json 2>/dev/null |
    awk -F': ' '/"name"/ {median = ($2 ~ /_median"/)} /"frames\/s"/ && median {gsub(/,/, "", $2); print $2}'
}

rate() { awk -v n="$1" -v s="$2" 'BEGIN {printf "%.2f", n / s}'; }
col() { awk -v k="$1" '{print $k}'; }

# Rounds of: the object, ffmpeg, each vphost (and each again with spinning
# workers). The machine's speed drifts by more than the differences looked
# for, so each round's figures are set against each other, and the medians
# of the rounds' ratios are reported with the medians of the figures.
#   compare NAME FRAMES OBJECT-FILTER OBJECT-FRAMES -- FFMPEG-ARGS -- VPHOST-ARGS
compare() {
  local name=$1 n=$2 filter=$3 frames=$4
  shift 5
  local ff=() vp=()
  while [ "$1" != -- ]; do ff+=("$1"); shift; done
  shift
  vp=("$@")
  local rounds="$work/rounds"
  : >"$rounds"
  for r in $(seq "$runs"); do
    local line
    line="$(object "$frames" "$filter") $(timed ffmpeg -loglevel error -y "${ff[@]}" | col 1)"
    for v in "${vphosts[@]}"; do
      line+=" $(timed "$v" -y "${vp[@]}")"
      [ "${ROAD_SPIN:-1}" != 0 ] && line+=" $(OMP_WAIT_POLICY=active timed "$v" -y "${vp[@]}" | cut -d' ' -f1,2)"
    done
    echo "$line" >>"$rounds"
  done
  m() { col "$1" <"$rounds" | median; }
  local obj fw
  obj=$(m 1)
  fw=$(m 2)
  echo "$name, $runs rounds, medians (load $(load))"
  printf "  %-36s %7.2f frames/s\n" "object alone (no PNG)" "$obj"
  printf "  %-36s %7.2f frames/s  wall %5.3f s\n" "ffmpeg" "$(rate "$n" "$fw")" "$fw"
  local k=3
  for v in "${vphosts[@]}"; do
    local w c f t sp
    w=$(m $k); c=$(m $((k + 1))); f=$(m $((k + 2))); t=$(m $((k + 3))); sp=$(m $((k + 4)))
    printf "  %-36s %7.2f frames/s  wall %5.3f s  cpu %6.2f s\n" "vphost ($v)" "$(rate "$n" "$w")" "$w" "$c"
    printf "  %-36s first file after %.3f s, exit %.3f s after the last; between them %s frames/s\n" \
      "" "$f" "$t" "$(rate $((n - 1)) "$sp")"
    local vo vf
    vo=$(awk -v n="$n" -v k="$k" '{print n / $k / $1}' "$rounds" | median)
    vf=$(awk -v k="$k" '{print $2 / $k}' "$rounds" | median)
    k=$((k + 5))
    if [ "${ROAD_SPIN:-1}" != 0 ]; then
      printf "  %-36s %7.2f frames/s  wall %5.3f s  cpu %6.2f s\n" "  with spinning workers" \
        "$(rate "$n" "$(m $k)")" "$(m $k)" "$(m $((k + 1)))"
      k=$((k + 2))
    fi
    echo "  ratios: vphost/object $(printf %.2f "$vo"), vphost/ffmpeg $(printf %.2f "$vf")" \
      "(each the median of the rounds' own ratios)"
  done
}

vphosts=("$build/bin/vphost")
[ -n "${ROAD_BEFORE:-}" ] && vphosts+=("$ROAD_BEFORE")

echo "road: $(nproc) cores, load $(cat /proc/loadavg)"
echo
compare "Enlarge 2x, 20 frames 720x576 -> 1440x1152" 20 BM_roadRez2x "$work/pal/in_%03d.png" \
  -- -i "$work/pal/in_%03d.png" -vf scale=1440:1152:flags=lanczos "$work/out/f_%03d.png" \
  -- -i "$work/pal/in_%03d.png" -vf ae-enlarge=zoom_in=2 "$work/out/o_%03d.png"
echo
compare "Deinterlace, 20 frames 704x400 tff -> 40 frames (-r 50)" 40 BM_roadDeinterlace "$work/woven/in_%03d.png" \
  -- -framerate 25 -i "$work/woven/in_%03d.png" -vf bwdif=mode=send_field:parity=tff "$work/out/f_%03d.png" \
  -- -framerate 25 -field_order tt -r 50 -i "$work/woven/in_%03d.png" -vf ae-deinterlace=field_order=0 "$work/out/o_%03d.png"
