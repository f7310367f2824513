# Sourced by the C host's test scripts (after `set -euo pipefail`).

fail() { echo "FAIL: $*" >&2; exit 1; }

# The usage a fresh module reports on leaving: every counter at zero, in this order.
fresh_usage='receiveResult: {"assessmentsStarted":0,"assessmentsSubmitted":0,"exercisesViewed":0,"workoutsStarted":0,"workoutsCompleted":0}'

# Starts the demo backend EXE on a free loopback port with ARGS, its output in DIR; sets backend_pid
# and url, and stops it when the script exits.
start_demo_backend() {
  local exe="$1" dir="$2"
  shift 2
  "$exe" --port 0 "$@" >"$dir/backend.out" 2>"$dir/backend.err" &
  backend_pid=$!
  trap 'kill "$backend_pid" 2>/dev/null || true' EXIT
  url=""
  for _ in $(seq 200); do
    url="$(sed -n 's/^listening on //p' "$dir/backend.out")"
    [[ -n "$url" ]] && return
    sleep 0.1
  done
  fail "the demo backend did not start: $(cat "$dir/backend.err")"
}
