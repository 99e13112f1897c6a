#!/usr/bin/env bash
# The systemd user units as `cmake --install` lays them out: for each prefix,
# the units lie in the directory README.md and HACKING.md name, each ExecStart names the
# program installed under that prefix, and `systemd-analyze verify` accepts
# them without a word. Exits 77 (skipped) without systemd-analyze.
# Usage: user_units_test.sh BUILD_DIR
set -uo pipefail
build="$1"

if ! command -v systemd-analyze >/dev/null; then
  echo "skipped: systemd-analyze is missing (Debian's systemd package provides it)"
  exit 77
fi

scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
failures=0
fail() {
  echo "$*" >&2
  failures=$((failures + 1))
}

units=(VantiroPlaylist.service VantiroPlaylist.timer VantiroPlaylist-follow.service)

# Checks one install. $1: the prefix as given to --prefix; $2: DESTDIR or
# empty; $3: the unit directory under the prefix; $4: the ExecStart word
# that names the program, as systemd reads it.
check_install() {
  local prefix="$1" destdir="$2" unit_dir="$3" program_word="$4"
  local log="$scratch/install.log"
  if ! DESTDIR="$destdir" cmake --install "$build" --prefix "$prefix" >"$log" 2>&1; then
    fail "install to $prefix failed: $(cat "$log")"
    return
  fi
  local dir="$destdir$prefix/$unit_dir"
  for unit in "${units[@]}"; do
    [ -f "$dir/$unit" ] || fail "$prefix: $unit is not in $unit_dir"
  done
  local oneshot follow
  oneshot="$(sed -n 's/^ExecStart=//p' "$dir/VantiroPlaylist.service")"
  follow="$(sed -n 's/^ExecStart=//p' "$dir/VantiroPlaylist-follow.service")"
  [ "$oneshot" = "$program_word quiet" ] || fail "$prefix: the timer's service starts '$oneshot'"
  [ "$follow" = "$program_word follow" ] || fail "$prefix: the follow service starts '$follow'"
  if grep -q nohistory "$dir"/*; then fail "$prefix: a unit turns the history off"; fi
  [ -z "$destdir" ] || return
  # A user manager's verify needs a runtime directory of its own.
  local runtime="$scratch/runtime"
  mkdir -p "$runtime" && chmod 700 "$runtime"
  local said
  said="$(cd "$dir" && XDG_RUNTIME_DIR="$runtime" \
    systemd-analyze verify --user --man=no "${units[@]}" 2>&1)"
  local status=$?
  [ "$status" -eq 0 ] && [ -z "$said" ] ||
    fail "$prefix: systemd-analyze verify exited with $status: $said"
}

home="$scratch/home/.local"
odd="$scratch/odd dir%1/.local"
check_install "$home" "" share/systemd/user "$home/bin/VantiroPlaylist"
check_install "/usr" "$scratch/package" lib/systemd/user "/usr/bin/VantiroPlaylist"
check_install "/usr/local" "$scratch/package" share/systemd/user "/usr/local/bin/VantiroPlaylist"
# A blank and a % in the path: quoted and escaped, and systemd still finds it.
check_install "$odd" "" share/systemd/user "\"${odd//%/%%}/bin/VantiroPlaylist\""

[ "$failures" -eq 0 ] || exit 1
echo "user units installed where the README says, ExecStart naming the installed program"
