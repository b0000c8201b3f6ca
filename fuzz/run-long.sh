#!/usr/bin/env bash
# Runs every fuzz target in parallel for SECONDS (default 600) on the corpus that run-fuzzers.sh built,
# and prints executions and coverage per target. For the long runs between releases.
set -uo pipefail
seconds=${1:-600}
root=$(cd "$(dirname "$0")/.." && pwd)
build=${FUZZ_BUILD:-$root/build-fuzz}
work=${FUZZ_WORK:-$build/fuzz-work}
targets=${FUZZ_TARGETS:-$(awk '/^fuzz_/ { print $1 }' "$root/fuzz/targets")}
bash "$root/fuzz/run-fuzzers.sh" 1 >/dev/null || exit 1   # build and seed
for target in $targets; do
  max_len=4096
  [ "$target" = fuzz_clock_record ] && max_len=20480
  [ "$target" = fuzz_avi ] && max_len=600000
  "$build/fuzz/$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=$max_len \
    -artifact_prefix="$root/fuzz/findings/$target-" "$work/corpus/$target" >"$work/$target.long.log" 2>&1 &
done
wait
status=0
for target in $targets; do
  log="$work/$target.long.log"
  if grep -q 'ERROR: libFuzzer\|SUMMARY: .*Sanitizer' "$log"; then echo "$target: FINDING"; status=1; fi
  echo "$target: $(grep -E '^#[0-9]+' "$log" | tail -1)"
done
exit $status
