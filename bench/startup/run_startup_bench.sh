#!/usr/bin/env bash
# Start-up to the first drawn frame: kinlo-host showing DirectoryPage against a bare Qt Quick window
# with one text, both whole processes under Xvfb, run alternately. Prints the medians of the time to
# the first frame and of the CPU used up to it, their ratios and the peak memory overhead, then the
# same medians phase by phase (each program marks where its phases end; the bare window has the
# phases a Qt Quick program cannot do without, kinlo-host the module's own besides). On a busy
# machine the CPU figures are the ones to trust: wall time grows with everyone else's load.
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
bare_frame_cpu="$(median at_frame_cpu "${bare_results[@]}")"
host_frame_cpu="$(median at_frame_cpu "${host_results[@]}")"
bare_frame_kb="$(median at_frame_rss "${bare_results[@]}")"
host_frame_kb="$(median at_frame_rss "${host_results[@]}")"

awk -v runs="$runs" -v bms="$bare_ms" -v hms="$host_ms" -v bkb="$bare_kb" -v hkb="$host_kb" \
  -v bcpu="$bare_cpu" -v hcpu="$host_cpu" -v bfcpu="$bare_frame_cpu" -v hfcpu="$host_frame_cpu" \
  -v bfkb="$bare_frame_kb" -v hfkb="$host_frame_kb" 'BEGIN {
  printf "start-up to first frame, median of %d runs each (alternating):\n", runs
  printf "  bare Qt Quick window:        %8.1f ms   CPU %7.1f ms   peak RSS %7.1f MB\n", bms, bcpu, bkb / 1024
  printf "  kinlo-host (DirectoryPage):  %8.1f ms   CPU %7.1f ms   peak RSS %7.1f MB\n", hms, hcpu, hkb / 1024
  printf "  ratio kinlo-host / bare:     %8.2f          CPU %7.2f\n", hms / bms, hcpu / bcpu
  printf "  memory overhead:             %8.1f MB\n", (hkb - bkb) / 1024
  printf "at the first frame itself (the process'"'"'s exit left out):\n"
  printf "  CPU bare %.1f ms, kinlo-host %.1f ms: ratio %.2f; peak RSS bare %.1f MB, kinlo-host %.1f MB: overhead %.1f MB\n",
    bfcpu, hfcpu, hfcpu / bfcpu, bfkb / 1024, hfkb / 1024, (hfkb - bfkb) / 1024
}'

# The phases in the order of kinlo-host's first run; each a median over the runs that had it.
phases="$(printf '%s\n' "${host_results[0]}" | tr ' ' '\n' | sed -n 's/^wall\.\([^=]*\)=.*/\1/p')"
printf 'phases to the first frame, medians (wall ms; CPU ms of the whole process; growth of peak RSS, MB);\n'
printf '%s\n' '  "-" where the bare window has no such phase; "+" is kinlo-host less the bare window:'
printf '  %-27s %7s %7s   %7s %7s %7s   %6s %6s %6s\n' phase "bare" "host" "bare" "host" "+" "bare" "host" "+"
printf '  %-27s %15s   %23s   %20s\n' "" "wall" "CPU" "peak RSS"
for phase in $phases; do
  bw=""
  bc=""
  bk=""
  if printf '%s\n' "${bare_results[@]}" | grep -q " wall\.$phase="; then
    bw="$(median "wall\.$phase" "${bare_results[@]}")"
    bc="$(median "cpu\.$phase" "${bare_results[@]}")"
    bk="$(median "rss\.$phase" "${bare_results[@]}")"
  fi
  awk -v p="$phase" -v bw="$bw" -v bc="$bc" -v bk="$bk" -v hw="$(median "wall\.$phase" "${host_results[@]}")" \
    -v hc="$(median "cpu\.$phase" "${host_results[@]}")" -v hk="$(median "rss\.$phase" "${host_results[@]}")" '
    function shown(v, scale) { return v == "" ? "-" : sprintf("%.1f", v / scale) }
    BEGIN {
      printf "  %-27s %7s %7.1f   %7s %7.1f %7.1f   %6s %6.1f %6.1f\n", p, shown(bw, 1), hw, shown(bc, 1), hc,
        hc - bc, shown(bk, 1024), hk / 1024, (hk - bk) / 1024
    }'
done
