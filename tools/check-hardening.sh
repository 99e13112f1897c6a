#!/usr/bin/env bash
# Checks that an executable was built hardened: position independent, with
# full RELRO (read-only relocations, every symbol bound at start), the stack
# protector and fortified C library calls. Reads the ELF file with readelf.
# Usage: tools/check-hardening.sh EXECUTABLE
set -euo pipefail
[ $# -eq 1 ] || { echo "usage: $0 EXECUTABLE" >&2; exit 2; }
program="$1"

failures=()
header="$(readelf --file-header --wide "$program")"
segments="$(readelf --program-headers --wide "$program")"
dynamic="$(readelf --dynamic --wide "$program")"
symbols="$(readelf --dyn-syms --wide "$program")"

grep -q 'Type: *DYN' <<<"$header" && grep -q 'FLAGS_1.*PIE' <<<"$dynamic" ||
  failures+=("not a position-independent executable")
grep -q 'GNU_RELRO' <<<"$segments" || failures+=("no RELRO segment")
grep -Eq 'BIND_NOW|FLAGS_1.* NOW' <<<"$dynamic" || failures+=("no BIND_NOW: RELRO is only partial")
grep -q '__stack_chk_fail' <<<"$symbols" || failures+=("no stack protector")
grep -Eq '__[a-z0-9_]+_chk\b' <<<"$symbols" ||
  failures+=("no fortified C library call (_FORTIFY_SOURCE)")

if [ ${#failures[@]} -gt 0 ]; then
  for failure in "${failures[@]}"; do echo "check-hardening: $program: $failure" >&2; done
  exit 1
fi
echo "check-hardening: $program is PIE with full RELRO, stack protector and _FORTIFY_SOURCE" >&2
