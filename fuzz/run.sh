#!/usr/bin/env bash
# Runs the libFuzzer targets of a fuzz build, each for FUZZ_SECONDS of wall time (60 by default)
# or, when FUZZ_CPU_SECONDS is set, until its process has used that many seconds of CPU (user and
# system), so that a loaded machine does not shorten the run; FUZZ_JOBS at once (1 by default):
#   fuzz/run.sh BUILD_DIR [TARGET...]      every fuzz_* executable in BUILD_DIR/fuzz, or those named
# A target that reaches its CPU budget is stopped with SIGINT, on which libFuzzer prints its final
# stats and exits; that stop counts as a clean end.
# Each target starts from its seeds (fuzz/corpus/<target>/) and its regressions
# (fuzz/regressions/<target>/); what it finds new goes to BUILD_DIR/fuzz-corpus/<target>/, any
# crash, leak, timeout or out-of-memory input to BUILD_DIR/fuzz-artifacts/<target>/, and its log
# to BUILD_DIR/fuzz-logs/<target>.log. A target's fuzz/<target>.dict is used when present. Ends
# with a table of CPU seconds, executions, coverage (libFuzzer's cov and ft), exit status and
# findings; exits non-zero when any target found something or did not run.
# Keep an input that broke a reader in fuzz/regressions/<target>/ once the reader is mended.
set -uo pipefail

build="${1:?usage: fuzz/run.sh BUILD_DIR [TARGET...]}"
shift
here="$(cd "$(dirname "$0")" && pwd)"
seconds="${FUZZ_SECONDS:-60}"
jobs="${FUZZ_JOBS:-1}"
cpu_budget="${FUZZ_CPU_SECONDS:-}"
[[ -z "$cpu_budget" || "$cpu_budget" =~ ^[1-9][0-9]*$ ]] || { echo "fuzz: FUZZ_CPU_SECONDS must be a whole number of seconds" >&2; exit 2; }
ticks_per_second="$(getconf CLK_TCK)"
# Newer libFuzzers exit with 72 after SIGINT (their -interrupted_exitcode), older ones with 0.
interrupted_status=72

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for binary in "$build"/fuzz/fuzz_*; do targets+=("$(basename "$binary" | sed 's/^fuzz_//')"); done
fi

# Follows the CPU time of fuzzer PID in the caller's `used` (whole seconds, as last read) until it
# exits, and stops it with SIGINT once it reaches the CPU budget (setting the caller's `stopped`).
# The start time read first tells the fuzzer from a later process that gets its pid.
watch_cpu() {
  local pid="$1" started="" fields
  while read -r -a fields 2>/dev/null <"/proc/$pid/stat"; do
    # The command name in field 2 may hold spaces: count the fields after its closing parenthesis.
    local line="${fields[*]}"
    read -r -a fields <<<"${line##*) }"
    # fields[0] is the state (field 3 of the file): utime is field 14, stime 15, starttime 22.
    [ -z "$started" ] && started="${fields[19]}"
    [ "${fields[19]}" = "$started" ] || break
    used=$(((fields[11] + fields[12]) / ticks_per_second))
    [ "${fields[0]}" = Z ] && break
    if [ -n "$cpu_budget" ] && [ "$stopped" -eq 0 ] && [ "$used" -ge "$cpu_budget" ]; then
      kill -INT "$pid" 2>/dev/null && stopped=1
    fi
    sleep 1
  done
}

run_target() {
  local target="$1"
  local corpus="$build/fuzz-corpus/$target" artifacts="$build/fuzz-artifacts/$target/"
  local dict=() seeds=() limit="$seconds"
  # libFuzzer's 0 is no time limit: the CPU budget alone ends the run.
  [ -n "$cpu_budget" ] && limit=0
  mkdir -p "$corpus" "$artifacts" "$build/fuzz-logs"
  [ -f "$here/$target.dict" ] && dict=(-dict="$here/$target.dict")
  # libFuzzer stops at a corpus folder that does not exist: a target may have no regressions yet.
  for folder in "$here/corpus/$target" "$here/regressions/$target"; do [ -d "$folder" ] && seeds+=("$folder"); done
  # The leaks of the system libraries that the test runs suppress (tests/lsan.supp) are theirs here too.
  ASAN_OPTIONS="detect_leaks=1:allocator_may_return_null=1" \
    LSAN_OPTIONS="suppressions=$here/../tests/lsan.supp:print_suppressions=0" UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:suppressions=$here/ubsan.supp" \
    "$build/fuzz/fuzz_$target" -max_total_time="$limit" -timeout=10 -rss_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix="$artifacts" "${dict[@]}" \
    "$corpus" "${seeds[@]}" >"$build/fuzz-logs/$target.log" 2>&1 &
  local pid=$! used=0 stopped=0
  watch_cpu "$pid"
  wait "$pid"
  local status=$?
  [ "$stopped" -eq 1 ] && [ "$status" -eq "$interrupted_status" ] && status=0
  echo "$status" >"$build/fuzz-logs/$target.status"
  echo "$used" >"$build/fuzz-logs/$target.cpu"
  echo "fuzz: $target finished ($status)"
}

running=0
for target in "${targets[@]}"; do
  [ -x "$build/fuzz/fuzz_$target" ] || { echo "fuzz: no target $target in $build/fuzz" >&2; exit 2; }
  run_target "$target" &
  running=$((running + 1))
  if [ "$running" -ge "$jobs" ]; then wait -n; running=$((running - 1)); fi
done
wait

found=0
printf '%-20s %6s %12s %8s %8s %8s %6s  %s\n' target "cpu s" executions exec/s cov ft exit findings
for target in "${targets[@]}"; do
  status=$(cat "$build/fuzz-logs/$target.status")
  [ "$status" -ne 0 ] && found=1
  log="$build/fuzz-logs/$target.log"
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  speed=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -1)
  cov=$(grep -o 'cov: [0-9]*' "$log" | tail -1 | cut -d' ' -f2)
  ft=$(grep -o 'ft: [0-9]*' "$log" | tail -1 | cut -d' ' -f2)
  findings=$(find "$build/fuzz-artifacts/$target" -type f | wc -l)
  [ "$findings" -gt 0 ] && found=1
  cpu=$(cat "$build/fuzz-logs/$target.cpu" 2>/dev/null)
  printf '%-20s %6s %12s %8s %8s %8s %6s  %s\n' "$target" "${cpu:-?}" "${runs:-?}" "${speed:-?}" "${cov:-?}" "${ft:-?}" "$status" "$findings"
done
[ "$found" -eq 0 ]
