#!/usr/bin/env bash
# Runs the end-to-end tests (CTest label end-to-end) with every program they
# start under valgrind's memcheck; any memory error or leak in the program
# fails the test that started it (valgrind's exit code 99 replaces the
# program's).
set -euo pipefail
cd "$(dirname "$0")/.."

tools/install-deps.sh valgrind
cmake --preset default >/dev/null
log="$(mktemp)"
trap 'rm -f "$log"' EXIT
cmake --build --preset default -j "${JOBS:-$(nproc)}" >"$log" 2>&1 || { cat "$log" >&2; exit 1; }

export VANTIRO_TEST_WRAPPER="valgrind -q --error-exitcode=99 --leak-check=full \
--show-leak-kinds=definite,indirect,possible --errors-for-leak-kinds=definite,indirect,possible"
ctest --preset default -j "${JOBS:-$(nproc)}" --timeout 600 -L "^end-to-end$" "$@"
