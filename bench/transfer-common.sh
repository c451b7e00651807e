# Pieces the transfer benchmarks share, sourced by transfer-vs-curl.sh and link-share.sh: the
# files, a fresh cirrolift-service, cirrolift-upload with a given setting, and the curl peer that
# makes the same two posts per file. Expects `work` (a private folder) and `pids` (an array that
# the caller's exit trap ends) to exist.

now() { date +%s.%N; }
elapsed() { awk -v a="$(now)" -v b="$1" 'BEGIN { print a - b }'; }

# A loopback port that nothing listens on now. Ports are picked at random because the service,
# the proxy and nginx must be told each other's before they start; below the range the system
# gives outgoing connections (32768 up), or one of nginx's connections to the service may hold
# the port by the time the proxy binds it.
free_port() {
  local port
  while :; do
    port=$((10000 + RANDOM % 20000))
    (: </dev/tcp/127.0.0.1/"$port") 2>/dev/null || { echo "$port"; return; }
  done
}

# Waits until something accepts connections on the port, for at most 10 s.
wait_port() {
  for _ in $(seq 100); do
    (: </dev/tcp/127.0.0.1/"$1") 2>/dev/null && return 0
    sleep 0.1
  done
  echo "nothing listens on port $1" >&2
  return 1
}

# make_files DIR COUNT KIB: COUNT copies of one random block, as IM0001.dcm ...
make_files() {
  mkdir -p "$1"
  head -c $(($3 * 1024)) /dev/urandom >"$1.block"
  for i in $(seq -w 1 "$2"); do cp "$1.block" "$1/IM$i.dcm"; done
  rm "$1.block"
}

# start_service DATA [REAL_URL]: a fresh service on 127.0.0.1; sets service_url. With REAL_URL
# the service names it as its real address, so that every request passes whatever stands there.
start_service() {
  local real=()
  [ -n "${2:-}" ] && real=(--real-address "$2")
  : >"$1.url"
  "$service_bin" --listen 127.0.0.1:0 --data "$1" --quiet "${real[@]}" >"$1.url" &
  pids+=($!)
  for _ in $(seq 100); do [ -s "$1.url" ] && break; sleep 0.1; done
  service_url=$(head -n 1 "$1.url")
  [ -n "$service_url" ] || { echo "cirrolift-service did not start" >&2; exit 1; }
}

# start_proxy TARGET_PORT RTT_MS MBIT: the wide-area link in front of TARGET_PORT; sets
# proxy_port (the caller may set it first to have that port).
start_proxy() {
  local port=${proxy_port:-0}
  : >"$work/proxy.port"
  "$proxy_bin" "$port" "$1" $(($2 / 2)) "$3" >"$work/proxy.port" &
  pids+=($!)
  for _ in $(seq 100); do [ -s "$work/proxy.port" ] && break; sleep 0.1; done
  proxy_port=$(head -n 1 "$work/proxy.port")
  [ -n "$proxy_port" ] || { echo "bench_wan_proxy did not start" >&2; exit 1; }
}

# ours URL FOLDER [OPTION...]: cirrolift-upload sends the folder; prints its time in seconds and
# leaves its peak resident memory in KiB in $work/peak.
ours() {
  local url=$1 folder=$2 start
  shift 2
  start=$(now)
  # A run that did not send every file has no figure: its time says nothing of the link.
  /usr/bin/time -f %M -o "$work/peak" \
    "$upload_bin" --no-settings --service-url "$url" --folder "$folder" --quiet "$@" \
    >"$work/out" 2>"$work/err" || {
    echo "cirrolift-upload failed: $(tail -n 3 "$work/err")" >&2
    exit 1
  }
  elapsed "$start"
}

# peer_config FOLDER OUT: the peer's requests, both posts of every file in one config for one
# curl process, so that its connections are kept alive. Written before any clock starts, with
# the address and the code filled in later. Under --parallel curl runs a file's registration
# beside its upload instead of after it, which only helps the peer.
peer_config() {
  local f name
  : >"$2"
  for f in "$1"/*; do
    name=${f##*/}
    name=${name%.dcm}
    # Without "Expect: 100-continue", as cirrolift-upload sends: no wait for an interim answer.
    printf 'next\nurl = "REAL/php/uploadC.php"\nheader = "Expect:"\nform = "access_code=CODE"\nform = "file=@%s"\noutput = /dev/null\n#TRUST\n' \
      "$f" >>"$2"
    printf 'next\nurl = "REAL/php/addFileSL.php"\ndata = "access_code=CODE&file=%s&nExpire=%%2D1&patient_id=&series_no=&series_uid=&study_uid="\noutput = /dev/null\n#TRUST\n' \
      "$name" >>"$2"
  done
  sed -i '1d' "$2"  # every entry but the first follows a "next"
}

# peer URL CONFIG [CURL_OPTION...]: the real address and a code first (the check number "b" over
# the digits of the time stamp "a"), as cirrolift-upload asks for them, then the files; prints
# its time in seconds. The options are curl's global ones (--parallel ...); with peer_cacert set,
# every request trusts that certificate.
peer() {
  local url=$1 config=$2 start real a b code trust=() line=
  shift 2
  if [ -n "${peer_cacert:-}" ]; then
    trust=(--cacert "$peer_cacert")
    line="cacert = \"$peer_cacert\""
  fi
  start=$(now)
  real=$(curl -s "${trust[@]}" -d '' "$url/php/getRealAddress.php")
  a=$(date +%Y%m%d%H%M%S%3N)
  b=7
  for ((i = 0; i < ${#a}; i++)); do b=$(((b * 31 + ${a:i:1} + 1) % 1000003)); done
  code=$(curl -s "${trust[@]}" -d "a=$a&b=$b&numbersOnly=1&prefix=Q" "$real/php/createAccessCode.php")
  [ -n "$code" ] || { echo "the peer got no access code" >&2; exit 1; }
  # Per-request options must stand in every entry: each "next" starts afresh.
  sed "s|REAL|$real|; s|CODE|$code|; s|^#TRUST\$|$line|" "$config" >"$config.run"
  curl -s "$@" -K "$config.run" 2>/dev/null
  elapsed "$start"
}
