/*
 * Checks the case mapping and the two conversions against short tables of known bytes, then
 * against independent sources: glibc's case rules for the first, the iconv program for code page
 * 850 and UTF-8. Two wrappers run the in-place functions on a single byte, so a failed check can
 * name its byte through hex. The buffer tests then show that position, length and a zero byte in
 * the middle make no difference. Where a locale, converter or program is missing, the comparison
 * that needs it is skipped.
 */
#include "platform/code_page.h"

#include <gtest/gtest.h>
#include <iconv.h>
#include <locale.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cwctype>
#include <optional>
#include <sstream>
#include <string>

#include "tests/support/run_process.h"

namespace {

// Takes the byte as a number, so a message shows 0xC4 rather than a raw character that may not be
// printable.
std::string hex(unsigned byte) {
  char text[8];
  std::snprintf(text, sizeof text, "0x%02X", byte);
  return text;
}

// Works on a copy and returns char. Where char is signed, 0xE4 is negative, so expected values are
// cast to char too; comparing with the plain number 0xE4 would fail.
char lowered(unsigned byte) {
  char c = static_cast<char>(byte);
  lowerCaseAnsi(&c, 1);
  return c;
}

char uppered(unsigned byte) {
  char c = static_cast<char>(byte);
  upperCaseAnsi(&c, 1);
  return c;
}

TEST(CaseMapping, KnownPairsAndBytesWithoutPair) {
  const struct {
    unsigned upper;
    unsigned lower;
  } pairs[] = {
      {'A', 'a'},   {'Z', 'z'},   {0xC0, 0xE0}, {0xC4, 0xE4}, {0xD6, 0xF6}, {0xD8, 0xF8},
      {0xDC, 0xFC}, {0xDE, 0xFE}, {0x8A, 0x9A}, {0x8C, 0x9C}, {0x8E, 0x9E}, {0x9F, 0xFF},
  };
  // Four checks for each pair: 0x9F must lower to 0xFF, 0xFF must rise to 0x9F, and both must stay
  // put when they already have the wanted case.
  for (const auto& pair : pairs) {
    EXPECT_EQ(lowered(pair.upper), static_cast<char>(pair.lower)) << hex(pair.upper);
    EXPECT_EQ(uppered(pair.lower), static_cast<char>(pair.upper)) << hex(pair.lower);
    EXPECT_EQ(lowered(pair.lower), static_cast<char>(pair.lower)) << hex(pair.lower);
    EXPECT_EQ(uppered(pair.upper), static_cast<char>(pair.upper)) << hex(pair.upper);
  }
  // Neighbours of the letter ranges, signs inside them, and letters whose other
  // form Windows-1252 lacks (sharp s, micro sign, f with hook).
  const unsigned unpaired[] = {0x00, '@',  '[',  '`',  '{',  '5',  0xD7, 0xF7, 0xDF,
                               0xB5, 0x83, 0x8B, 0x9B, 0x8D, 0xAA, 0xBA, 0xBF, 0x80};
  for (unsigned byte : unpaired) {
    EXPECT_EQ(lowered(byte), static_cast<char>(byte)) << hex(byte);
    EXPECT_EQ(uppered(byte), static_cast<char>(byte)) << hex(byte);
  }
}

TEST(CaseMapping, EveryByteRoundTripsThroughItsPair) {
  int pairs = 0;
  for (unsigned byte = 0; byte < 256; ++byte) {
    const auto upper = static_cast<unsigned char>(uppered(byte));
    const auto lower = static_cast<unsigned char>(lowered(byte));
    // A byte is an upper-case letter, a lower-case letter or neither, so at least one of the two
    // mappings must leave it alone.
    EXPECT_TRUE(upper == byte || lower == byte) << hex(byte) << " changes both ways";
    // True just for lower-case letters, so a pair is counted once: 0xE4 rises to 0xC4 and counts,
    // while 0xC4 rises to itself and does not.
    if (upper != byte) {
      ++pairs;
      EXPECT_EQ(lowered(upper), static_cast<char>(byte)) << hex(byte);
      EXPECT_EQ(uppered(upper), static_cast<char>(upper)) << hex(byte);
    }
    if (lower != byte) {
      EXPECT_EQ(uppered(lower), static_cast<char>(byte)) << hex(byte);
      EXPECT_EQ(lowered(lower), static_cast<char>(lower)) << hex(byte);
    }
  }
  // 26 ASCII letters, 30 in 0xE0-0xFE, four in 0x80-0x9F.
  EXPECT_EQ(pairs, 60);
}

TEST(CaseMapping, WorksOnAWholeBufferInPlace) {
  // A hex escape runs on for as long as hex digits follow. The characters after these escapes (r,
  // space, !) are none, so each escape ends where it should.
  std::string text = "Hello \xC4rger \xDF \\ \xD7 Y\xFF!";
  std::string copy = text;
  upperCaseAnsi(&copy[0], copy.size());
  EXPECT_EQ(copy, "HELLO \xC4RGER \xDF \\ \xD7 Y\x9F!");
  lowerCaseAnsi(&copy[0], copy.size());
  EXPECT_EQ(copy, "hello \xE4rger \xDF \\ \xD7 y\xFF!");
  // Five bytes cover just "Hello"; the 0xC4 at index 6 lies outside and must keep its upper case.
  lowerCaseAnsi(&text[0], 5);
  EXPECT_EQ(text.substr(0, 7), "hello \xC4") << "only the given length changes";
}

// Windows maps a byte through the Unicode case rules and keeps it when the other
// form is not in the code page; glibc's tables give the same answer.
TEST(CaseMapping, AgreesWithUnicodeCaseRulesOfGlibc) {
  // A locale object of its own gives the Unicode rules to the _l functions without changing the
  // locale of the whole test process.
  const locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
  const iconv_t decode = iconv_open("WCHAR_T", "CP1252");
  const iconv_t encode = iconv_open("CP1252", "WCHAR_T");
  const bool ready = utf8 != static_cast<locale_t>(0) && decode != reinterpret_cast<iconv_t>(-1) &&
                     encode != reinterpret_cast<iconv_t>(-1);
  // iconv moves the pointers and counts it is given, so they come in by value and the caller's
  // stay as they were. The first call, with null arguments, puts the converter back in its initial
  // state, so that a failed conversion cannot affect the next one.
  auto convert = [](iconv_t cd, char* in, std::size_t inSize, char* out, std::size_t outSize) {
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    return iconv(cd, &in, &inSize, &out, &outSize) != static_cast<std::size_t>(-1);
  };
  for (unsigned byte = 0; ready && byte < 256; ++byte) {
    char in = static_cast<char>(byte);
    wchar_t wide = 0;
    // A byte the converter rejects has no character and so no case; both mappings must hand it
    // back unchanged.
    if (!convert(decode, &in, 1, reinterpret_cast<char*>(&wide), sizeof wide)) {
      EXPECT_EQ(lowered(byte), in) << hex(byte) << " is no character";
      EXPECT_EQ(uppered(byte), in) << hex(byte) << " is no character";
      continue;
    }
    const wint_t forms[] = {towlower_l(static_cast<wint_t>(wide), utf8),
                            towupper_l(static_cast<wint_t>(wide), utf8)};
    // Starts from the byte itself, so a form that cannot be encoded leaves it in place. 0xFF rises
    // to U+0178, which is 0x9F; the micro sign 0xB5 rises to U+039C, which has no byte, and so
    // stays 0xB5.
    char expected[2] = {in, in};
    for (int i = 0; i < 2; ++i) {
      wchar_t form = static_cast<wchar_t>(forms[i]);
      char narrow = 0;
      if (convert(encode, reinterpret_cast<char*>(&form), sizeof form, &narrow, 1)) {
        expected[i] = narrow;
      }
    }
    EXPECT_EQ(lowered(byte), expected[0]) << hex(byte);
    EXPECT_EQ(uppered(byte), expected[1]) << hex(byte);
  }
  if (encode != reinterpret_cast<iconv_t>(-1)) iconv_close(encode);
  if (decode != reinterpret_cast<iconv_t>(-1)) iconv_close(decode);
  if (utf8 != static_cast<locale_t>(0)) freelocale(utf8);
  // Comes last because GTEST_SKIP returns from the test: whatever was opened has been closed by
  // then.
  if (!ready) GTEST_SKIP() << "no C.UTF-8 locale or no CP1252 converter in this C library";
}

TEST(AnsiToOem, KnownBytes) {
  const struct {
    unsigned ansi;
    unsigned oem;
  } cases[] = {
      {0xC4, 0x8E}, {0xE4, 0x84}, {0xD6, 0x99}, {0xF6, 0x94}, {0xDC, 0x9A}, {0xFC, 0x81},
      {0xDF, 0xE1}, {0xE9, 0x82}, {0x80, '?'},  {0x41, 0x41}, {0x00, 0x00}, {0x9F, '?'},
      {0x83, 0x9F}, {0xA0, 0xFF}, {0xFF, 0x98}, {0x81, '?'},
  };
  for (const auto& c : cases) {
    // Built from a count and a character, so the 0x00 case is a string of one byte and not an
    // empty one.
    std::string text(1, static_cast<char>(c.ansi));
    ansiToOem(text);
    EXPECT_EQ(text, std::string(1, static_cast<char>(c.oem))) << hex(c.ansi);
  }
}

// Looks for an executable `program` in the directories of PATH, as a shell would, but passes over
// empty entries. An unset PATH counts as empty, since a string cannot be made from a null pointer.
bool onPath(const std::string& program) {
  const char* path = std::getenv("PATH");
  std::istringstream dirs(path ? path : "");
  std::string dir;
  while (std::getline(dirs, dir, ':')) {
    if (!dir.empty() && ::access((dir + "/" + program).c_str(), X_OK) == 0) return true;
  }
  return false;
}

// What the iconv program makes of one Windows-1252 byte in the encoding `to`,
// or nothing when it rejects the byte.
std::optional<std::string> iconvAnsiByte(unsigned byte, const char* to) {
  // The byte travels as a three-digit octal escape, which the shell's printf turns back into one
  // byte: 0xC4 becomes \304. The padding keeps the escape at three digits for small bytes too.
  char command[96];
  std::snprintf(command, sizeof command, "printf '\\%03o' | iconv -f CP1252 -t %s 2>/dev/null",
                byte, to);
  return shellOutput(command);
}

// The iconv program's code page 850 byte for one Windows-1252 byte, or '?'
// when it rejects the byte.
char iconvAnsiToOem(unsigned byte) {
  // No output, empty output and output of more than one byte all count as a rejection.
  const std::optional<std::string> out = iconvAnsiByte(byte, "CP850");
  return out && out->size() == 1 ? (*out)[0] : '?';
}

TEST(AnsiToOem, EveryByteAgreesWithIconvInOneString) {
  if (!onPath("iconv")) GTEST_SKIP() << "iconv is not on PATH";
  std::string text;
  // The counter is wider than a byte; an unsigned char would wrap from 255 to 0 and the loop would
  // not end. The text starts with a zero byte, so the conversion must go by length and not stop at
  // a terminator.
  for (unsigned byte = 0; byte < 256; ++byte) text += static_cast<char>(byte);
  ansiToOem(text);
  ASSERT_EQ(text.size(), 256u);
  for (unsigned byte = 0; byte < 256; ++byte) {
    EXPECT_EQ(text[byte], iconvAnsiToOem(byte)) << hex(byte);
  }
}

// The iconv program's UTF-8 for one Windows-1252 byte, or "" when it rejects
// the byte.
std::string iconvAnsiToUtf8(unsigned byte) { return iconvAnsiByte(byte, "UTF-8").value_or(""); }

TEST(AnsiToUtf8, EveryByteAgreesWithIconvAndTheFiveGapsAreC1Controls) {
  if (!onPath("iconv")) GTEST_SKIP() << "iconv is not on PATH";
  std::string text;
  for (unsigned byte = 0; byte < 256; ++byte) text += static_cast<char>(byte);
  const std::string utf8 = ansiToUtf8(text);
  // Start of the current byte's sequence in `utf8`. Sequences differ in length, so it advances by
  // the size of each expected one.
  std::size_t at = 0;
  std::string rejected;
  for (unsigned byte = 0; byte < 256; ++byte) {
    std::string want = iconvAnsiToUtf8(byte);
    if (want.empty()) {
      rejected += hex(byte) + " ";
      // U+0080 to U+00BF are encoded as 0xC2 followed by the same number, so the gap 0x81 must
      // come out as C2 81.
      want = {static_cast<char>(0xC2), static_cast<char>(byte)};
    }
    // Fatal, because substr throws once `at` lies beyond the end.
    ASSERT_LE(at + want.size(), utf8.size()) << hex(byte);
    EXPECT_EQ(utf8.substr(at, want.size()), want) << hex(byte);
    at += want.size();
  }
  // Nothing may follow the sequence of the last byte.
  EXPECT_EQ(at, utf8.size());
  EXPECT_EQ(rejected, "0x81 0x8D 0x8F 0x90 0x9D ") << "the bytes Windows-1252 leaves unassigned";
}

TEST(AnsiToUtf8, CodePointsOfKnownBytes) {
  const struct {
    unsigned byte;
    char32_t point;
  } cases[] = {{0x00, 0x00}, {0x41, 0x41},   {0x7F, 0x7F},   {0x80, 0x20AC},
               {0x81, 0x81}, {0x96, 0x2013}, {0x9F, 0x0178}, {0xA0, 0xA0},
               {0xC4, 0xC4}, {0xFF, 0xFF},   {0x9D, 0x9D},   {0x93, 0x201C}};
  for (const auto& c : cases) {
    EXPECT_EQ(ansiCodePoint(static_cast<unsigned char>(c.byte)), c.point) << hex(c.byte);
  }
  EXPECT_EQ(ansiToUtf8(""), "");
  // Mixes the lengths: 0xFC takes two bytes in UTF-8, the euro sign 0x80 and the quotes 0x93 and
  // 0x94 take three, and the ASCII letters one.
  EXPECT_EQ(ansiToUtf8("Fr\xFChschicht \x80 \x93x\x94"),
            "Fr\xC3\xBChschicht \xE2\x82\xAC \xE2\x80\x9Cx\xE2\x80\x9D");
}

}  // namespace
