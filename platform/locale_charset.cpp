/*
 * Decides whether the environment asks for UTF-8 by loading its locale and asking the C library,
 * or by parsing the locale's name when loading fails.
 */
#include "platform/locale_charset.h"

#include <langinfo.h>

#include <cctype>
#include <clocale>
#include <cstdlib>

namespace {

std::string lowerCase(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

}  // namespace

std::string localeNameOf(const char* lcAll, const char* lcCtype, const char* lang) {
  for (const char* name : {lcAll, lcCtype, lang}) {
    if (name != nullptr && *name != '\0') return name;
  }
  return "";
}

bool localeNameIsUtf8(const std::string& name) {
  const std::size_t dot = name.find('.');
  if (dot == std::string::npos) return false;
  // In "de_DE.Utf-8@euro" the dot is at 5 and the '@' at 11, so 5 characters are taken; without an
  // '@', npos gives a huge length and substr stops at the end.
  const std::string codeset = lowerCase(name.substr(dot + 1, name.find('@', dot) - dot - 1));
  return codeset == "utf-8" || codeset == "utf8";
}

bool localeCharsetIsUtf8() {
  if (std::setlocale(LC_CTYPE, "") == nullptr) {
    return localeNameIsUtf8(
        localeNameOf(std::getenv("LC_ALL"), std::getenv("LC_CTYPE"), std::getenv("LANG")));
  }
  // Copied before the next setlocale call, which may overwrite the string nl_langinfo points to.
  const std::string codeset = nl_langinfo(CODESET);
  std::setlocale(LC_CTYPE, "C");
  return codeset == "UTF-8" || codeset == "utf8";
}
