#!/usr/bin/env bash
# The plain C host and libkinlo_module.so, both built with AddressSanitizer and UBSan, run once against
# the (equally sanitized) demo backend: start, configuration, the dashboard drawn, leave, the usage JSON.
# Any sanitizer report fails, leaks included; only the libraries named in SUPPRESSIONS may leak.
#   run_sanitized.sh C_HOST BACKEND_EXE FONT_DIR SUPPRESSIONS WORK_DIR
set -euo pipefail
c_host="$1" backend_exe="$2" font_dir="$3" suppressions="$4" work="$5"

# It opens a window: without a display, run again inside a fresh Xvfb.
if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" ]]; then
  exec xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" "$0" "$@"
fi

source "$(dirname "$0")/c_host_run.sh"
# The sanitizers' reports, wherever a process wrote them.
reports() { grep -hE 'ERROR: (AddressSanitizer|LeakSanitizer)|runtime error:' "$@" || true; }

rm -rf "$work"
mkdir -p "$work"
export QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-xcb}"
export XDG_RUNTIME_DIR="$work/runtime"
mkdir -m 0700 "$XDG_RUNTIME_DIR"
# Two frames per allocation: the allocator's and its caller's, so a suppression names the library
# that allocated and cannot match memory of ours on the way through a library's frames. For a leak
# of ours, run again with malloc_context_size=30 for the whole stack.
export ASAN_OPTIONS="detect_leaks=1:malloc_context_size=2:abort_on_error=0:halt_on_error=1"
export LSAN_OPTIONS="suppressions=$suppressions:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"

start_demo_backend "$backend_exe" "$work"

# The sanitized C host reports when the dashboard is drawn (shown_text_reporter.cpp); it leaves after
# 10 s, long enough for a sanitized start-up on a loaded machine.
export KINLO_REPORT_SHOWN_TEXT=$'Movement\nHealth Dashboard'
status=0
"$c_host" --backend "$url" --font-dir "$font_dir" --cache-dir "$work/cache" --seconds 10 \
  >"$work/c_host.out" 2>"$work/c_host.err" || status=$?
kill -TERM "$backend_pid"
backend_status=0
wait "$backend_pid" || backend_status=$?
trap - EXIT

found="$(reports "$work/c_host.err" "$work/backend.err")"
[[ -z "$found" ]] || fail "sanitizer reports:"$'\n'"$found"$'\n'"--- c_host stderr:"$'\n'"$(cat "$work/c_host.err")"
((status == 0)) || fail "c_host exited with $status: $(cat "$work/c_host.err")"
((backend_status == 0)) || fail "the demo backend exited with $backend_status: $(cat "$work/backend.err")"
grep -qxF 'shown: Movement\nHealth Dashboard' "$work/c_host.err" ||
  fail "the dashboard was never drawn: $(cat "$work/c_host.err")"
grep -qxF "$fresh_usage" "$work/c_host.out" || fail "c_host printed no usage JSON: $(cat "$work/c_host.out")"
cat "$work/c_host.out"
