#!/usr/bin/env bash
# Start-up of the plain C host over libkinlo_module.so against kinlo-host (the static module), both
# showing the dashboard from the same configuration, whole processes under Xvfb, run alternately.
# Both are timed by the same preloaded probe (the C host has no Qt of its own to report a frame with),
# which ends each process at its first frame showing the dashboard. Prints the medians of the time
# to that frame, of the CPU used up to it, of the time to main (the dynamic loader's work and every
# library's initialisers) and of the peak memory, with the ratios C host / kinlo-host; then the
# dynamic loader's own figures (LD_DEBUG=statistics) for each. On a busy machine trust the CPU ratio.
#   bench/startup/run_c_host_startup_bench.sh [BUILD_DIR] [RUNS]
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
source "$here/../bench_script.sh"
root="$bench_root"
build="$(bench_build "${1:-}")"
runs="${2:-9}"

bench_need_display "$build" "$runs"

launcher="$build/bench/startup/kinlo_startup_launcher"
probe="$build/bench/startup/libkinlo_first_frame_probe.so"
c_host="$build/tests/c_host/kinlo_c_host"
host="$build/host/kinlo-host"
bench_require run_c_host_startup_bench "$build" "$launcher" "$probe" "$c_host" "$host"

export QSG_RHI_BACKEND=opengl QT_QUICK_CONTROLS_STYLE=Basic QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-xcb}"
export KINLO_FONT_DIR="${KINLO_FONT_DIR:-$root/build/fonts}"
export KINLO_PROBE_FIRST_FRAME_OF='text:Movement\nHealth Dashboard'
work="$(mktemp -d)"
export XDG_RUNTIME_DIR="$work/runtime"
mkdir -m 0700 "$XDG_RUNTIME_DIR"
trap 'rm -rf "$work"' EXIT
# Nothing listens there: the dashboard asks the backend for nothing.
backend="http://127.0.0.1:9"
# The configuration the C host sends, for kinlo-host to send too.
printf '{"apiKey":"demo-key","userId":"demo-user","startingPage":"movement-health-dashboard","apiBaseUrl":"%s"}' \
  "$backend" >"$work/dashboard.json"

# env sets the preload for the host alone, not for the launcher.
run_c_host() {
  "$launcher" /usr/bin/env LD_PRELOAD="$probe" "$c_host" --backend "$backend" --font-dir "$KINLO_FONT_DIR" \
    --cache-dir "$work/cache_c_host"
}
run_host() {
  "$launcher" /usr/bin/env LD_PRELOAD="$probe" "$host" --config "$work/dashboard.json" --font-dir "$KINLO_FONT_DIR" \
    --cache-dir "$work/cache_host"
}
# The loader's statistics, printed before main: arguments that end each program at once will do.
loader_c_host() { LD_DEBUG=statistics "$c_host" 2>&1 >/dev/null || true; }
loader_host() { LD_DEBUG=statistics "$host" --help 2>&1 >/dev/null || true; }
# "cycles=C relocations=R relative=L" of one statistics output (its first, start-up block).
loader_figures() {
  awk '/total startup time in dynamic loader/ && !c { c = $(NF - 1) }
       /number of relocations:/ && !r && !/final/ { r = $NF }
       /number of relative relocations/ && !l { l = $NF }
       END { printf "cycles=%s relocations=%s relative=%s\n", c, r, l }'
}

run_c_host >/dev/null
run_host >/dev/null
c_results=()
h_results=()
c_loader=()
h_loader=()
for ((i = 0; i < runs; i++)); do
  if ((i % 2 == 0)); then
    c_results+=("$(run_c_host)")
    h_results+=("$(run_host)")
    c_loader+=("$(loader_c_host | loader_figures)")
    h_loader+=("$(loader_host | loader_figures)")
  else
    h_results+=("$(run_host)")
    c_results+=("$(run_c_host)")
    h_loader+=("$(loader_host | loader_figures)")
    c_loader+=("$(loader_c_host | loader_figures)")
  fi
done

median() {
  local field="$1"
  shift
  printf '%s\n' "$@" | sed -n "s/.*\b$field=\([0-9.]*\).*/\1/p" | sort -g |
    awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}
# The time-stamp counter ld.so counts in runs at the nominal clock (constant_tsc).
mhz="$(awk -F: '/^cpu MHz/ { print $2 + 0; exit }' /proc/cpuinfo)"

awk -v runs="$runs" -v mhz="$mhz" \
  -v cms="$(median first_frame_ms "${c_results[@]}")" -v hms="$(median first_frame_ms "${h_results[@]}")" \
  -v ccpu="$(median cpu_ms "${c_results[@]}")" -v hcpu="$(median cpu_ms "${h_results[@]}")" \
  -v cmain="$(median main_ms "${c_results[@]}")" -v hmain="$(median main_ms "${h_results[@]}")" \
  -v ckb="$(median max_rss_kb "${c_results[@]}")" -v hkb="$(median max_rss_kb "${h_results[@]}")" \
  -v ccyc="$(median cycles "${c_loader[@]}")" -v hcyc="$(median cycles "${h_loader[@]}")" \
  -v crel="$(median relocations "${c_loader[@]}")" -v hrel="$(median relocations "${h_loader[@]}")" \
  -v crr="$(median relative "${c_loader[@]}")" -v hrr="$(median relative "${h_loader[@]}")" 'BEGIN {
  printf "start-up to the dashboard'"'"'s first frame, median of %d runs each (alternating):\n", runs
  printf "                           first frame        CPU    to main   peak RSS\n"
  printf "  C host (shared library): %8.1f ms %8.1f ms %7.1f ms %7.1f MB\n", cms, ccpu, cmain, ckb / 1024
  printf "  kinlo-host (static):     %8.1f ms %8.1f ms %7.1f ms %7.1f MB\n", hms, hcpu, hmain, hkb / 1024
  printf "  ratio C host / kinlo-host: %6.2f   %8.2f   %8.2f   %8.2f\n", cms / hms, ccpu / hcpu, cmain / hmain, ckb / hkb
  printf "dynamic loader at start-up (LD_DEBUG=statistics, median; ms at the %.0f MHz time-stamp counter):\n", mhz
  printf "  C host (shared library): %6.2f ms  %6d symbol relocations %8d relative\n", ccyc / (mhz * 1000), crel, crr
  printf "  kinlo-host (static):     %6.2f ms  %6d symbol relocations %8d relative\n", hcyc / (mhz * 1000), hrel, hrr
}'
