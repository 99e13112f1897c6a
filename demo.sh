#!/usr/bin/env bash
# The program's whole job against a simulated station on loopback; needs no
# internet. Installs missing Debian packages, builds the program and the
# simulator, points every run at the simulator with `station`, and shows a
# first run that records songs, a second that records none, a live-mix run,
# `list`, a run without a station, and a `utf8`, a `json` and a `waybar` run for
# a show and songs with umlauts and HTML character references. Usage: ./demo.sh
# The simulated station listens on loopback port 18481, or on any free port
# when that one is taken; VANTIRO_DEMO_PORT=N ./demo.sh insists on port N.
# JOBS=N sets how many compile jobs the build runs at once (default: nproc).
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
port="${VANTIRO_DEMO_PORT:-18481}"
jobs="${JOBS:-$(nproc)}"
if ! [[ "$jobs" =~ ^[1-9][0-9]*$ ]]; then
  echo "demo.sh: JOBS must be a positive number of jobs, not \"$jobs\"" >&2
  exit 2
fi
build="$here/build/demo"
fixtures="$here/tests/fixtures"

"$here/tools/install-deps.sh" >&2
echo "== building the program and the station simulator" >&2
# The simulator is test-only, so the build has tests on but makes only the two
# programs. Quiet unless it fails; then its output, the compiler's errors among
# it, goes to standard error.
if ! build_output="$(cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DBUILD_TESTING=ON 2>&1 &&
  cmake --build "$build" -j "$jobs" --target VantiroPlaylist station_simulator 2>&1)"; then
  printf '%s\n' "$build_output" >&2
  echo "demo.sh: the build failed" >&2
  exit 1
fi

# The program keeps its store beside itself: give it a fresh directory.
work="$(mktemp -d)"
station_pid=""
station=""
cleanup() {
  if [ -n "$station_pid" ]; then kill "$station_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT
cp "$build/VantiroPlaylist" "$work/"

# Starts the simulator on $port and sets $station to its "127.0.0.1:port".
# Without VANTIRO_DEMO_PORT a taken port gives way to any free one, which the
# later stations keep.
start_station() {
  local pages=()
  for name in "$@"; do pages+=(--pages "$fixtures/$name"); done
  "$build/tests/station_simulator" --port "$port" "${pages[@]}" >"$work/station.log" 2>&1 &
  station_pid=$!
  for _ in $(seq 50); do
    if station="$(sed -n 's/^listening on //p' "$work/station.log")" && [ -n "$station" ]; then
      port="${station##*:}"
      return 0
    fi
    if ! kill -0 "$station_pid" 2>/dev/null; then
      station_pid=""
      if [ -z "${VANTIRO_DEMO_PORT:-}" ] && [ "$port" != 0 ]; then
        echo "== port $port is taken; the station takes any free port" >&2
        port=0
        start_station "$@"
        return 0
      fi
      cat "$work/station.log" >&2
      echo "the station simulator did not start on port $port" >&2
      exit 1
    fi
    sleep 0.1
  done
  echo "the station simulator did not start" >&2
  exit 1
}

stop_station() {
  kill "$station_pid"
  wait "$station_pid" || true
  station_pid=""
  sed -n 's/^request: /    the station received: /p' "$work/station.log"
}

store_state() {
  if [ -e "$work/playlists" ]; then
    echo "    store: $(stat -c '%s bytes, modified %y' "$work/playlists")"
  else
    echo "    store: none yet"
  fi
}

# Every run names the station with `station` ($station stays set after the
# station stopped, for the run that finds none there).
# The demo's locale is UTF-8, so the program prints UTF-8 itself: shown as it is.
run() {
  local output shown=""
  if [ $# -gt 0 ]; then shown="$(printf ' %q' "$@")"; fi
  echo
  echo "\$ VantiroPlaylist$shown"
  output="$(LC_ALL=C.UTF-8 "$work/VantiroPlaylist" "$@")"
  printf '%s\n' "$output"
  store_state
}

echo "== the station plays its playlist"
start_station station
run station "$station"
sleep 1
run station "$station" showitems 2 pattern "%t %a: %s"
stop_station

echo
echo "== a live mix is on the air"
start_station livemix station
run station "$station" showitems 4
stop_station

echo
echo "== the whole store, without any network access"
run list

echo
echo "== the station cannot be reached"
run station "$station" showitems 1

echo
echo "== a show and songs with umlauts and character references such as &amp;"
start_station references station
run station "$station" utf8
run station "$station" json showitems 2
run station "$station" waybar width 40 pattern "%a - %s"
stop_station
