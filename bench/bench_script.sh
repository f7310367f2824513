# Sourced by the benchmark scripts (after `set -euo pipefail`): where the tree and the build are,
# the display they render on, and the programs they need.

# The repository's root.
bench_root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

# The build folder: DIR when given, else build/main.
bench_build() { cd "${1:-$bench_root/build/main}" && pwd; }

# Everything renders: without a display, the calling script runs again, with ARGS, inside a fresh Xvfb.
bench_need_display() {
  if [ -z "${DISPLAY:-}" ] && [ -z "${KINLO_BENCH_IN_XVFB:-}" ]; then
    KINLO_BENCH_IN_XVFB=1 exec xvfb-run -a -s "-screen 0 1280x1024x24" "$0" "$@"
  fi
}

# Stops with a message naming what to build when one of PROGRAMS is missing.
bench_require() {
  local name="$1" build="$2"
  shift 2
  for program in "$@"; do
    [ -e "$program" ] || { echo "$name: $program is missing; build $build first" >&2; exit 1; }
  done
}
