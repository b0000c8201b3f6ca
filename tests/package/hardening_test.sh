#!/usr/bin/env bash
# Both programs carry the hardening of Debian's packages, as hardening-check (devscripts) sees it: PIE,
# stack protector, glibc's checked functions, read-only relocations bound at start-up. Its control-flow
# mark cannot pass on Debian 12, whose C start files (Scrt1.o, crti.o, crtn.o) carry no IBT/SHSTK
# property, so no program linked there has it; when the compiler has -fcf-protection, the program's own
# code is checked for it instead: main starts with an endbr64.
# Usage: hardening_test.sh BIN_DIR CF_PROTECTION(0|1)
set -uo pipefail
bin=$1 cf=$2
status=0
for program in vintrel vintrel-cli; do
  hardening-check --nocfprotection "$bin/$program" || status=1
  if [ "$cf" = 1 ]; then
    first=$(objdump -d --no-show-raw-insn --disassemble=main "$bin/$program" | awk '/<main>:/ {getline; print $2; exit}')
    [ "$first" = endbr64 ] || { echo "$program: main starts with '$first', not endbr64" >&2; status=1; }
  fi
done
exit $status
