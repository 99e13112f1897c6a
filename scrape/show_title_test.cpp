/*
 * Runs one table of small pages through readShowTitle and compares each result with the exact text
 * wanted. The rows put the name's marker on both sides of the 9-byte distance, repeat markers, or
 * leave one out. A page without a usable name is wanted back whole, byte for byte.
 */
#include "scrape/show_title.h"

#include <gtest/gtest.h>

namespace {

TEST(ShowTitleTest, ReadsTheShowNameOrGivesTheWholePage) {
  // The name's marker sits 4 bytes into this cell, so after "title:123" it begins at byte 13, past
  // byte 9 where the search starts.
  const std::string name = "<TD CLASS=PROGRAMHL>Morning Mix</TD>";
  struct {
    const char* name;
    std::string page;
    std::string want;
  } cases[] = {
      {"the station's start page",
       "<HTML><B>title:</B></TD>\n<TD CLASS=PROGRAMHL>Morgenshow mit Anna</TD></HTML>",
       "Morgenshow mit Anna"},
      {"name marker right after title:", "title:CLASS=PROGRAMHL>Early<",
       "title:CLASS=PROGRAMHL>Early<"},
      {"name marker 2 bytes after title:", "title:  CLASS=PROGRAMHL>Early<",
       "title:  CLASS=PROGRAMHL>Early<"},
      {"name marker within 3 bytes skipped, a later one taken",
       "title:CLASS=PROGRAMHL>Early<" + name, "Morning Mix"},
      {"name marker exactly 9 bytes after title:", "title:123CLASS=PROGRAMHL>Nine<", "Nine"},
      {"only the first title: counts", "title:123" + name + "title:123CLASS=PROGRAMHL>Late<",
       "Morning Mix"},
      {"name marker far after title:", "title:" + std::string(5000, '.') + name, "Morning Mix"},
      {"name marker before title: is not used", name + "title:", name + "title:"},
      {"name marker in another case", "title:123class=programhl>x<", "title:123class=programhl>x<"},
      {"page ends within 9 bytes of title:", "xx title:abc", "xx title:abc"},
      {"page ends exactly 9 bytes after title:", "title:abc", "title:abc"},
      {"no title:", name, name},
      {"no < after the name", "title:123CLASS=PROGRAMHL>open", "title:123CLASS=PROGRAMHL>open"},
      {"empty name", "title:123CLASS=PROGRAMHL><", ""},
      {"name kept byte for byte", "title:123CLASS=PROGRAMHL>  Caf&eacute; \xe9 ><",
       "  Caf&eacute; \xe9 >"},
      {"empty page", "", ""},
  };
  // EXPECT_EQ goes on after a mismatch, so one run reports every failing row by its name.
  for (const auto& c : cases) EXPECT_EQ(readShowTitle(c.page), c.want) << c.name;
}

}  // namespace
