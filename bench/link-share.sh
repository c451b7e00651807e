#!/usr/bin/env bash
# How much of a wide-area link the uploader fills, run by hand from the repository's top folder
# after a build:
#
#     bench/link-share.sh [quick|full]
#
# Every cell of the grid sends FILES files of one size through bench_wan_proxy (one round-trip
# time, one bottleneck shared by all connections) to a fresh cirrolift-service, with each
# contender in turn in the same run: cirrolift-upload at its default and at fixed --parallel
# numbers, the window with its defaults (bench_window_upload: the real main window offscreen, a
# folder typed in and Upload clicked), and the peer, `curl --parallel --parallel-max 4` making the
# same two posts per file.
# It prints each contender's files/s, its share of the link (file bytes per second / link rate),
# its speed against the peer's, and cirrolift-upload's peak resident memory.
#
# The receiving end is the service directly behind the proxy ("direct"), or nginx in front of
# it, started here from a private prefix under the build folder with a throwaway certificate:
# "nginx-h1" over plain HTTP/1.1, "nginx-h2" over TLS where the peer negotiates HTTP/2 (and
# cirrolift-upload whatever it offers). A cirrolift-upload without --ca-file cannot trust the
# throwaway certificate; then only the peer runs in "nginx-h2" (its figure is the bar to reach).
# The window trusts only the system's store, so it does not run in "nginx-h2".
#
# "quick" (the default) is one round-trip time, direct, 100 files of each size: a minute or two.
# "full" is the whole grid, 300 files per cell: about half an hour. The environment may override
# any of RTTS, SIZES, TARGETS, FILES, PARALLELS (the fixed numbers), MBIT and BUILD_DIR.
# Figures on a shared, busy machine are noisy: compare contenders within one cell, not runs.
set -euo pipefail
mode=${1:-quick}
case "$mode" in
  quick) : "${RTTS:=50}" "${SIZES:=16 128 512}" "${TARGETS:=direct}" "${FILES:=100}" ;;
  full) : "${RTTS:=10 50 150}" "${SIZES:=16 128 512}" "${TARGETS:=direct nginx-h1 nginx-h2}" \
    "${FILES:=300}" ;;
  *) echo "usage: $0 [quick|full]" >&2; exit 2 ;;
esac
: "${PARALLELS:=4 8 16}" "${MBIT:=100}"
build=${BUILD_DIR:-build/default}
upload_bin="$build/src/cli/cirrolift-upload"
service_bin="$build/service/cirrolift-service"
proxy_bin="$build/bench/bench_wan_proxy"
window_bin="$build/bench/bench_window_upload"
for bin in "$upload_bin" "$service_bin" "$proxy_bin"; do
  [ -x "$bin" ] || { echo "missing $bin: build first" >&2; exit 2; }
done
command -v curl >/dev/null || { echo "curl is needed" >&2; exit 2; }
case " $TARGETS " in
  *" nginx-"*)
    for tool in nginx openssl; do
      command -v "$tool" >/dev/null || { echo "$tool is needed: run scripts/setup" >&2; exit 2; }
    done
    ;;
esac

work=$(mktemp -d)
mkdir -p "$build/bench-nginx"
prefix=$(mktemp -d "$(realpath "$build")/bench-nginx/run.XXXXXX")
pids=()
stop_all() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; done
  pids=()
}
cleanup() {
  stop_all
  rm -rf "$work" "$prefix"
}
trap cleanup EXIT
source "$(dirname "$0")/transfer-common.sh"

# nginx in the foreground (so that ending its master ends it), with every path it writes inside
# the prefix, one worker (the machine is small), bodies of any size, and kept-alive connections
# to the service as a deployment would have them. Bodies of up to 1 MiB are kept in memory: a
# body nginx kept in a file of its own follows the head in a second write, which on a kept-alive
# connection waits for the service's delayed acknowledgement of the head, 40 ms per upload (each
# took 43 ms at the service against 1 for a registration). Passing bodies on unbuffered avoids
# that too, but over HTTP/2 nginx then opens a stream's window only as the service reads, a
# round trip per step of the window, which slows larger files.
start_nginx() {
  local upstream=$1 plain=$2 tls=$3
  if [ ! -f "$prefix/cert.pem" ]; then
    openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 1 \
      -subj /CN=127.0.0.1 -addext subjectAltName=IP:127.0.0.1 \
      -keyout "$prefix/key.pem" -out "$prefix/cert.pem" 2>/dev/null
  fi
  # Run as root, nginx would hand its workers to "nobody", who may not write into the prefix.
  local user=
  [ "$(id -u)" -eq 0 ] && user="user root;"
  cat >"$prefix/nginx.conf" <<EOF
$user
daemon off;
worker_processes 1;
pid $prefix/nginx.pid;
error_log $prefix/error.log warn;
events { worker_connections 1024; }
http {
  access_log off;
  client_body_temp_path $prefix/body;
  proxy_temp_path $prefix/proxy;
  fastcgi_temp_path $prefix/fastcgi;
  uwsgi_temp_path $prefix/uwsgi;
  scgi_temp_path $prefix/scgi;
  client_max_body_size 0;
  client_body_buffer_size 1m;
  upstream service { server 127.0.0.1:$upstream; keepalive 64; }
  server {
    listen 127.0.0.1:$plain;
    listen 127.0.0.1:$tls ssl http2;
    ssl_certificate $prefix/cert.pem;
    ssl_certificate_key $prefix/key.pem;
    location / {
      proxy_pass http://service;
      proxy_http_version 1.1;
      proxy_set_header Connection "";
      proxy_set_header Host \$http_host;
    }
  }
}
EOF
  nginx -p "$prefix" -c "$prefix/nginx.conf" -e "$prefix/error.log" &
  pids+=($!)
  wait_port "$plain" && wait_port "$tls" || { cat "$prefix/error.log" >&2; exit 1; }
}

# window URL FOLDER: the window sends the folder with its defaults, on settings of its own in the
# work folder; prints its time in seconds and leaves its peak resident memory in $work/peak.
window() {
  local home="$work/window-home"
  rm -rf "$home"
  mkdir -p "$home"
  HOME="$home" XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/data" \
    XDG_RUNTIME_DIR="$home" QT_QPA_PLATFORM=offscreen \
    /usr/bin/time -f %M -o "$work/peak" "$window_bin" "$1" "$2" >"$work/out" 2>"$work/window.err"
  grep -q "^Access code: " "$work/out" || { echo "the window failed" >&2; exit 1; }
  tail -n 1 "$work/out"
}

# One cell: TARGET, RTT_MS, KIB. Every contender sends the same files to the same service.
cell() {
  local target=$1 rtt=$2 kib=$3 scheme=http front files="$work/files-$3" bytes link
  [ -d "$files" ] || make_files "$files" "$FILES" "$kib"
  [ -f "$files.curl" ] || peer_config "$files" "$files.curl"
  proxy_port=$(free_port)
  [ "$target" = nginx-h2 ] && scheme=https
  start_service "$work/data-$target-$rtt-$kib" "$scheme://127.0.0.1:$proxy_port"
  front=${service_url##*:}
  if [ "$target" != direct ]; then
    local plain tls
    # Nothing listens on the ports yet, so two picks may meet: each differs from those before.
    plain=$(free_port)
    while [ "$plain" = "$proxy_port" ]; do plain=$(free_port); done
    tls=$(free_port)
    while [ "$tls" = "$plain" ] || [ "$tls" = "$proxy_port" ]; do tls=$(free_port); done
    start_nginx "$front" "$plain" "$tls"
    front=$plain
    [ "$target" = nginx-h2 ] && front=$tls
  fi
  start_proxy "$front" "$rtt" "$MBIT"
  local url="$scheme://127.0.0.1:$proxy_port"

  bytes=$((FILES * kib * 1024))
  link=$(awk -v bytes="$bytes" -v mbit="$MBIT" 'BEGIN { print bytes * 8 / (mbit * 1e6) }')
  local names=() times=() peaks=() c t trust=()
  if [ "$target" = nginx-h2 ]; then
    c=$(peer_cacert="$prefix/cert.pem" peer "$url" "$files.curl" --parallel --parallel-max 4)
    trust=(--ca-file "$prefix/cert.pem")
  else
    c=$(peer "$url" "$files.curl" --parallel --parallel-max 4)
  fi
  if [ ${#trust[@]} -eq 0 ] || grep -q -- --ca-file <<<"$("$upload_bin" --help 2>&1)"; then
    names+=("cirrolift-upload (default)")
    t=$(ours "$url" "$files" "${trust[@]}")
    times+=("$t")
    peaks+=("$(cat "$work/peak")")
    for n in $PARALLELS; do
      names+=("cirrolift-upload --parallel $n")
      t=$(ours "$url" "$files" "${trust[@]}" --parallel "$n")
      times+=("$t")
      peaks+=("$(cat "$work/peak")")
    done
  fi
  if [ "$target" != nginx-h2 ] && [ -x "$window_bin" ]; then
    names+=("the window (default)")
    t=$(window "$url" "$files")
    times+=("$t")
    peaks+=("$(cat "$work/peak")")
  fi
  if [ "$target" = nginx-h2 ]; then
    names+=("curl --parallel --parallel-max 4, HTTP/2")
  else
    names+=("curl --parallel --parallel-max 4")
  fi
  times+=("$c")
  peaks+=("")
  stop_all

  echo
  echo "$target, $rtt ms, $MBIT Mbit/s, $FILES x $kib KiB (the link alone: $(awk -v t="$link" \
    -v n="$FILES" 'BEGIN { printf "%.1f files/s", n / t }'))"
  printf '  %-42s %9s %7s %9s %9s\n' contender files/s share "vs curl" "peak MiB"
  for i in "${!names[@]}"; do
    awk -v name="${names[$i]}" -v t="${times[$i]}" -v n="$FILES" -v link="$link" -v c="$c" \
      -v peak="${peaks[$i]}" 'BEGIN {
        printf "  %-42s %9.1f %7.2f %9.2f", name, n / t, link / t, c / t
        if (peak != "") printf " %9.1f", peak / 1024
        printf "\n" }'
  done
}

echo "Share of a $MBIT Mbit/s link, $mode: files/s, share = file bytes per second / link rate,"
echo "and speed against curl in the same cell (a busy shared machine: figures are noisy)."
for target in $TARGETS; do
  for rtt in $RTTS; do
    for kib in $SIZES; do
      cell "$target" "$rtt" "$kib"
    done
  done
done
