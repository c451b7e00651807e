#!/usr/bin/env bash
# Transfer benchmark, run by hand from the repository's top folder after a build:
#
#     bench/transfer-vs-curl.sh loopback [FILES] [KIB]
#     bench/transfer-vs-curl.sh wan [FILES] [KIB] [RTT_MS] [MBIT]
#
# Sends FILES files of KIB KiB to a fresh cirrolift-service on 127.0.0.1 as vCDs, with
# cirrolift-upload and with one curl process making the same two posts per file from one config
# file (-K): in "loopback" against curl over one kept-alive connection, directly; in "wan"
# through bench_wan_proxy (RTT_MS round trip, default 50; one MBIT bottleneck, default 100)
# against `curl --parallel --parallel-max 4`, and against the link's own limit. Prints files/s,
# MB/s and the ratios. BUILD_DIR (default build/default) may be set in the environment.
set -euo pipefail
mode=${1:-loopback}
files=${2:-2000}
kib=${3:-512}
rtt=${4:-50}
mbit=${5:-100}
build=${BUILD_DIR:-build/default}
upload_bin="$build/src/cli/cirrolift-upload"
service_bin="$build/service/cirrolift-service"
proxy_bin="$build/bench/bench_wan_proxy"
needed=("$upload_bin" "$service_bin")
[ "$mode" = wan ] && needed+=("$proxy_bin")
for bin in "${needed[@]}"; do
  [ -x "$bin" ] || { echo "missing $bin: build first" >&2; exit 2; }
done
command -v curl >/dev/null || { echo "curl is needed" >&2; exit 2; }

work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

mkdir "$work/files"
head -c $((kib * 1024)) /dev/urandom >"$work/block"
for i in $(seq -w 1 "$files"); do cp "$work/block" "$work/files/IM$i.dcm"; done
bytes=$((files * kib * 1024))

# Through the proxy, the service names the proxy as its real address, so every request passes it.
proxy_port=$((20000 + RANDOM % 20000))
real=()
[ "$mode" = wan ] && real=(--real-address "http://127.0.0.1:$proxy_port")
"$service_bin" --listen 127.0.0.1:0 --data "$work/data" --quiet "${real[@]}" >"$work/url" &
pids+=($!)
for _ in $(seq 100); do [ -s "$work/url" ] && break; sleep 0.1; done
url=$(head -n 1 "$work/url")
[ -n "$url" ] || { echo "cirrolift-service did not start" >&2; exit 1; }
if [ "$mode" = wan ]; then
  "$proxy_bin" "$proxy_port" "${url##*:}" $((rtt / 2)) "$mbit" >"$work/port" &
  pids+=($!)
  for _ in $(seq 100); do [ -s "$work/port" ] && break; sleep 0.1; done
  url="http://127.0.0.1:$(head -n 1 "$work/port")"
fi

now() { date +%s.%N; }
elapsed() { awk -v a="$(now)" -v b="$1" 'BEGIN { print a - b }'; }

# cirrolift-upload with N files at once; its time is printed.
ours() {
  local start
  start=$(now)
  "$upload_bin" --service-url "$url" --folder "$work/files" --quiet --parallel "$1" >"$work/out"
  grep -q "^Access code: " "$work/out" || { echo "cirrolift-upload failed" >&2; exit 1; }
  elapsed "$start"
}

# The peer's requests: both posts of every file in one config for one curl process, so its
# connections are kept alive. Written before the clock starts, with the code filled in later.
: >"$work/config.in"
for f in "$work"/files/*; do
  name=${f##*/}
  name=${name%.dcm}
  # Without "Expect: 100-continue", as cirrolift-upload sends: no wait for an interim answer.
  printf 'next\nurl = "REAL/php/uploadC.php"\nheader = "Expect:"\nform = "access_code=CODE"\nform = "file=@%s"\noutput = /dev/null\n' \
    "$f" >>"$work/config.in"
  printf 'next\nurl = "REAL/php/addFileSL.php"\ndata = "access_code=CODE&file=%s&nExpire=%%2D1&patient_id=&series_no=&series_uid=&study_uid="\noutput = /dev/null\n' \
    "$name" >>"$work/config.in"
done
sed -i '1d' "$work/config.in"  # every entry but the first follows a "next"

# The peer: the real address and a code first (the check number "b" over the digits of the time
# stamp "a"), as cirrolift-upload asks for them, then the files.
peer() {
  local start real a b code
  start=$(now)
  real=$(curl -s -d '' "$url/php/getRealAddress.php")
  a=$(date +%Y%m%d%H%M%S%3N)
  b=7
  for ((i = 0; i < ${#a}; i++)); do b=$(((b * 31 + ${a:i:1} + 1) % 1000003)); done
  code=$(curl -s -d "a=$a&b=$b&numbersOnly=1&prefix=Q" "$real/php/createAccessCode.php")
  sed "s|REAL|$real|; s|CODE|$code|" "$work/config.in" >"$work/config"
  curl -s "$@" -K "$work/config" 2>/dev/null
  elapsed "$start"
}

row() { awk -v n="$files" -v bytes="$bytes" -v t="$2" -v name="$1" 'BEGIN {
  printf "%-34s %8.1f files/s  %7.2f MB/s  (%.2f s)\n", name, n / t, bytes / t / 1e6, t }'; }
ratio() { awk -v a="$2" -v b="$3" -v name="$1" 'BEGIN { printf "%-50s %.2f\n", name, b / a }'; }

echo "$files files of $kib KiB, $mode"
if [ "$mode" = wan ]; then
  link=$(awk -v bytes="$bytes" -v mbit="$mbit" 'BEGIN { print bytes * 8 / (mbit * 1e6) }')
  p1=$(ours 1); p4=$(ours 4); p8=$(ours 8); p16=$(ours 16)
  c=$(peer --parallel --parallel-max 4)
  row "cirrolift-upload --parallel 1" "$p1"
  row "cirrolift-upload --parallel 4" "$p4"
  row "cirrolift-upload --parallel 8" "$p8"
  row "cirrolift-upload --parallel 16" "$p16"
  row "curl --parallel --parallel-max 4" "$c"
  row "the link's limit (body bytes only)" "$link"
  ratio "share of the link, --parallel 4" "$p4" "$link"
  best=$(printf '%s\n' "$p1" "$p4" "$p8" "$p16" | sort -g | head -n 1)
  ratio "best setting's speed / curl --parallel 4" "$best" "$c"
else
  p1=$(ours 1); p4=$(ours 4)
  c=$(peer)
  row "cirrolift-upload --parallel 1" "$p1"
  row "cirrolift-upload (default, 4)" "$p4"
  row "curl, one kept-alive connection" "$c"
  ratio "--parallel 1 speed / curl keep-alive" "$p1" "$c"
  ratio "default speed / curl keep-alive" "$p4" "$c"
fi
