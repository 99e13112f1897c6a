# Run by `cmake --install`: writes the systemd user units with ExecStart
# naming the program where this install puts it, so that --prefix given at
# install time counts. They go to the user unit directory of the prefix:
# lib/systemd/user under /usr, where distributions keep them, else
# share/systemd/user, which systemd reads under ~/.local (as
# $XDG_DATA_HOME/systemd/user) and /usr/local (through $XDG_DATA_DIRS).
# VANTIRO_SYSTEMD_USER_UNIT_DIR, when set, is the directory instead.

if(IS_ABSOLUTE "${VANTIRO_INSTALL_BINDIR}")
  set(bindir "${VANTIRO_INSTALL_BINDIR}")
else()
  set(bindir "${CMAKE_INSTALL_PREFIX}/${VANTIRO_INSTALL_BINDIR}")
endif()
set(program "${bindir}/VantiroPlaylist")

string(REGEX REPLACE "(.)/+$" "\\1" prefix "${CMAKE_INSTALL_PREFIX}")
if(NOT "${VANTIRO_SYSTEMD_USER_UNIT_DIR}" STREQUAL "")
  set(unit_dir "${VANTIRO_SYSTEMD_USER_UNIT_DIR}")
elseif(prefix STREQUAL "/usr")
  set(unit_dir "${prefix}/lib/systemd/user")
else()
  set(unit_dir "${prefix}/share/systemd/user")
endif()

# systemd splits ExecStart at blanks and expands % and $: a path with any
# other byte than these is quoted, its specials escaped.
if(program MATCHES "^[A-Za-z0-9/._+-]+$")
  set(VANTIRO_INSTALLED_PROGRAM "${program}")
else()
  string(REPLACE "\\" "\\\\" quoted "${program}")
  string(REPLACE "\"" "\\\"" quoted "${quoted}")
  string(REPLACE "%" "%%" quoted "${quoted}")
  string(REPLACE "$" "$$" quoted "${quoted}")
  set(VANTIRO_INSTALLED_PROGRAM "\"${quoted}\"")
endif()

# One folder per program path, so that installs to different prefixes from
# the same build tree never share a file.
string(MD5 program_key "${program}")
set(written "${VANTIRO_UNIT_BUILD_DIR}/${program_key}")
set(units)
foreach(unit VantiroPlaylist.service VantiroPlaylist.timer VantiroPlaylist-follow.service)
  configure_file("${VANTIRO_UNIT_SOURCE_DIR}/${unit}.in" "${written}/${unit}" @ONLY)
  list(APPEND units "${written}/${unit}")
endforeach()
file(INSTALL DESTINATION "${unit_dir}" TYPE FILE PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ
     WORLD_READ FILES ${units})
