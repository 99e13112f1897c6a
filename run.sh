#!/usr/bin/env bash
# Builds the program for the station (optimised) and runs it with the given
# arguments, e.g.  ./run.sh showitems 5   or   ./run.sh list
# Installs missing Debian packages first. The build is quiet unless it fails;
# then its output (the compiler's errors among it) goes to standard error.
# The program keeps its history beside itself: build/release/playlists (and
# build/release/history.sqlite where the build has one). Rebuilding keeps
# them; deleting build/ deletes them, so copy them out first (see the README).
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"

"$here/tools/install-deps.sh" >&2
if ! build_output="$(cd "$here" && cmake --preset release 2>&1 &&
  cmake --build --preset release 2>&1)"; then
  printf '%s\n' "$build_output" >&2
  echo "run.sh: the build failed" >&2
  exit 1
fi

# The station's host is compiled in; the default is a reserved example name
# that never resolves, so say so before the run prints "<Connection Failed>".
host="$(sed -n 's/^VANTIRO_STATION_HOST:STRING=//p' "$here/build/release/CMakeCache.txt")"
case "$host" in
  *.example | *.example:*)
    cat >&2 <<EOF
run.sh: the program is built for the example station host "$host", which does not
exist, so a run's title line says <Connection Failed> (list works without it).
Set the station's web host once, then run ./run.sh again:
  cmake --preset release -DVANTIRO_STATION_HOST=host[:port]
EOF
    ;;
esac
store="$here/build/release/playlists"
if [ ! -e "$store" ]; then
  echo "run.sh: the history is kept in $store; deleting build/ deletes it" >&2
fi
exec "$here/build/release/VantiroPlaylist" "$@"
