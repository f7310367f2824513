#!/usr/bin/env bash
# Twenty windowed rounds of the module in one C host process, each showing the dashboard of the demo
# backend, and the host's resident memory after each stop (c_api_test's case repeated_windowed_starts).
#   repeated_starts.sh C_API_TEST BACKEND_EXE FONT_DIR WORK_DIR
set -euo pipefail
c_api_test="$1" backend_exe="$2" font_dir="$3" work="$4"

# It opens windows: without a display, run again inside a fresh Xvfb.
if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" ]]; then
  exec xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" "$0" "$@"
fi

source "$(dirname "$0")/c_host_run.sh"

rm -rf "$work"
mkdir -p "$work"
export QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-xcb}"
export XDG_RUNTIME_DIR="$work/runtime" XDG_CACHE_HOME="$work/cache"
mkdir -m 0700 "$XDG_RUNTIME_DIR"

start_demo_backend "$backend_exe" "$work"
KINLO_BACKEND_URL="$url" KINLO_FONT_DIR="$font_dir" "$c_api_test" repeated_windowed_starts
