#!/usr/bin/env bash
# Drives the bash completion as bash does on Tab: COMP_LINE, COMP_POINT,
# COMP_WORDS split at blanks and at ':' (bash's COMP_WORDBREAKS) and
# COMP_CWORD for a command line, then checks what it offers. The keywords it
# must know are read from the program's --help, so a keyword the completion
# misses fails here. Usage: completion_test.sh COMPLETION PROGRAM
set -uo pipefail
# shellcheck source=/dev/null
source "$1"
program=$2

# Every keyword of --help (the usage text's and the further ones), in its
# order, and those that take a value; the options starting with '-' are not
# offered.
help_keywords=()
declare -A help_valued=()
while IFS= read -r line; do
  [[ $line =~ ^\ \ ([a-z][^ ]*)(\ [^ ,]+)?(,\ ([a-z][^ ]*)(\ [^ ,]+)?)?\ \  ]] || continue
  help_keywords+=("${BASH_REMATCH[1]}")
  [[ -n ${BASH_REMATCH[2]} ]] && help_valued[${BASH_REMATCH[1]}]=1
  if [[ -n ${BASH_REMATCH[4]} ]]; then
    help_keywords+=("${BASH_REMATCH[4]}")
    [[ -n ${BASH_REMATCH[5]} ]] && help_valued[${BASH_REMATCH[4]}]=1
  fi
done < <(LC_ALL=C "$program" --help)
filters="since until find top import"
failures=0
fail() {
  echo "$*" >&2
  failures=$((failures + 1))
}
((${#help_keywords[@]} > 15)) || fail "read only ${#help_keywords[@]} keywords from --help"

# The keywords that may start a command line: all but the filters of history.
all=""
for word in "${help_keywords[@]}"; do
  [[ " $filters " == *" $word "* ]] || all+="${all:+ }$word"
done
# After `history`: its filters too, but not what cannot go with it.
after_history=""
for word in "${help_keywords[@]}"; do
  [[ $word == waybar || $word == follow ]] || after_history+="${after_history:+ }$word"
done
# After `follow`: all but what cannot go with it (history, list, strict).
after_follow=""
for word in $all; do
  [[ $word == history || $word == list || $word == strict ]] ||
    after_follow+="${after_follow:+ }$word"
done

# The words of a command line as bash makes them on Tab with the cursor at
# the end: split at blanks, and at ':' into words of their own.
offered() {
  local typed=$1 word piece
  COMP_LINE="VantiroPlaylist $typed"
  COMP_POINT=${#COMP_LINE}
  COMP_WORDS=(VantiroPlaylist)
  read -r -a words <<<"$typed"
  [[ $typed == *" " || -z $typed ]] && words+=("")
  for word in "${words[@]}"; do
    if [[ $word == *:* ]]; then
      while [[ $word == *:* ]]; do
        piece=${word%%:*}
        [[ -n $piece ]] && COMP_WORDS+=("$piece")
        COMP_WORDS+=(":")
        word=${word#*:}
      done
      [[ -n $word ]] && COMP_WORDS+=("$word")
    else
      COMP_WORDS+=("$word")
    fi
  done
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMPREPLY=(unset)
  _VantiroPlaylist
  echo "${COMPREPLY[*]}"
}

check() {
  local typed=$1 want=$2 got
  got=$(offered "$typed")
  [[ $got == "$want" ]] || fail "after 'VantiroPlaylist $typed': offered '$got', want '$want'"
}

# Each keyword of --help is offered where it may stand, and its value is
# taken as a value: the word after it is no keyword.
for word in "${help_keywords[@]}"; do
  prefix=""
  [[ " $filters " == *" $word "* ]] && prefix="history "
  got=$(offered "$prefix$word")
  [[ " $got " == *" $word "* ]] || fail "'$prefix$word' is not completed to itself (offered '$got')"
  if [[ -n ${help_valued[$word]-} && $word != convert ]]; then
    check "$prefix$word " ""
    check "$prefix$word no" ""
  fi
done

check "" "$all"
check "con" "convert"
check "w" "waybar width"
check "width 40 utf8 oem " "$all"
check "convert " "0 1 2"
check "convert 1" "1"
check "convert 2 " "$all"
check "showitems 5 j" "json"
check "pattern list " "$all"
check "showitems convert " "$all"
check "list " ""
check "json list n" ""
check "bogus " ""
check "NOTITLE " ""
check "--help " ""
check "since " ""
check "top " ""
check "history " "$after_history"
check "history t" "top"
check "history since today find nordwand " "$after_history"
check "history w" "width"
check "follow " "$after_follow"
check "follow h" ""
check "json " "$(tr ' ' '\n' <<<"$all" | grep -vx 'waybar\|csv' | paste -sd ' ')"
check "waybar c" "convert"
# A host:port is one word, however bash splits it.
check "station 127.0.0.1:8080 no" "notitle nohistory"
check "station 127.0.0.1:" ""
check "follow every 30 station radio.example:8080 " "$after_follow"

if [[ "$(complete -p VantiroPlaylist)" != "complete -F _VantiroPlaylist VantiroPlaylist" ]]; then
  fail "the completion is not registered for VantiroPlaylist"
fi
exit $((failures > 0))
