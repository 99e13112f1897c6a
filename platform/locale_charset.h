#pragma once

// Whether the character set that the environment's locale names (LC_ALL,
// LC_CTYPE, LANG) is UTF-8, as nl_langinfo(CODESET) tells it. The program's
// own locale stays "C" afterwards, so no other conversion changes with it.
bool localeCharsetIsUtf8();
