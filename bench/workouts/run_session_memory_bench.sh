#!/usr/bin/env bash
# Resident memory over a whole workout session in kinlo-host: the demo backend's "Twenty Move Circuit"
# opened from the pre-made sessions, every phase and coming-up screen left with its forward arrow and
# every move with skip forward once it has played a moment. On each move the walk takes a screenshot,
# plays PLAY_FRAMES frames and takes another; between the two the host's VmRSS is read every 20 ms
# and the lowest reading is the move's figure (a single reading swings by tens of MB with the media
# pipelines' passing buffers; what a screen leaves behind raises the floor). Prints every move's
# figure and move 20 against move 2 (target: within a few MB, no controller, player or timer
# outliving its screen).
# With KINLO_BENCH_SHOTS=DIR the screenshots are kept in DIR.
#   bench/workouts/run_session_memory_bench.sh [BUILD_DIR] [PLAY_FRAMES]
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
source "$here/../bench_script.sh"
root="$bench_root"
build="$(bench_build "${1:-}")"
# Frames each move plays before skip forward (its video running, the countdown on).
play_frames="${2:-40}"

bench_need_display "$build" "$play_frames"

host="$build/host/kinlo-host"
backend="$build/tools/demo_backend/kinlo-demo-backend"
bench_require run_session_memory_bench "$build" "$host" "$backend"

export QSG_RHI_BACKEND=opengl QT_QUICK_CONTROLS_STYLE=Basic
export KINLO_FONT_DIR="${KINLO_FONT_DIR:-$root/build/fonts}"
work="$(mktemp -d)"
export XDG_RUNTIME_DIR="$work/runtime"
mkdir -m 0700 "$XDG_RUNTIME_DIR" "$work/mem"
backend_pid=""
host_pid=""
cleanup() {
  [ -n "$host_pid" ] && kill "$host_pid" 2>/dev/null || true
  [ -n "$backend_pid" ] && kill "$backend_pid" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

"$backend" --port 0 >"$work/backend.out" 2>"$work/backend.err" &
backend_pid=$!
url=""
for _ in $(seq 200); do
  url="$(sed -n 's/^listening on //p' "$work/backend.out")"
  [ -n "$url" ] && break
  sleep 0.05
done
[ -n "$url" ] || { echo "run_session_memory_bench: the demo backend did not start" >&2; cat "$work/backend.err" >&2; exit 1; }

# No workout categories: the pre-made sessions show as one grid of every template.
printf '{"apiKey": "demo-key", "userId": "demo-user", "apiBaseUrl": "%s", "startingPage": "minis"}\n' "$url" \
  >"$work/minis.json"

# The walk: four blocks of five moves, a phase screen before each block.
{
  echo "configure minis.json"
  echo "wait text:Your Sessions"
  echo "swipe up"
  echo "tap a11y:Twenty Move Circuit"
  echo "wait text:Get Started"
  echo "tap text:Get Started"
  for ((move = 1; move <= 20; move++)); do
    if (((move - 1) % 5 == 0)); then
      echo "wait text:\"PHASE $(((move - 1) / 5 + 1)) / 4\""
      echo "tap name:sessionForwardArrow"
    fi
    if ((move == 1)); then echo "wait text:GET READY"; else echo "wait text:TAKE A REST"; fi
    echo "tap name:sessionForwardArrow"
    if ((move == 20)); then echo "wait text:Last move"; else echo "wait text:\"Move $move of 20\""; fi
    printf 'screenshot mem/move-%02d-a.png\n' "$move"
    echo "sleep-frames $play_frames"
    printf 'screenshot mem/move-%02d-b.png\n' "$move"
    echo "tap a11y:Next"
  done
  echo "wait text:Complete"
  echo "sleep-frames 20"
  echo "screenshot mem/complete.png"
  echo "exit"
} >"$work/session.walk"

cd "$work"
"$host" --backend "$url" --script session.walk --cache-dir "$work/cache" --font-dir "$KINLO_FONT_DIR" \
  >"$work/host.out" 2>"$work/host.err" &
host_pid=$!

rss_kb() { sed -n 's/^VmRSS:[[:space:]]*\([0-9]*\) kB/\1/p' "/proc/$1/status" 2>/dev/null; }

declare -A rss
next=1
while kill -0 "$host_pid" 2>/dev/null; do
  start="$(printf 'mem/move-%02d-a.png' "$next")"
  end="$(printf 'mem/move-%02d-b.png' "$next")"
  if [ -e "$start" ]; then
    reading="$(rss_kb "$host_pid")"
    if [ -n "$reading" ] && { [ -z "${rss[$next]:-}" ] || ((reading < rss[$next])); }; then rss[$next]="$reading"; fi
    if [ -e "$end" ]; then next=$((next + 1)); fi
  fi
  [ -e mem/complete.png ] && [ -z "${rss[complete]:-}" ] && rss[complete]="$(rss_kb "$host_pid")"
  sleep 0.02
done
wait "$host_pid" && status=0 || status=$?
host_pid=""
if ((next <= 20)); then
  echo "run_session_memory_bench: the walk stopped before move $next (exit $status)" >&2
  tail -20 "$work/host.err" >&2
  exit 1
fi

if [ -n "${KINLO_BENCH_SHOTS:-}" ]; then mkdir -p "$KINLO_BENCH_SHOTS" && cp mem/*.png "$KINLO_BENCH_SHOTS/"; fi
for ((move = 1; move <= 20; move++)); do
  printf 'move %2d: %6.1f MB resident (lowest reading)\n' "$move" "$(awk "BEGIN { print ${rss[$move]} / 1024 }")"
done
[ -n "${rss[complete]:-}" ] && printf 'complete screen: %6.1f MB resident\n' "$(awk "BEGIN { print ${rss[complete]} / 1024 }")"
awk -v a="${rss[2]}" -v b="${rss[20]}" 'BEGIN {
  printf "move 20 against move 2: %+.1f MB (%.1f MB to %.1f MB; target within a few MB)\n", (b - a) / 1024, a / 1024, b / 1024
}'
# Steadier than two single moves: the median of moves 2 to 6 against that of moves 16 to 20.
median_kb() { printf '%s\n' "$@" | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
early="$(median_kb "${rss[2]}" "${rss[3]}" "${rss[4]}" "${rss[5]}" "${rss[6]}")"
late="$(median_kb "${rss[16]}" "${rss[17]}" "${rss[18]}" "${rss[19]}" "${rss[20]}")"
awk -v a="$early" -v b="$late" 'BEGIN {
  printf "moves 16-20 against moves 2-6 (medians): %+.1f MB (%.1f MB to %.1f MB)\n", (b - a) / 1024, a / 1024, b / 1024
}'
