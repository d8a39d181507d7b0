#!/usr/bin/env bash
# The main job as users run it, timed end to end and set against its two
# yardsticks: the video object alone on the same frames (bench_road, no PNG
# work) and ffmpeg's own filter on the same PNGs. Prints each figure with the
# machine's load beside it, then the ratios.
#
#   bench/road.sh [build dir]          (default: build)
#   ROAD_RUNS=3                        runs of each command; the median counts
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
runs="${ROAD_RUNS:-3}"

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

# Runs a command `runs` times; prints "wall cpu first tail span" medians in
# seconds: first, from the start to the first output file written; tail,
# from the last one to the exit; span, from the first to the last (the
# steady state, without the start and the tail).
timed() {
  local walls=() cpus=() firsts=() tails=() spans=()
  for _ in $(seq "$runs"); do
    rm -f "$work"/out/*
    local start end t lo hi
    start=$(date +%s.%N)
    /usr/bin/time -o "$work/time" -f "%e %U %S" "$@" >/dev/null 2>&1
    end=$(date +%s.%N)
    t=$(tail -1 "$work/time")
    walls+=("$(echo "$t" | awk '{print $1}')")
    cpus+=("$(echo "$t" | awk '{print $2 + $3}')")
    read -r lo hi < <(stat -c %.9Y "$work"/out/* | sort -g | awk 'NR == 1 {lo = $1} {hi = $1} END {print lo, hi}')
    firsts+=("$(awk -v a="$start" -v b="$lo" 'BEGIN {printf "%.3f", b - a}')")
    tails+=("$(awk -v a="$hi" -v b="$end" 'BEGIN {printf "%.3f", b - a}')")
    spans+=("$(awk -v a="$lo" -v b="$hi" 'BEGIN {printf "%.3f", b - a}')")
  done
  local m=()
  for a in walls cpus firsts tails spans; do
    local -n list=$a
    m+=("$(printf '%s\n' "${list[@]}" | median)")
  done
  echo "${m[*]}"
}

# The object alone: frames/s from bench_road, under the wait policy vphost
# gives the library (idle workers sleep), so that both run alike.
object() {
  OMP_WAIT_POLICY="${OMP_WAIT_POLICY:-passive}" VP_ROAD_FRAMES="$1" VP_ROAD_COUNT=20 \
    "$build/bench/bench_road" --benchmark_filter="$2" --benchmark_repetitions="$runs" \
    --benchmark_report_aggregates_only=true --benchmark_format=json 2>/dev/null |
    awk -F': ' '/"name"/ {median = ($2 ~ /_median"/)} /"frames\/s"/ && median {gsub(/,/, "", $2); print $2}'
}

rate() { awk -v n="$1" -v s="$2" 'BEGIN {printf "%.2f", n / s}'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN {printf "%.2f", a / b}'; }

report() {  # name frames wall cpu [first tail span]
  printf "  %-34s %6s frames/s  wall %6.2f s  cpu %7.2f s  (load %s)\n" "$1" "$(rate "$2" "$3")" "$3" "$4" "$(load)"
  [ $# -ge 7 ] && printf "  %-34s first file after %.3f s, exit %.3f s after the last; between them %s frames/s\n" \
    "" "$5" "$6" "$(rate $(($2 - 1)) "$7")"
  return 0
}

vphosts=("$build/bin/vphost")
[ -n "${ROAD_BEFORE:-}" ] && vphosts+=("$ROAD_BEFORE")

echo "road: $(nproc) cores, $runs runs each, medians; load $(cat /proc/loadavg)"
echo
echo "Enlarge 2x, 20 frames 720x576 -> 1440x1152"
obj=$(object "$work/pal/in_%03d.png" BM_roadRez2x)
printf "  %-34s %6.2f frames/s  (load %s)\n" "2x object alone (no PNG)" "$obj" "$(load)"
read -r fw fc _ < <(timed ffmpeg -loglevel error -y -i "$work/pal/in_%03d.png" \
  -vf scale=1440:1152:flags=lanczos "$work/out/f_%03d.png")
report "ffmpeg scale lanczos" 20 "$fw" "$fc"
for v in "${vphosts[@]}"; do
  read -r w c f t sp < <(timed "$v" -y -i "$work/pal/in_%03d.png" -vf ae-enlarge=zoom_in=2 "$work/out/o_%03d.png")
  report "vphost ($v)" 20 "$w" "$c" "$f" "$t" "$sp"
  if [ "${ROAD_SPIN:-1}" != 0 ]; then
    read -r sw sc _ < <(OMP_WAIT_POLICY=active timed "$v" -y -i "$work/pal/in_%03d.png" \
      -vf ae-enlarge=zoom_in=2 "$work/out/o_%03d.png")
    report "  with spinning workers" 20 "$sw" "$sc"
  fi
  echo "  ratios: vphost/object $(ratio "$(rate 20 "$w")" "$obj")," \
    "vphost/ffmpeg $(ratio "$(rate 20 "$w")" "$(rate 20 "$fw")")"
done

echo
echo "Deinterlace, 20 frames 704x400 tff -> 40 frames (-r 50)"
obj=$(object "$work/woven/in_%03d.png" BM_roadDeinterlace)
printf "  %-34s %6.2f frames/s  (load %s)\n" "deinterlacing object alone (no PNG)" "$obj" "$(load)"
read -r fw fc _ < <(timed ffmpeg -loglevel error -y -framerate 25 -i "$work/woven/in_%03d.png" \
  -vf bwdif=mode=send_field:parity=tff "$work/out/f_%03d.png")
report "ffmpeg bwdif" 40 "$fw" "$fc"
for v in "${vphosts[@]}"; do
  args=(-y -framerate 25 -field_order tt -r 50 -i "$work/woven/in_%03d.png"
        -vf ae-deinterlace=field_order=0 "$work/out/o_%03d.png")
  read -r w c f t sp < <(timed "$v" "${args[@]}")
  report "vphost ($v)" 40 "$w" "$c" "$f" "$t" "$sp"
  if [ "${ROAD_SPIN:-1}" != 0 ]; then
    read -r sw sc _ < <(OMP_WAIT_POLICY=active timed "$v" "${args[@]}")
    report "  with spinning workers" 40 "$sw" "$sc"
  fi
  echo "  ratios: vphost/object $(ratio "$(rate 40 "$w")" "$obj")," \
    "vphost/ffmpeg $(ratio "$(rate 40 "$w")" "$(rate 40 "$fw")")"
done
