#!/usr/bin/env bash
# Runs kinlo_audio_cues_bench against a sound server of its own with a null sink, under Xvfb when
# there is no display. Installs the server when it is missing.
#   bench/prescriptions/run_audio_cues_bench.sh [build/main] [seconds...]
set -euo pipefail
. "$(dirname "$0")/../bench_script.sh"
bench_need_display "$@"
build="$(bench_build "${1:-}")"
shift || true
program="$build/bench/prescriptions/kinlo_audio_cues_bench"
bench_require run_audio_cues_bench "$build" "$program"

if ! command -v pulseaudio >/dev/null; then
  SUDO=""; [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  $SUDO apt-get update -q
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -q --no-install-recommends pulseaudio
fi

# A server of its own, in a runtime folder of its own, gone when the script ends.
runtime="$(mktemp -d)"
export XDG_RUNTIME_DIR="$runtime" PULSE_RUNTIME_PATH="$runtime/pulse"
pulseaudio -n --daemonize=yes --exit-idle-time=-1 \
  --load=module-native-protocol-unix --load="module-null-sink sink_name=kinlo_null rate=48000" \
  --load=module-always-sink
trap 'pulseaudio -k 2>/dev/null || true; rm -rf "$runtime"' EXIT
tries=0
until pulseaudio --check; do
  sleep 0.1
  tries=$((tries + 1))
  [ $tries -lt 50 ] || { echo "run_audio_cues_bench: the sound server did not start" >&2; exit 2; }
done
export PULSE_SINK=kinlo_null

"$program" "$@"
