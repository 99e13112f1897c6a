#!/usr/bin/env bash
# Builds the program for the station (optimised) and runs it with the given
# arguments, e.g.  ./run.sh showitems 5   or   ./run.sh list
# Installs missing Debian packages first.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"

"$here/tools/install-deps.sh" >&2
(cd "$here" && cmake --preset release >/dev/null && cmake --build --preset release >/dev/null)
exec "$here/build/release/VantiroPlaylist" "$@"
