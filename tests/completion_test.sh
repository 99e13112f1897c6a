#!/usr/bin/env bash
# Drives the bash completion as bash does on Tab: COMP_WORDS and COMP_CWORD for
# a command line, then checks what it offers. Usage: completion_test.sh FILE
set -uo pipefail
# shellcheck source=/dev/null
source "$1"

all="notitle convert pattern showitems list utf8 json waybar csv oem width strict follow every station nohistory history"
failures=0

# Each case: the words typed so far (the last one, maybe empty, is under the
# cursor), then what the completion must offer.
check() {
  local typed=$1 want=$2
  read -r -a COMP_WORDS <<<"VantiroPlaylist $typed"
  [[ $typed == *" " || -z $typed ]] && COMP_WORDS+=("")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMPREPLY=(unset)
  _VantiroPlaylist
  if [[ "${COMPREPLY[*]}" != "$want" ]]; then
    echo "after 'VantiroPlaylist $typed': offered '${COMPREPLY[*]}', want '$want'" >&2
    failures=$((failures + 1))
  fi
}

check "" "$all"
check "con" "convert"
check "s" "showitems strict station"
check "f" "follow"
check "w" "waybar width"
check "width " ""
check "width 40 waybar csv oem " "$all"
check "u" "utf8"
check "convert " "0 1 2"
check "convert 1" "1"
check "convert 2 " "$all"
check "showitems " ""
check "showitems 5 j" "json"
check "pattern " ""
check "pattern list " "$all"
check "showitems convert " "$all"
check "notitle utf8 json strict " "$all"
check "list " ""
check "json list n" ""
check "bogus " ""
check "NOTITLE " ""
check "every " ""
check "station " ""
check "follow every 30 station 127.0.0.1:8080 " "$all"
check "h" "history"
check "history " "$all top since until find"
check "history t" "top"
check "history since " ""
check "history since today find nordwand " "$all top since until find"
check "nohistory " "$all"

if [[ "$(complete -p VantiroPlaylist)" != "complete -F _VantiroPlaylist VantiroPlaylist" ]]; then
  echo "the completion is not registered for VantiroPlaylist" >&2
  failures=$((failures + 1))
fi
exit $((failures > 0))
