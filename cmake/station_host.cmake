# The rule for VANTIRO_STATION_HOST, the same as the `station` keyword's: a
# host name (labels of ASCII letters, digits and inner hyphens, 1 to 63
# characters each, 253 at most in all) or a dotted IPv4 address (four decimal
# numbers up to 255 without leading zeros), then optionally ":" and a port of
# at most five digits, 1 to 65535. A name of digits, dots and hex prefixes
# alone ("0x7f.1", "127.0.0.010") must be such an address, since the C
# library would read it in hex or octal.
#
# Included by the build, it gives vantiro_check_station_host(). Run as a
# script (cmake -DVANTIRO_STATION_HOST=... -P cmake/station_host.cmake) it
# checks that value, so that the rule can be tested without a configure;
# with -DVANTIRO_STATION_HOST_LIST=FILE -DVANTIRO_STATION_HOST_VERDICTS=OUT
# it reads one value per line of FILE, each after a leading "v:", and writes
# 1 (taken) or 0 (refused) per value to OUT, one per line.

# Sets `result` to TRUE when `host` follows the rule, else FALSE.
function(vantiro_station_host_valid host result)
  set(valid TRUE)
  set(name "${host}")
  string(FIND "${host}" ":" colon)
  if(colon GREATER_EQUAL 0)
    string(SUBSTRING "${host}" 0 ${colon} name)
    math(EXPR port_start "${colon} + 1")
    string(SUBSTRING "${host}" ${port_start} -1 port)
    string(LENGTH "${port}" port_length)
    if(NOT port MATCHES "^[0-9]+$" OR port_length GREATER 5)
      set(valid FALSE)
    elseif(port GREATER 65535 OR port EQUAL 0)
      set(valid FALSE)
    endif()
  endif()
  string(LENGTH "${name}" name_length)
  set(hex_part "0[xX][0-9A-Fa-f]*")
  set(numeric_part "(${hex_part}|[0-9]*)")
  if(name MATCHES "[0-9]" AND name MATCHES "^${numeric_part}(\\.${numeric_part})*$")
    if(name MATCHES "^([0-9]+)\\.([0-9]+)\\.([0-9]+)\\.([0-9]+)$")
      foreach(part "${CMAKE_MATCH_1}" "${CMAKE_MATCH_2}" "${CMAKE_MATCH_3}" "${CMAKE_MATCH_4}")
        if(NOT part MATCHES "^(0|[1-9][0-9]?[0-9]?)$" OR part GREATER 255)
          set(valid FALSE)
        endif()
      endforeach()
    else()
      set(valid FALSE)
    endif()
  elseif(NOT name MATCHES "^[A-Za-z0-9.-]+$" OR name_length GREATER 253 OR
         name MATCHES "^\\.|\\.\\.|\\.$")
    set(valid FALSE)
  else()
    string(REPLACE "." ";" labels "${name}")
    foreach(label IN LISTS labels)
      string(LENGTH "${label}" label_length)
      if(label_length GREATER 63 OR NOT label MATCHES "^[A-Za-z0-9]([A-Za-z0-9-]*[A-Za-z0-9])?$")
        set(valid FALSE)
      endif()
    endforeach()
  endif()
  set(${result} ${valid} PARENT_SCOPE)
endfunction()

# Ends the configure with an error unless `host` follows the rule.
function(vantiro_check_station_host host)
  vantiro_station_host_valid("${host}" valid)
  if(NOT valid)
    message(FATAL_ERROR
      "VANTIRO_STATION_HOST is \"${host}\", which is not a station host. Give a host "
      "name or a dotted IPv4 address of four decimal numbers without leading zeros, "
      "optionally followed by :PORT (digits, 1 to 65535), as the `station` keyword takes "
      "it: -DVANTIRO_STATION_HOST=radio.example.org or -DVANTIRO_STATION_HOST=192.0.2.7:8080.")
  endif()
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  if(DEFINED VANTIRO_STATION_HOST_LIST)
    file(STRINGS "${VANTIRO_STATION_HOST_LIST}" lines)
    set(verdicts "")
    foreach(line IN LISTS lines)
      string(SUBSTRING "${line}" 2 -1 value)
      vantiro_station_host_valid("${value}" valid)
      if(valid)
        string(APPEND verdicts "1\n")
      else()
        string(APPEND verdicts "0\n")
      endif()
    endforeach()
    file(WRITE "${VANTIRO_STATION_HOST_VERDICTS}" "${verdicts}")
  else()
    vantiro_check_station_host("${VANTIRO_STATION_HOST}")
  endif()
endif()
