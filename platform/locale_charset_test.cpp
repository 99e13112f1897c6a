/*
 * Runs localeNameOf and localeNameIsUtf8 together over a table of variable values. Both work on
 * plain strings, so no listed locale has to be installed and the environment is left alone.
 */
#include "platform/locale_charset.h"

#include <gtest/gtest.h>

namespace {

TEST(LocaleCharset, TheNameOfTheDecidingLocaleTellsUtf8) {
  struct Case {
    const char* lcAll;
    const char* lcCtype;
    const char* lang;
    bool utf8;
  } cases[] = {
      {"en_US.UTF-8", nullptr, nullptr, true},
      {"de_DE.utf8", nullptr, nullptr, true},
      {"de_DE.Utf-8@euro", nullptr, nullptr, true},
      {"C.UTF-8", nullptr, nullptr, true},
      {"en_US.ISO-8859-1", nullptr, nullptr, false},
      {"en_US.UTF-16", nullptr, nullptr, false},
      {"en_US.UTF-8x", nullptr, nullptr, false},
      {"UTF-8", nullptr, nullptr, false},
      {"C", nullptr, nullptr, false},
      {nullptr, nullptr, nullptr, false},
      // LC_ALL first, then LC_CTYPE, then LANG; an empty one counts as unset.
      {"C", "en_US.UTF-8", "en_US.UTF-8", false},
      {"", "en_US.UTF-8", "C", true},
      {nullptr, "C", "en_US.UTF-8", false},
      {nullptr, "", "en_US.UTF-8", true},
      {nullptr, nullptr, "fr_FR.utf8", true},
  };
  // In the row with an empty LC_ALL, LC_CTYPE "en_US.UTF-8" and LANG "C", the second value decides
  // and gives true; falling through to LANG would give false.
  for (const Case& c : cases) {
    const std::string name = localeNameOf(c.lcAll, c.lcCtype, c.lang);
    EXPECT_EQ(localeNameIsUtf8(name), c.utf8) << name;
  }
}

}  // namespace
