#!/usr/bin/env bash
# Builds the program and runs the whole test suite twice: once with warnings as
# errors, once more under AddressSanitizer and UndefinedBehaviorSanitizer.
# Installs missing Debian packages first. Exits non-zero on any failure.
set -euo pipefail
cd "$(dirname "$0")"

case "${1:-}" in
  -h | --help)
    cat <<'USAGE'
Usage: ./test.sh [-h | --help]

Installs the Debian packages the build and the tests need that are missing
(tools/install-deps.sh), then builds the program and runs the whole test
suite with CTest twice: in the `default` preset (debug build, warnings as
errors) and in the `asan` preset (AddressSanitizer and
UndefinedBehaviorSanitizer). Exits non-zero on the first failure.

Environment:
  JOBS   how many compile and test jobs run at once (default: nproc)
USAGE
    exit 0
    ;;
esac

jobs="${JOBS:-$(nproc)}"
if ! [[ "$jobs" =~ ^[1-9][0-9]*$ ]]; then
  echo "test.sh: JOBS must be a positive number of jobs, not \"$jobs\"" >&2
  exit 2
fi

tools/install-deps.sh time groff-base mandoc jq python3 tzdata systemd unicode-data

for preset in default asan; do
  echo "== build and test: $preset" >&2
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
  ctest --preset "$preset" -j "$jobs" --timeout 300
done
