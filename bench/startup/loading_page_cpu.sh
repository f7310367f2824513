#!/usr/bin/env bash
# CPU that kinlo-host spends while a loading placeholder shows: the health score page against a
# backend that accepts connections and never answers, measured over SECONDS once the placeholder is up.
#   bench/startup/loading_page_cpu.sh [BUILD_DIR] [SECONDS]
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
source "$here/../bench_script.sh"
root="$bench_root"
build="$(bench_build "${1:-}")"
seconds="${2:-10}"

bench_need_display "$build" "$seconds"

export QSG_RHI_BACKEND=opengl QT_QUICK_CONTROLS_STYLE=Basic
fonts="${KINLO_FONT_DIR:-$root/build/fonts}"
work="$(mktemp -d)"
export XDG_RUNTIME_DIR="$work/runtime"
mkdir -m 0700 "$XDG_RUNTIME_DIR"

# A backend that takes every connection and never replies: the pages stay in their loading state.
python3 - "$work/port" <<'PY' &
import socket, sys
server = socket.socket()
server.bind(("127.0.0.1", 0))
server.listen(64)
open(sys.argv[1], "w").write(str(server.getsockname()[1]))
held = []
while True:
    held.append(server.accept()[0])
PY
backend=$!
host_pid=""
trap 'kill "$backend" ${host_pid:+"$host_pid"} 2>/dev/null || true; rm -rf "$work"' EXIT
for _ in $(seq 100); do [ -s "$work/port" ] && break; sleep 0.1; done
url="http://127.0.0.1:$(cat "$work/port")"

cat >"$work/script" <<SCRIPT
wait text:Movement\\nHealth Dashboard 20000
tap text:kinlo Health Score
wait name:healthScoreLoading 20000
# Stays on the placeholder until the measurement has ended.
wait text:this text never shows 120000
SCRIPT
"$build/host/kinlo-host" --backend "$url" --font-dir "$fonts" --cache-dir "$work/media" \
  --script "$work/script" >"$work/log" 2>&1 &
host_pid=$!

# utime + stime of the host, in clock ticks.
ticks() { awk '{ print $14 + $15 }' "/proc/$host_pid/stat"; }
# The placeholder is up a moment after the tap; give the page its start-up first.
sleep 4
kill -0 "$host_pid" 2>/dev/null || { echo "loading_page_cpu: kinlo-host ended early:" >&2; cat "$work/log" >&2; exit 1; }
before="$(ticks)"
sleep "$seconds"
after="$(ticks)" || { cat "$work/log" >&2; exit 1; }
hz="$(getconf CLK_TCK)"
awk -v t="$((after - before))" -v hz="$hz" -v s="$seconds" 'BEGIN {
  printf "kinlo-host on the health score loading page: %.2f s CPU in %d s (%.0f%% of one core)\n", t / hz, s, 100 * t / hz / s
}'
