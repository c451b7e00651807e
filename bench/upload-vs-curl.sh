#!/usr/bin/env bash
# Upload benchmark, run by hand from the repository's top folder after a build:
#
#     bench/upload-vs-curl.sh [BUILD_DIR] [FILES] [KIB]
#
# Sends FILES files (default 2000) of KIB KiB (default 512) to a fresh cirrolift-service on
# 127.0.0.1 as one vCD with cirrolift-upload, then the same files with a shell loop of curl
# making the same two posts per file (the file to php/uploadC.php, its registration to
# php/addFileSL.php). Prints files/s, MB/s and the ratio. Goal: faster than the curl loop.
set -euo pipefail
build=${1:-build/default}
files=${2:-2000}
kib=${3:-512}
upload_bin="$build/src/cli/cirrolift-upload"
service_bin="$build/service/cirrolift-service"
for bin in "$upload_bin" "$service_bin"; do
  [ -x "$bin" ] || { echo "missing $bin: build first" >&2; exit 2; }
done
command -v curl >/dev/null || { echo "curl is needed" >&2; exit 2; }

work=$(mktemp -d)
service_pid=
cleanup() {
  [ -n "$service_pid" ] && kill "$service_pid" 2>/dev/null && wait "$service_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

echo "making $files files of $kib KiB ..."
mkdir "$work/files"
head -c $((kib * 1024)) /dev/urandom >"$work/block"
for i in $(seq -w 1 "$files"); do cp "$work/block" "$work/files/IM$i.dcm"; done
bytes=$((files * kib * 1024))

"$service_bin" --listen 127.0.0.1:0 --data "$work/data" --quiet >"$work/url" &
service_pid=$!
for _ in $(seq 100); do [ -s "$work/url" ] && break; sleep 0.1; done
url=$(head -n 1 "$work/url")
[ -n "$url" ] || { echo "cirrolift-service did not start" >&2; exit 1; }

now() { date +%s.%N; }
sync

# cirrolift-upload: one process, every request through the form-post client.
start=$(now)
/usr/bin/time -f "%M" -o "$work/rss" "$upload_bin" --service-url "$url" --folder "$work/files" --quiet >"$work/out"
ours=$(awk -v a="$(now)" -v b="$start" 'BEGIN { print a - b }')
grep -q "^Access code: " "$work/out" || { echo "cirrolift-upload failed" >&2; exit 1; }

# The curl loop: a code first (the check number "b" over the digits of the time stamp "a"),
# then two curl runs per file.
start=$(now)
real=$(curl -s -d '' "$url/php/getRealAddress.php")
a=$(date +%Y%m%d%H%M%S%3N)
b=7
for ((i = 0; i < ${#a}; i++)); do b=$(((b * 31 + ${a:i:1} + 1) % 1000003)); done
code=$(curl -s -d "a=$a&b=$b&numbersOnly=1&prefix=Q" "$real/php/createAccessCode.php")
refused=0
for f in "$work"/files/*; do
  status=$(curl -s -o /dev/null -w '%{http_code}' -F "access_code=$code" -F "file=@$f" "$real/php/uploadC.php")
  [ "$status" = 200 ] || refused=$((refused + 1))
  name=$(basename "$f" .dcm)
  status=$(curl -s -o /dev/null -w '%{http_code}' \
    -d "access_code=$code&file=$name&nExpire=%2D1&patient_id=&series_no=&series_uid=&study_uid=" \
    "$real/php/addFileSL.php")
  [ "$status" = 200 ] || refused=$((refused + 1))
done
[ "$refused" = 0 ] || echo "warning: the service refused $refused of the curl loop's requests" >&2
peer=$(awk -v a="$(now)" -v b="$start" 'BEGIN { print a - b }')

awk -v n="$files" -v bytes="$bytes" -v ours="$ours" -v peer="$peer" -v rss="$(cat "$work/rss")" 'BEGIN {
  printf "cirrolift-upload  %8.1f files/s  %7.1f MB/s  (%.2f s, peak RSS %d KiB)\n", n / ours, bytes / ours / 1e6, ours, rss
  printf "curl loop         %8.1f files/s  %7.1f MB/s  (%.2f s)\n", n / peer, bytes / peer / 1e6, peer
  printf "ratio (cirrolift-upload speed / curl loop speed): %.2f  (goal: above 1)\n", peer / ours
}'
