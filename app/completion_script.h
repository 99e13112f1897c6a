#pragma once

#include <string>

// The bash completion of the program, made from its keyword table: after the
// words typed so far it offers the keywords that may follow them (a filter
// only after `history`, never one that a typed keyword excludes), the choices
// of a keyword's value where it has them, and nothing after a word that
// ends the reading or makes the program print its usage text. A host:port is
// one word, whatever bash's COMP_WORDBREAKS split it into.
std::string bashCompletionScript();
