#!/usr/bin/env bash
# Builds the release program the way the README's install section says,
# installs it into a temporary prefix and checks what lands there: the program,
# its manual page, the bash completion and the systemd user units. The page
# must render through man without warnings, the completion must complete, the
# units must pass systemd-analyze verify, and the installed program must list
# a store beside it and be built hardened; a build for the state directory
# (VANTIRO_STATE_LOCATION, for packages) must list the store in the user's
# state directory instead. Then each unit's ExecStart runs as-is once against
# the test station (a release build for the station simulator on loopback,
# installed the same way). Also checks run.sh's hint about the station host.
set -euo pipefail
cd "$(dirname "$0")/.."

tools/install-deps.sh man-db binutils systemd

fail() {
  echo "check-install: $*" >&2
  exit 1
}

# Quiet on success; the compiler's errors (on Ninja's standard output) on failure.
log="$(mktemp)"
prefix="$(mktemp -d)"
scratch="$(mktemp -d)"
station_pid=""
cleanup() {
  if [ -n "$station_pid" ]; then kill "$station_pid" 2>/dev/null || true; fi
  rm -rf "$log" "$prefix" "$scratch"
}
trap cleanup EXIT
if ! { cmake --preset release && cmake --build --preset release -j "${JOBS:-$(nproc)}"; } >"$log" 2>&1; then
  cat "$log" >&2
  fail "the release build failed"
fi
# The release preset turns BUILD_TESTING off: nothing test-only is built.
[ ! -e build/release/tests ] || fail "build/release has test-only targets"
cmake --install build/release --prefix "$prefix" >"$log" 2>&1 || { cat "$log" >&2; fail "install failed"; }

program="$prefix/bin/VantiroPlaylist"
page="$prefix/share/man/man1/VantiroPlaylist.1"
completion="$prefix/share/bash-completion/completions/VantiroPlaylist"
for file in "$program" "$page" "$completion" "$prefix/share/doc/VantiroPlaylist/LICENSE"; do
  [ -f "$file" ] || fail "not installed: ${file#"$prefix"/}"
done
[ -x "$program" ] || fail "the installed program is not executable"
tools/check-hardening.sh "$program" || fail "the installed program is not built hardened"

rendered="$(LC_ALL=C MANPAGER=cat man --warnings -l "$page" 2>"$log")" || fail "man -l failed: $(cat "$log")"
[ ! -s "$log" ] || fail "man -l warns: $(cat "$log")"
grep -q "VantiroPlaylist 2.1" <<<"$rendered" || fail "the rendered page lacks its version footer"

offered="$(bash -c 'source "$1"; COMP_WORDS=(VantiroPlaylist convert ""); COMP_CWORD=2
  _VantiroPlaylist; echo "${COMPREPLY[*]}"' _ "$completion")"
[ "$offered" = "0 1 2" ] || fail "the installed completion offers '$offered' after convert"

# One record (time 10:04, artist ABC, title xy) in the store beside the program.
printf '\x05\x00\x00\x0010:04\x03\x00\x00\x00ABC\x02\x00\x00\x00xy' >"$prefix/bin/playlists"
listed="$("$program" list)" || fail "the installed program's list exits with $?"
[ "$listed" = "10:04 ** ABC ** xy" ] || fail "the installed program lists '$listed'"

# A package for all users: built for the state directory, the installed
# program ignores a store beside itself and keeps each user's in
# $XDG_STATE_HOME/VantiroPlaylist/.
packaged="build/release-state-directory"
if ! { cmake --preset release -B "$packaged" -DVANTIRO_STATE_LOCATION=state-directory &&
  cmake --build "$packaged" -j "$(nproc)" --target VantiroPlaylist; } >"$log" 2>&1; then
  cat "$log" >&2
  fail "the build for the state directory failed"
fi
package="$prefix/package"
mkdir -p "$package/bin" "$package/state/VantiroPlaylist"
cp "$packaged/VantiroPlaylist" "$package/bin/"
cp "$prefix/bin/playlists" "$package/bin/playlists"
printf '\x05\x00\x00\x0010:08\x03\x00\x00\x00DEF\x02\x00\x00\x00zw' \
  >"$package/state/VantiroPlaylist/playlists"
listed="$(XDG_STATE_HOME="$package/state" "$package/bin/VantiroPlaylist" list)" ||
  fail "the packaged program's list exits with $?"
[ "$listed" = "10:08 ** DEF ** zw" ] || fail "the packaged program lists '$listed'"

# The systemd user units, where the README says a home prefix keeps them.
unit_dir="$prefix/share/systemd/user"
units=(VantiroPlaylist.service VantiroPlaylist.timer VantiroPlaylist-follow.service)
for unit in "${units[@]}"; do
  [ -f "$unit_dir/$unit" ] || fail "not installed: share/systemd/user/$unit"
done
mkdir -m 700 "$scratch/runtime"
(cd "$unit_dir" && XDG_RUNTIME_DIR="$scratch/runtime" MANPATH="$prefix/share/man" \
  systemd-analyze verify --user "${units[@]}") >"$log" 2>&1 ||
  fail "systemd-analyze verify fails: $(cat "$log")"
[ ! -s "$log" ] || fail "systemd-analyze verify warns: $(cat "$log")"

# Each service's ExecStart, run as systemd would start it, against the
# station simulator: the program built for its address and installed the same
# way, so that the units name that program.
cmake --preset default >"$log" 2>&1 && cmake --build --preset default --target station_simulator \
  >>"$log" 2>&1 || { cat "$log" >&2; fail "the station simulator's build failed"; }
build/default/tests/station_simulator --port 0 --pages tests/fixtures/station \
  >"$scratch/station.log" 2>&1 &
station_pid=$!
station=""
for _ in $(seq 100); do
  station="$(sed -n 's/^listening on //p' "$scratch/station.log")"
  [ -z "$station" ] || break
  sleep 0.1
done
[ -n "$station" ] || fail "the station simulator did not start: $(cat "$scratch/station.log")"
station_prefix="$scratch/prefix"
if ! { cmake -S . -B "$scratch/build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF \
  -DVANTIRO_STATION_HOST="$station" && cmake --build "$scratch/build" -j "${JOBS:-$(nproc)}" &&
  cmake --install "$scratch/build" --prefix "$station_prefix"; } >"$log" 2>&1; then
  cat "$log" >&2
  fail "the build for the station simulator failed"
fi
# The words of a unit's ExecStart; this prefix needs no quoting.
exec_start() {
  local line
  line="$(sed -n 's/^ExecStart=//p' "$station_prefix/share/systemd/user/$1")"
  case "$line" in *[\"\'\\%\$]*) fail "$1: ExecStart needs systemd's unquoting: $line" ;; esac
  echo "$line"
}
read -ra oneshot <<<"$(exec_start VantiroPlaylist.service)"
read -ra follow <<<"$(exec_start VantiroPlaylist-follow.service)"
[ "${oneshot[0]}" = "$station_prefix/bin/VantiroPlaylist" ] ||
  fail "VantiroPlaylist.service starts ${oneshot[0]}"
first="$("${oneshot[@]}" 2>"$log")" || fail "the timer's run exits with $?: $(cat "$log")"
grep -qi 'Nachtfalter' <<<"$first" || fail "the timer's first run printed '$first'"
second="$("${oneshot[@]}" 2>"$log")" || fail "the timer's second run exits with $?: $(cat "$log")"
[ -z "$second" ] || fail "the timer's run without a new song printed '$second'"
[ -s "$station_prefix/bin/history.sqlite" ] || fail "the timer's runs left no history"
# The follow service until its first block, then stopped as systemd stops it.
"${follow[@]}" >"$scratch/follow.out" 2>"$log" &
follow_pid=$!
for _ in $(seq 100); do
  ! grep -qi 'Nachtfalter' "$scratch/follow.out" || break
  sleep 0.1
done
kill -TERM "$follow_pid"
status=0
wait "$follow_pid" || status=$?
grep -qi 'Nachtfalter' "$scratch/follow.out" ||
  fail "the follow service printed '$(cat "$scratch/follow.out")' $(cat "$log")"
[ "$status" -eq 143 ] || fail "the follow service ended with $status on SIGTERM, not by it"
kill "$station_pid"
wait "$station_pid" || true
station_pid=""

# The newcomer's path: run.sh on this same build warns, on standard error and
# before the run, while the station host is still the example name.
if grep -q '^VANTIRO_STATION_HOST:STRING=radio.vantiro.example$' build/release/CMakeCache.txt; then
  ./run.sh list >/dev/null 2>"$log" || fail "./run.sh list failed: $(cat "$log")"
  grep -q 'cmake --preset release -DVANTIRO_STATION_HOST=' "$log" ||
    fail "./run.sh does not say how to set the station host"
fi
echo "check-install: program, manual page, completion and user units installed and working" >&2
