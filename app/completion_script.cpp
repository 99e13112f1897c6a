/*
 * Builds a bash completion script as one string from the keyword table. bashCompletionScript sorts
 * the table's words into lists, writes each as a local variable of the shell function, and appends
 * kCompletionBody, which tests those variables, closes the function and registers it. The variable
 * names written here and those the body reads must therefore agree.
 */
#include "app/completion_script.h"

#include "app/keywords.h"

namespace {

// The body of the completion function; the keyword table's words are
// declared before it as local variables.
constexpr const char* kCompletionBody = R"bash(  local cur=${COMP_WORDS[COMP_CWORD]}
  COMPREPLY=()
  # Bash splits a word at ':' (COMP_WORDBREAKS), so "127.0.0.1:8080" comes
  # as three; a ':' that touches the words around it in the line joins them.
  local words=() line=${COMP_LINE-} pos end=-1 i word adjacent
  line=${line#"${line%%[![:space:]]*}"}
  pos=${#COMP_WORDS[0]}
  for ((i = 1; i <= COMP_CWORD; i++)); do
    word=${COMP_WORDS[i]}
    adjacent=1
    if [[ -n $line ]]; then
      while [[ ${line:pos:1} == [[:space:]] ]]; do pos=$((pos + 1)); done
      ((pos == end)) || adjacent=""
      pos=$((pos + ${#word}))
      end=$pos
    fi
    if [[ -n $adjacent && ${#words[@]} -gt 0 && ($word == : || ${COMP_WORDS[i - 1]} == :) ]]; then
      words[${#words[@]} - 1]+=$word
    else
      words+=("$word")
    fi
  done
  cur=${words[${#words[@]} - 1]}
  # Walk the words before the cursor as the program reads them: a keyword's
  # value is no keyword, a keyword that ends the reading leaves nothing to
  # offer, and so does any word the program would answer with its usage text.
  local typed=" " history=""
  for ((i = 0; i < ${#words[@]} - 1; i++)); do
    word=${words[i]}
    [[ $known == *" $word "* ]] || return 0
    [[ $ending == *" $word "* ]] && return 0
    [[ $scoped == *" $word "* && -z $history ]] && return 0
    [[ $word == history ]] && history=1
    if [[ $valued == *" $word "* ]]; then
      if ((i + 1 == ${#words[@]} - 1)); then
        # A number, a host or free text has nothing to offer; a choice does.
        [[ -n ${values[$word]-} ]] && mapfile -t COMPREPLY < <(compgen -W "${values[$word]}" -- "$cur")
        return 0
      fi
      i=$((i + 1))
    fi
    typed+="$word "
  done
  # Offered: every keyword that may follow the ones typed.
  local offer=() candidate other
  for candidate in $keywords; do
    [[ $scoped == *" $candidate "* && -z $history ]] && continue
    for other in $typed; do
      [[ $excluded == *" $other:$candidate "* ]] && continue 2
    done
    offer+=("$candidate")
  done
  mapfile -t COMPREPLY < <(compgen -W "${offer[*]}" -- "$cur")
}

complete -F _VantiroPlaylist VantiroPlaylist
)bash";

// A local variable of words for a test of a whole word with *" $word "*.
std::string wordsVariable(const char* name, const std::string& words) {
  // The lists come with a blank before each word; the one added here closes the last, so " a b"
  // becomes " a b " and a test for " b " matches while one for part of a word does not. An empty
  // list becomes a single blank, which matches no word.
  return std::string("  local ") + name + "=\"" + words + " \"\n";
}

}  // namespace

std::string bashCompletionScript() {
  // Each list holds its words with a blank before each one.
  std::string offered;  // in the table's order
  std::string known;    // every spelling the program reads
  std::string valued;
  std::string ending;
  std::string scoped;
  std::string excluded;
  std::string values;
  const KeywordTable table = keywordTable();
  for (const Keyword& keyword : table) {
    for (const char* spelling : {keyword.name, keyword.alias}) {
      if (spelling == nullptr) continue;
      known += std::string(" ") + spelling;
      if (keyword.argument != nullptr) valued += std::string(" ") + spelling;
      if (keyword.ends != ProgramPath::run) ending += std::string(" ") + spelling;
    }
    // The options (--help, --version) are left for the user to type.
    if (keyword.name[0] != '-') offered += std::string(" ") + keyword.name;
    if (keyword.scope == KeywordScope::afterHistory) scoped += std::string(" ") + keyword.name;
    if (keyword.values != nullptr) {
      // Gives one entry of a bash associative array, such as [name]="a b". The words stand inside
      // double quotes in the script, so a quote, a dollar sign or a backquote in them would be
      // read by bash.
      values += std::string(" [") + keyword.name + "]=\"" + keyword.values + "\"";
    }
    for (const Keyword& other : table) {
      // Asked for each ordered pair, a keyword with itself included. The body looks for
      // "typed:candidate", so a:b keeps b from being offered after a, and only b:a does the
      // reverse.
      if (keywordsExclude(keyword, other)) {
        excluded += std::string(" ") + keyword.name + ":" + other.name;
      }
    }
  }
  std::string script =
      "# bash completion for VantiroPlaylist, made from the program's keyword table\n"
      "# when it is built. Installed as share/bash-completion/completions/VantiroPlaylist;\n"
      "# needs nothing from the bash-completion package.\n"
      "\n"
      "_VantiroPlaylist() {\n";
  // The leading blank is cut; on an empty list substr(1) would throw std::out_of_range, so it
  // starts at 0 there.
  script += "  local keywords=\"" + offered.substr(offered.empty() ? 0 : 1) + "\"\n";
  script += wordsVariable("known", known);
  script += wordsVariable("valued", valued);
  script += wordsVariable("ending", ending);
  script += wordsVariable("scoped", scoped);
  script += wordsVariable("excluded", excluded);
  script += "  local -A values=(" + values.substr(values.empty() ? 0 : 1) + ")\n";
  // The body comes last because it reads the variables declared above, and its closing brace ends
  // the function opened at the start of the script.
  script += kCompletionBody;
  return script;
}
