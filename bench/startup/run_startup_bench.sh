#!/usr/bin/env bash
# Start-up to the first drawn frame: kinlo-host showing DirectoryPage against a bare Qt Quick window
# with one text, both whole processes under Xvfb, run alternately. Prints the medians of the time to
# the first frame and of the CPU used up to it, their ratios and the peak memory overhead. On a busy
# machine the CPU ratio is the one to trust: wall time grows with everyone else's load.
#   bench/startup/run_startup_bench.sh [BUILD_DIR] [RUNS]
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
source "$here/../bench_script.sh"
root="$bench_root"
build="$(bench_build "${1:-}")"
runs="${2:-9}"

bench_need_display "$build" "$runs"

launcher="$build/bench/startup/kinlo_startup_launcher"
bare="$build/bench/startup/kinlo_bare_quick_window"
host="$build/host/kinlo-host"
bench_require run_startup_bench "$build" "$launcher" "$bare" "$host"

export QSG_RHI_BACKEND=opengl QT_QUICK_CONTROLS_STYLE=Basic
export KINLO_FONT_DIR="${KINLO_FONT_DIR:-$root/build/fonts}"
first_frame_of="${KINLO_BENCH_FIRST_FRAME_OF:-text:Test your moves}"
cache="$(mktemp -d)"
export XDG_RUNTIME_DIR="$cache/runtime"
mkdir -m 0700 "$XDG_RUNTIME_DIR"
trap 'rm -rf "$cache"' EXIT

run_bare() { "$launcher" "$bare"; }
run_host() {
  "$launcher" "$host" --config "$here/directory_config.json" --cache-dir "$cache/media" --font-dir "$KINLO_FONT_DIR" \
    --exit-after-first-frame --first-frame-of "$first_frame_of"
}

# One discarded run each warms the file cache, then the two alternate.
run_bare >/dev/null
run_host >/dev/null
bare_results=()
host_results=()
for ((i = 0; i < runs; i++)); do
  if ((i % 2 == 0)); then
    bare_results+=("$(run_bare)")
    host_results+=("$(run_host)")
  else
    host_results+=("$(run_host)")
    bare_results+=("$(run_bare)")
  fi
done

# median FIELD RESULT...: the median of field FIELD (first_frame_ms, cpu_ms, max_rss_kb) over the results.
median() {
  local field="$1"
  shift
  printf '%s\n' "$@" | sed -n "s/.*$field=\([0-9.]*\).*/\1/p" | sort -g |
    awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

bare_ms="$(median first_frame_ms "${bare_results[@]}")"
host_ms="$(median first_frame_ms "${host_results[@]}")"
bare_cpu="$(median cpu_ms "${bare_results[@]}")"
host_cpu="$(median cpu_ms "${host_results[@]}")"
bare_kb="$(median max_rss_kb "${bare_results[@]}")"
host_kb="$(median max_rss_kb "${host_results[@]}")"

awk -v runs="$runs" -v bms="$bare_ms" -v hms="$host_ms" -v bkb="$bare_kb" -v hkb="$host_kb" \
  -v bcpu="$bare_cpu" -v hcpu="$host_cpu" 'BEGIN {
  printf "start-up to first frame, median of %d runs each (alternating):\n", runs
  printf "  bare Qt Quick window:        %8.1f ms   CPU %7.1f ms   peak RSS %7.1f MB\n", bms, bcpu, bkb / 1024
  printf "  kinlo-host (DirectoryPage):  %8.1f ms   CPU %7.1f ms   peak RSS %7.1f MB\n", hms, hcpu, hkb / 1024
  printf "  ratio kinlo-host / bare:     %8.2f          CPU %7.2f\n", hms / bms, hcpu / bcpu
  printf "  memory overhead:             %8.1f MB\n", (hkb - bkb) / 1024
}'
