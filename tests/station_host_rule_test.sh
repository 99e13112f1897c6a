#!/usr/bin/env bash
# The configure-time rule for VANTIRO_STATION_HOST (cmake/station_host.cmake)
# takes what the program's `station` keyword takes and refuses the rest: each
# value is checked by the rule and by the program (`station VALUE list`, which
# reads the keyword and lists the store without fetching anything).
# Usage: station_host_rule_test.sh CMAKE RULE_FILE PROGRAM
set -uo pipefail
cmake="$1"
rule="$2"
program="$3"

state="$(mktemp -d)"
trap 'rm -rf "$state"' EXIT

accepted=(radio.vantiro.example localhost 127.0.0.1 127.0.0.1:8080 radio.example.org:1
  radio.example.org:65535 a-b.example 0.0.0.0 192.0.2.255:00080 xn--bcher-kva.example
  "$(printf 'a%.0s' {1..63}).example")
refused=('host[:port]' "" : radio: radio:0 radio:65536 radio:123456 radio:8o radio:+80
  " radio" 1.2.3 1.2.3.4.5 256.1.1.1 1.2.3.0004 1..2.3 .radio radio. radio..example
  -radio radio- 'a;b' a_b.example 'r@dio' 010.0.0.1 127.0.0.010 0x7f.0.0.1 1.2.3.04 127.1
  2130706433 $'b\xfccher.example' "$(printf 'a%.0s' {1..64}).example" 1.2.3.4:80:81)

failures=0
check() {
  local value="$1" want="$2"
  local rule_status=0 program_status=0
  "$cmake" -DVANTIRO_STATION_HOST="$value" -P "$rule" >/dev/null 2>&1 || rule_status=1
  HOME="$state" XDG_STATE_HOME="$state" LC_ALL=C "$program" station "$value" list \
    >/dev/null 2>&1 || program_status=1
  if [ "$rule_status" -ne "$want" ]; then
    echo "the configure rule $([ "$want" -eq 0 ] && echo refused || echo took) \"$value\"" >&2
    failures=$((failures + 1))
  fi
  if [ "$program_status" -ne "$want" ]; then
    echo "station $([ "$want" -eq 0 ] && echo refused || echo took) \"$value\"" >&2
    failures=$((failures + 1))
  fi
}
for value in "${accepted[@]}"; do check "$value" 0; done
for value in "${refused[@]}"; do check "$value" 1; done

message="$("$cmake" -DVANTIRO_STATION_HOST='host[:port]' -P "$rule" 2>&1)"
if ! grep -q '"host\[:port\]", which is not a station host' <<<"$message"; then
  echo "the configure error does not name the value it refused: $message" >&2
  failures=$((failures + 1))
fi
[ "$failures" -eq 0 ]
