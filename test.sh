#!/usr/bin/env bash
# Builds the program and runs the whole test suite twice: once with warnings as
# errors, once more under AddressSanitizer and UndefinedBehaviorSanitizer.
# Installs missing Debian packages first. Exits non-zero on any failure.
set -euo pipefail
cd "$(dirname "$0")"

tools/install-deps.sh time groff-base mandoc jq python3 tzdata systemd unicode-data

jobs=$(nproc)
for preset in default asan; do
  echo "== build and test: $preset" >&2
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
  ctest --preset "$preset" -j "$jobs" --timeout 300
done
