#include "platform/locale_charset.h"

#include <langinfo.h>

#include <clocale>
#include <string>

bool localeCharsetIsUtf8() {
  if (std::setlocale(LC_CTYPE, "") == nullptr) return false;
  const std::string codeset = nl_langinfo(CODESET);
  std::setlocale(LC_CTYPE, "C");
  return codeset == "UTF-8" || codeset == "utf8";
}
