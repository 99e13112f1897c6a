#!/usr/bin/env bash
# Regenerates both generated tables into a temporary directory from Debian's
# unicode-data and compares them byte for byte with the committed files, so
# that a table edited by hand, or a generator changed without its table,
# fails. Exits non-zero on any difference.
set -euo pipefail
cd "$(dirname "$0")/.."

tools/install-deps.sh python3 unicode-data
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT

python3 tools/generate-unicode-tables.py "$scratch/unicode_tables.cpp"
python3 tools/generate-case-folding.py "$scratch/case_folding_table.inc"

status=0
for table in text/unicode_tables.cpp text/case_folding_table.inc; do
  if cmp -s "$table" "$scratch/$(basename "$table")"; then
    echo "$table: as generated"
  else
    echo "$table: differs from what its generator writes:" >&2
    diff -u "$table" "$scratch/$(basename "$table")" | head -n 20 >&2 || true
    status=1
  fi
done
exit "$status"
