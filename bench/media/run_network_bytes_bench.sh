#!/usr/bin/env bash
# Runs kinlo_network_bytes_bench against nginx serving a video of its own making, once with
# `limit_rate 2m` and once unlimited, under Xvfb when there is no display. Installs nginx when it is
# missing.
#   bench/media/run_network_bytes_bench.sh [build/main] [views] [seconds]
set -euo pipefail
. "$(dirname "$0")/../bench_script.sh"
bench_need_display "$@"
build="$(bench_build "${1:-}")"
shift || true
program="$build/bench/media/kinlo_network_bytes_bench"
bench_require run_network_bytes_bench "$build" "$program"

if ! command -v nginx >/dev/null && [ ! -x /usr/sbin/nginx ]; then
  SUDO=""; [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  $SUDO apt-get update -q
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -q --no-install-recommends nginx-light || \
    DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -q --no-install-recommends nginx
fi
nginx_bin="$(command -v nginx || echo /usr/sbin/nginx)"

work="$(mktemp -d)"
trap '[ -f "$work/nginx.pid" ] && kill "$(cat "$work/nginx.pid")" 2>/dev/null; rm -rf "$work"' EXIT
mkdir -p "$work/www" "$work/logs"
# nginx's workers run as another user: they read the video, and write the log through the master.
chmod 755 "$work" "$work/www"
# A 4 s clip of about 3 MB, its index first, as the demo videos are.
ffmpeg -nostdin -loglevel error -f lavfi -i testsrc2=size=1280x720:rate=24 -t 4 -c:v libx264 -preset veryfast \
  -b:v 6M -maxrate 6M -bufsize 6M -pix_fmt yuv420p -g 24 -an -movflags +faststart "$work/www/move.mp4"
chmod 644 "$work/www/move.mp4"
size="$(stat -c %s "$work/www/move.mp4")"

port="$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')"
cat > "$work/nginx.conf" <<CONF
worker_processes 1;
pid $work/nginx.pid;
error_log $work/logs/error.log;
events { worker_connections 256; }
http {
  access_log off;
  log_format body '\$request_uri \$body_bytes_sent';
  client_body_temp_path $work/tmp;
  proxy_temp_path $work/tmp;
  fastcgi_temp_path $work/tmp;
  uwsgi_temp_path $work/tmp;
  scgi_temp_path $work/tmp;
  server {
    listen 127.0.0.1:$port;
    tcp_nodelay on;
    access_log $work/logs/access.log body;
    location /slow/ { alias $work/www/; limit_rate 2m; }
    location /fast/ { alias $work/www/; }
  }
}
CONF
mkdir -p "$work/tmp"
"$nginx_bin" -c "$work/nginx.conf" -p "$work" 2>/dev/null || "$nginx_bin" -c "$work/nginx.conf" -p "$work"
tries=0
until [ -s "$work/nginx.pid" ]; do
  sleep 0.1
  tries=$((tries + 1))
  [ $tries -lt 50 ] || { echo "run_network_bytes_bench: nginx did not start" >&2; exit 2; }
done

status=0
"$program" "http://127.0.0.1:$port/slow/move.mp4" "$work/logs/access.log" "$size" "limit_rate 2m" "$@" || status=1
"$program" "http://127.0.0.1:$port/fast/move.mp4" "$work/logs/access.log" "$size" "unlimited" "$@" || status=1
exit $status
