# shellcheck shell=bash
# Helpers shared by bench/startup, bench/run and bench/answer; sourced, not run.
#
# Timings come from hyperfine without an intermediate shell (-N), so a figure
# is the cost of one exec of the program itself; peak RSS comes from GNU time.

bench_die() {
  echo "bench: $*" >&2
  exit 2
}

bench_require() {
  local tool
  for tool in "$@"; do
    command -v "$tool" >/dev/null 2>&1 || bench_die "$tool not found: run scripts/setup"
  done
}

# Words as one command line that both bash (eval) and hyperfine -N (which
# splits like a POSIX shell) read back unchanged.
bench_quote() {
  local out="" word
  for word in "$@"; do
    out+=" '${word//\'/\'\\\'\'}'"
  done
  printf '%s' "${out# }"
}

# A user's own settings file or QELVO_* variables (logging switched on, say)
# would change what is measured; every run gets an empty home instead.
bench_isolate() {
  local home=$1/home
  mkdir -p "$home"
  export HOME=$home
  unset QELVO_AK QELVO_SK QELVO_LOG QELVO_LOG_FILE QELVO_LOG_FORMAT QELVO_OUTPUT
  unset QELVO_API_DOMAIN QELVO_CA_BUNDLE
}

# Runs a quoted command line once and stops the benchmark with its error
# output when it fails: a failing command would be timed as a fast one.
bench_try() {
  local label=$1 cmd=$2 err
  err=$(mktemp)
  if ! eval "$cmd" >/dev/null 2>"$err"; then
    echo "bench: '$label' fails:" >&2
    sed 's/^/  /' "$err" >&2
    rm -f "$err"
    exit 2
  fi
  rm -f "$err"
}

# bench_hyperfine PREFIX ROUNDS RUNS WARMUP CMD...: hyperfine over all the
# commands, in ROUNDS rounds of RUNS/ROUNDS timed runs each, exported to
# PREFIX.1.json and on. A single round times each command in one stretch, so
# a change of machine load in between would show up in the ratios; rounds
# interleave the commands. hyperfine's own remarks (outliers, first run
# slower) are shown only when it fails.
bench_hyperfine() {
  local prefix=$1 rounds=$2 runs=$3 warmup=$4 round log
  shift 4
  local per_round=$(((runs + rounds - 1) / rounds))
  log=$prefix.log
  for ((round = 1; round <= rounds; round++)); do
    if ! hyperfine -N --style none --warmup "$warmup" --runs "$per_round" \
        --export-json "$prefix.$round.json" "$@" >/dev/null 2>"$log"; then
      cat "$log" >&2
      bench_die "hyperfine failed"
    fi
  done
}

# bench_medians_ms PREFIX [MERGED_JSON]: median wall time in milliseconds of
# each command over the times of all rounds, one a line, in the order the
# commands were given; MERGED_JSON, when given, receives the pooled times.
bench_medians_ms() {
  python3 - "$@" <<'PY'
import glob, json, statistics, sys
prefix = sys.argv[1]
pooled = []
for path in sorted(glob.glob(glob.escape(prefix) + ".*.json")):
    for i, result in enumerate(json.load(open(path))["results"]):
        if i == len(pooled):
            pooled.append({"command": result["command"], "times": []})
        pooled[i]["times"] += result["times"]
for result in pooled:
    result["median"] = statistics.median(result["times"])
    print(f"{result['median'] * 1000:.3f}")
if len(sys.argv) > 2:
    json.dump({"results": pooled}, open(sys.argv[2], "w"), indent=2)
PY
}

# Largest peak resident set size, in KiB, over three runs of a quoted command
# line (the figure barely moves between runs; the largest is the one a
# target has to hold for).
bench_peak_rss_kib() {
  local cmd=$1 out peak=0 rss
  out=$(mktemp)
  for _ in 1 2 3; do
    eval "/usr/bin/time -f %M -o \"\$out\" $cmd" >/dev/null 2>&1 || true
    rss=$(tail -n 1 "$out")
    [ "$rss" -gt "$peak" ] && peak=$rss
  done
  rm -f "$out"
  echo "$peak"
}

bench_kib_to_mb() {
  awk -v k="$1" 'BEGIN { printf "%.1f", k / 1024 }'
}

bench_ratio() {
  awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'
}

# bench_verdict RATIO MAX_RATIO RSS_MB MAX_RSS_MB
bench_verdict() {
  awk -v r="$1" -v maxr="$2" -v m="$3" -v maxm="$4" 'BEGIN {
    why = ""
    if (r > maxr) why = "ratio > " maxr
    if (m > maxm) why = why (why == "" ? "" : ", ") "RSS > " maxm " MB"
    print (why == "" ? "within target" : "OVER TARGET (" why ")")
  }'
}

readonly bench_row='%-44s %10s %7s %12s  %s\n'

bench_table_header() {
  # shellcheck disable=SC2059
  printf "$bench_row" "command" "median ms" "ratio" "peak RSS MB" "verdict"
}

# bench_table_row LABEL CMD MEDIAN_MS BASELINE_MS [MAX_RATIO MAX_RSS_MB]:
# prints one row, measuring the peak RSS of CMD; without targets the row is
# the baseline. Returns 1 when the row misses a target.
bench_table_row() {
  local label=$1 cmd=$2 median=$3 baseline=$4 target_ratio=${5:-} target_rss_mb=${6:-}
  local rss_mb ratio verdict=baseline
  rss_mb=$(bench_kib_to_mb "$(bench_peak_rss_kib "$cmd")")
  ratio=$(bench_ratio "$median" "$baseline")
  [ -n "$target_ratio" ] && verdict=$(bench_verdict "$ratio" "$target_ratio" "$rss_mb" "$target_rss_mb")
  # shellcheck disable=SC2059
  printf "$bench_row" "$label" "$(printf '%.2f' "$median")" "$ratio" "$rss_mb" "$verdict"
  [ "$verdict" != "${verdict#OVER}" ] && return 1
  return 0
}

bench_total_runs() {
  echo $((($1 + $2 - 1) / $2 * $2))
}

bench_machine_line() {
  echo "machine: $(nproc) CPUs, load average $(cut -d' ' -f1-3 /proc/loadavg); $(hyperfine --version)"
}

# bench_start_sandbox SANDBOX WORK [ARGS...]: starts qelvo-sandbox in the
# background with its state in WORK/sandbox, sets sandbox_pid, waits for its
# ready line and exports the QELVO_* lines it prints. Port 0: the sandbox
# binds a free loopback port itself and prints it, so there is no window in
# which another process could take a port picked here.
bench_start_sandbox() {
  local sandbox=$1 work=$2
  shift 2
  "$sandbox" --port 0 --state-dir "$work/sandbox" "$@" >"$work/sandbox.out" 2>"$work/sandbox.err" &
  sandbox_pid=$!
  for _ in $(seq 300); do
    grep -q '^qelvo-sandbox: listening on ' "$work/sandbox.out" && break
    if ! kill -0 "$sandbox_pid" 2>/dev/null; then
      cat "$work/sandbox.err" >&2
      bench_die "qelvo-sandbox ended before it was ready"
    fi
    sleep 0.1
  done
  grep -q '^qelvo-sandbox: listening on ' "$work/sandbox.out" || bench_die "qelvo-sandbox not ready after 30 s"
  eval "$(grep -E '^export QELVO_[A-Z_]+=' "$work/sandbox.out")"
  : "${QELVO_API_DOMAIN:?} ${QELVO_CA_BUNDLE:?} ${QELVO_AK:?} ${QELVO_SK:?}"
}

bench_hex_of() {
  od -An -v -tx1 | tr -d ' \n'
}

# bench_hmac_hex KEY_HEX DATA: HMAC-SHA256 of DATA under the raw key, in hex,
# so that each key of the chain stays the raw 32-byte digest.
bench_hmac_hex() {
  printf '%s' "$2" | openssl dgst -sha256 -mac HMAC -macopt "hexkey:$1" -binary | bench_hex_of
}

# bench_authorization QUERY DATE REQUEST_ID AK SK: the Gwx-Authorization value
# of a request without body, for curl.
bench_authorization() {
  local query=$1 date=$2 id=$3 ak=$4 sk=$5 digest to_sign k_date k_ak k_day signature
  digest=$(printf '' | openssl dgst -sha256 -binary | bench_hex_of)
  to_sign=$(printf 'qelvo-gwx-request-id:%s\ngwx-date:%s\n\n%s\n%s' "$id" "$date" "$query" "$digest")
  k_date=$(bench_hmac_hex "$(printf '%s' "$sk" | bench_hex_of)" "$date")
  k_ak=$(bench_hmac_hex "$k_date" "$ak")
  k_day=$(bench_hmac_hex "$k_ak" "${date:0:8}")
  signature=$(printf '%s' "$to_sign" |
    openssl dgst -sha256 -mac HMAC -macopt "hexkey:$k_day" -binary | base64 -w0)
  printf '%s Headers=qelvo-gwx-request-id;gwx-date Signature=%s' "$ak" "$signature"
}
