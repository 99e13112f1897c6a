#!/usr/bin/env bash
# Builds the release program the way the README's install section says,
# installs it into a temporary prefix and checks what lands there: the program,
# its manual page and the bash completion. The page must render through man
# without warnings, the completion must complete, and the installed program
# must list a store beside it and be built hardened; a build for the state
# directory (VANTIRO_STATE_LOCATION, for packages) must list the store in the
# user's state directory instead. Also checks run.sh's hint about the station
# host.
set -euo pipefail
cd "$(dirname "$0")/.."

tools/install-deps.sh man-db binutils

fail() {
  echo "check-install: $*" >&2
  exit 1
}

# Quiet on success; the compiler's errors (on Ninja's standard output) on failure.
log="$(mktemp)"
prefix="$(mktemp -d)"
trap 'rm -rf "$log" "$prefix"' EXIT
if ! { cmake --preset release && cmake --build --preset release -j "$(nproc)"; } >"$log" 2>&1; then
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

# The newcomer's path: run.sh on this same build warns, on standard error and
# before the run, while the station host is still the example name.
if grep -q '^VANTIRO_STATION_HOST:STRING=radio.vantiro.example$' build/release/CMakeCache.txt; then
  ./run.sh list >/dev/null 2>"$log" || fail "./run.sh list failed: $(cat "$log")"
  grep -q 'cmake --preset release -DVANTIRO_STATION_HOST=' "$log" ||
    fail "./run.sh does not say how to set the station host"
fi
echo "check-install: program, manual page and completion installed and working" >&2
