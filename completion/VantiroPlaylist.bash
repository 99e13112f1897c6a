# bash completion for VantiroPlaylist: its keywords, and the values of convert.
# Installed as share/bash-completion/completions/VantiroPlaylist; needs nothing
# from the bash-completion package.

_VantiroPlaylist() {
  local cur=${COMP_WORDS[COMP_CWORD]}
  local i word history=""
  COMPREPLY=()
  # Walk the words before the cursor as the program reads them: the word after
  # convert, pattern, showitems, width, station, every, since, until or find
  # is its value, not a keyword; list ends the reading, history brings its
  # filters, and any other word makes the program print its usage text.
  for ((i = 1; i < COMP_CWORD; i++)); do
    word=${COMP_WORDS[i]}
    case $word in
      convert | pattern | showitems | width | station | every | since | until | find)
        if ((i + 1 == COMP_CWORD)); then
          # The others want a number, a host or free text: nothing to offer.
          if [[ $word == convert ]]; then
            mapfile -t COMPREPLY < <(compgen -W "0 1 2" -- "$cur")
          fi
          return 0
        fi
        i=$((i + 1))
        ;;
      notitle | utf8 | json | waybar | csv | oem | strict | follow | nohistory | top) ;;
      history) history=" top since until find" ;;
      *) return 0 ;;
    esac
  done
  local keywords="notitle convert pattern showitems list utf8 json waybar csv oem width strict"
  keywords+=" follow every station nohistory history$history"
  mapfile -t COMPREPLY < <(compgen -W "$keywords" -- "$cur")
}

complete -F _VantiroPlaylist VantiroPlaylist
