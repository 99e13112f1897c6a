#!/usr/bin/env bash
# Runs clang-tidy with the project's .clang-tidy over every tracked C++ source
# that the default build compiles (it configures that build for its compile
# commands). Exits non-zero on any finding. Usage: tools/tidy.sh [files...]
set -euo pipefail
cd "$(dirname "$0")/.."

tools/install-deps.sh clang-tidy git
cmake --preset default >/dev/null
database=build/default/compile_commands.json
# The generated version header must exist before a file that includes it is read.
log="$(mktemp)"
trap 'rm -f "$log"' EXIT
cmake --build --preset default -j "${JOBS:-$(nproc)}" >"$log" 2>&1 || { cat "$log" >&2; exit 1; }

if [ $# -gt 0 ]; then files=("$@"); else
  files=()
  while IFS= read -r file; do
    # Sources outside this build (the benchmark without VANTIRO_BENCH) have no
    # compile command to check them with.
    # The build guards are sources made not to compile.
    case $file in tests/build_guards/*) continue ;; esac
    if grep -qF "\"file\": \"$PWD/$file\"" "$database"; then files+=("$file"); fi
  done < <(git ls-files '*.cpp')
fi
# clang-tidy counts the warnings it suppressed in system headers; only the
# findings are of interest.
printf '%s\n' "${files[@]}" |
  xargs -P "${JOBS:-$(nproc)}" -n 4 clang-tidy -p build/default --quiet 2>&1 |
  sed '/^[0-9]* warnings\{0,1\} generated\.$/d'
