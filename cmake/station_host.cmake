# The rule for VANTIRO_STATION_HOST, the same as the `station` keyword's: a
# host name (labels of letters, digits and inner hyphens, 1 to 63 characters
# each, 253 at most in all) or a dotted IPv4 address (four numbers up to 255),
# then optionally ":" and a port of digits alone, 1 to 65535. A name of digits
# and dots alone must be a whole address.
#
# Included by the build, it gives vantiro_check_station_host(). Run as a
# script (cmake -DVANTIRO_STATION_HOST=... -P cmake/station_host.cmake) it
# checks that value, so that the rule can be tested without a configure.

# Ends the configure with an error unless `host` follows the rule.
function(vantiro_check_station_host host)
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
  if(name MATCHES "^[0-9.]*$")
    if(name MATCHES "^([0-9]+)\\.([0-9]+)\\.([0-9]+)\\.([0-9]+)$")
      foreach(part "${CMAKE_MATCH_1}" "${CMAKE_MATCH_2}" "${CMAKE_MATCH_3}" "${CMAKE_MATCH_4}")
        string(LENGTH "${part}" part_length)
        if(part_length GREATER 3 OR part GREATER 255)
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
  if(NOT valid)
    message(FATAL_ERROR
      "VANTIRO_STATION_HOST is \"${host}\", which is not a station host. Give a host "
      "name or a dotted IPv4 address, optionally followed by :PORT (digits, 1 to 65535), "
      "as the `station` keyword takes it: -DVANTIRO_STATION_HOST=radio.example.org or "
      "-DVANTIRO_STATION_HOST=192.0.2.7:8080.")
  endif()
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  vantiro_check_station_host("${VANTIRO_STATION_HOST}")
endif()
