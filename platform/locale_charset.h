#pragma once

#include <string>

// Whether the character set that the environment's locale names (LC_ALL,
// LC_CTYPE, LANG) is UTF-8, as nl_langinfo(CODESET) tells it; when the C
// library cannot load that locale (it is not installed), its name decides
// (localeNameIsUtf8). The program's own locale stays "C" afterwards, so no
// other conversion changes with it.
bool localeCharsetIsUtf8();

// The locale that decides the character set, as POSIX orders the variables:
// LC_ALL, else LC_CTYPE, else LANG, the first that is set and not empty
// (null for one not set); "" when none is.
std::string localeNameOf(const char* lcAll, const char* lcCtype, const char* lang);

// Whether a locale name ("language_TERRITORY.codeset@modifier") names UTF-8
// as its character set: "UTF-8" or "utf8", in any case.
bool localeNameIsUtf8(const std::string& name);
