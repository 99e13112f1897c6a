#!/usr/bin/env bash
# Runs the end-to-end tests with every program they start under valgrind's
# memcheck; any memory error or leak in the program fails the test that
# started it (valgrind's exit code 99 replaces the program's).
set -euo pipefail
cd "$(dirname "$0")/.."

tools/install-deps.sh valgrind
cmake --preset default >/dev/null
cmake --build --preset default -j "$(nproc)" >/dev/null

export VANTIRO_TEST_WRAPPER="valgrind -q --error-exitcode=99 --leak-check=full \
--show-leak-kinds=definite,indirect,possible --errors-for-leak-kinds=definite,indirect,possible"
ctest --preset default -j "$(nproc)" --timeout 600 -R "^(ProgramTest|RunPath)" "$@"
