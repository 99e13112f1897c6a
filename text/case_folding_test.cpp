/*
 * Compares foldCase output byte for byte with a table of UTF-8 inputs, including a folding that
 * shortens the text (capital sharp s, three bytes to two) and bytes that are no valid UTF-8.
 */
#include "text/case_folding.h"

#include <gtest/gtest.h>

namespace {

TEST(CaseFoldingTest, FoldsEveryLetterByItsSimpleFolding) {
  // Some literals are split because a hex escape takes in every hex digit after it: "\x9F"
  // directly before "E" would become one longer escape. The overlong C1 81 would decode to "A", so
  // its staying unchanged shows it was not folded.
  struct Case {
    const char* name;
    std::string text;
    std::string want;
  } cases[] = {
      {"ASCII", "Die LICHTmaschine 42", "die lichtmaschine 42"},
      {"Latin-1 umlauts", "\xC3\x84\xC3\x96\xC3\x9C", "\xC3\xA4\xC3\xB6\xC3\xBC"},
      {"sharp s has no simple folding",
       "STRA\xC3\x9F"
       "E",
       "stra\xC3\x9F"
       "e"},
      {"capital sharp s folds to sharp s", "\xE1\xBA\x9E", "\xC3\x9F"},
      {"capital I with dot folds to i", "\xC4\xB0stanbul", "istanbul"},
      {"micro sign folds to Greek mu", "\xC2\xB5", "\xCE\xBC"},
      {"Greek", "\xCE\xA3\xCE\x9F\xCE\xA6\xCE\x99\xCE\x91",
       "\xCF\x83\xCE\xBF\xCF\x86\xCE\xB9\xCE\xB1"},
      {"Cyrillic", "\xD0\x9C\xD0\x98\xD0\xA0", "\xD0\xBC\xD0\xB8\xD1\x80"},
      {"Latin Extended from Windows-1252", "\xC5\xA0\xC5\x92\xC5\xBD\xC5\xB8",
       "\xC5\xA1\xC5\x93\xC5\xBE\xC3\xBF"},
      {"outside the BMP: Deseret", "\xF0\x90\x90\x80", "\xF0\x90\x90\xA8"},
      {"invalid bytes stay",
       "A\xFF"
       "B\xC3",
       "a\xFF"
       "b\xC3"},
      {"an overlong form stays", "\xC1\x81", "\xC1\x81"},
  };
  for (const Case& c : cases) EXPECT_EQ(foldCase(c.text), c.want) << c.name;
}

}  // namespace
