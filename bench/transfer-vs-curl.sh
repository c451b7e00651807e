#!/usr/bin/env bash
# Transfer benchmark on loopback, run by hand from the repository's top folder after a build:
#
#     bench/transfer-vs-curl.sh [FILES] [KIB]
#
# Sends FILES files of KIB KiB to a fresh cirrolift-service on 127.0.0.1 as vCDs, with
# cirrolift-upload and with one curl process making the same two posts per file from one config
# file (-K) over one kept-alive connection, and prints files/s, MB/s, the ratios (the default
# against curl and against a fixed --parallel 4) and cirrolift-upload's peak resident memory. Over a
# wide-area link, bench/link-share.sh measures the same against `curl --parallel`. BUILD_DIR
# (default build/default) may be set in the environment.
set -euo pipefail
files=${1:-2000}
kib=${2:-512}
build=${BUILD_DIR:-build/default}
upload_bin="$build/src/cli/cirrolift-upload"
service_bin="$build/service/cirrolift-service"
for bin in "$upload_bin" "$service_bin"; do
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
source "$(dirname "$0")/transfer-common.sh"

make_files "$work/files" "$files" "$kib"
peer_config "$work/files" "$work/config"
bytes=$((files * kib * 1024))
start_service "$work/data"
url=$service_url

row() { awk -v n="$files" -v bytes="$bytes" -v t="$2" -v name="$1" -v peak="${3:-}" 'BEGIN {
  printf "%-34s %8.1f files/s  %7.2f MB/s  (%.2f s)", name, n / t, bytes / t / 1e6, t
  if (peak != "") printf "  peak %.1f MiB", peak / 1024
  printf "\n" }'; }
ratio() { awk -v a="$2" -v b="$3" -v name="$1" 'BEGIN { printf "%-50s %.2f\n", name, b / a }'; }

echo "$files files of $kib KiB, loopback"
p1=$(ours "$url" "$work/files" --parallel 1)
m1=$(cat "$work/peak")
p4=$(ours "$url" "$work/files" --parallel 4)
m4=$(cat "$work/peak")
pd=$(ours "$url" "$work/files")
md=$(cat "$work/peak")
c=$(peer "$url" "$work/config")
row "cirrolift-upload --parallel 1" "$p1" "$m1"
row "cirrolift-upload --parallel 4" "$p4" "$m4"
row "cirrolift-upload (default)" "$pd" "$md"
row "curl, one kept-alive connection" "$c"
ratio "--parallel 1 speed / curl keep-alive" "$p1" "$c"
ratio "default speed / curl keep-alive" "$pd" "$c"
ratio "default speed / --parallel 4" "$pd" "$p4"
