#!/usr/bin/env bash
# The fuzz target list (fuzz/targets) names every fuzz/fuzz_*.cpp once and nothing else, and the
# build and both run scripts take their targets from it rather than from a list of their own.
# Usage: fuzz_targets_test.sh SOURCE_DIR
set -uo pipefail
fuzz=$1/fuzz
status=0
problem() { echo "$*" >&2; status=1; }

[ -f "$fuzz/targets" ] || { echo "no fuzz/targets" >&2; exit 1; }
listed=$(awk '/^fuzz_/ { print $1 }' "$fuzz/targets" | sort)
sources=$(cd "$fuzz" && ls fuzz_*.cpp | sed 's/\.cpp$//' | sort)
[ "$listed" = "$sources" ] || problem "fuzz/targets and the fuzz sources differ:
$(diff <(echo "$listed") <(echo "$sources"))"
[ -z "$(uniq -d <<<"$listed")" ] || problem "fuzz/targets names a target twice: $(uniq -d <<<"$listed")"

for file in CMakeLists.txt run-fuzzers.sh run-long.sh; do
  grep -qE '(fuzz/targets|STRINGS targets)' "$fuzz/$file" || problem "$file does not read fuzz/targets"
  own=$(grep -nE '(targets=|vintrel_fuzz_target\().*fuzz_[a-z]' "$fuzz/$file")
  [ -z "$own" ] || problem "$file keeps a target list of its own: $own"
done
exit $status
