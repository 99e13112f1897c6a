#!/usr/bin/env bash
# Fails when a tracked C++ source differs from what clang-format makes of it
# with the project's .clang-format, and names the places.
# Usage: tools/check-format.sh          check
#        tools/check-format.sh --fix    reformat the same files in place
set -euo pipefail
cd "$(dirname "$0")/.."

tools/install-deps.sh clang-format git
mapfile -t files < <(git ls-files '*.cpp' '*.h')
if [ "${1:-}" = "--fix" ]; then
  clang-format -i "${files[@]}"
  exit 0
fi
if ! clang-format --dry-run -Werror "${files[@]}"; then
  echo "check-format: formatting differs from .clang-format; tools/check-format.sh --fix" \
    "reformats" >&2
  exit 1
fi
