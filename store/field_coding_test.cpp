/*
 * Pins the exact bytes of the coding and how reading behaves where the bytes run out. The first
 * test writes two numbers and reads them back from the string and from a stream; the second walks
 * two fields with nextField and then tries cut ones.
 */
#include "store/field_coding.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace {

TEST(FieldCoding, NumbersAreFourBytesLittleEndian) {
  std::string bytes;
  putFixed32(bytes, 0x04030201u);
  putFixed32(bytes, 0xFFFFFFFFu);
  EXPECT_EQ(bytes, std::string("\x01\x02\x03\x04\xFF\xFF\xFF\xFF", 8));
  EXPECT_EQ(fixed32At(bytes, 0), 0x04030201u);
  EXPECT_EQ(fixed32At(bytes, 4), 0xFFFFFFFFu);
  // Seven bytes hold one whole number and three bytes of the next, so the second read comes up
  // short.
  std::istringstream in(bytes.substr(0, 7));
  std::uint32_t value = 0;
  EXPECT_TRUE(getFixed32(in, value));
  EXPECT_EQ(value, 0x04030201u);
  EXPECT_FALSE(getFixed32(in, value)) << "three bytes are no number";
}

TEST(FieldCoding, AFieldIsReadOnlyWhenItsBytesAreAllThere) {
  std::string bytes;
  appendField(bytes, "ab");
  appendField(bytes, "");
  // The size 10 is given because a plain literal would end at its first zero byte: 4 + 2 bytes for
  // "ab", 4 for the empty field.
  ASSERT_EQ(bytes, std::string("\x02\0\0\0ab\0\0\0\0", 10));
  std::size_t at = 0;
  std::string_view field;
  ASSERT_TRUE(nextField(bytes, at, field));
  EXPECT_EQ(field, "ab");
  ASSERT_TRUE(nextField(bytes, at, field));
  EXPECT_EQ(field, "");
  EXPECT_EQ(at, bytes.size());
  EXPECT_FALSE(nextField(bytes, at, field)) << "nothing after the last field";

  struct {
    const char* name;
    std::string bytes;
  } cut[] = {
      {"inside the length", std::string("\x02\0\0", 3)},
      {"inside the bytes", std::string("\x02\0\0\0a", 5)},
      {"a length far beyond the end", std::string("\xFF\xFF\xFF\xFFxyz", 7)},
  };
  for (const auto& c : cut) {
    std::size_t start = 0;
    EXPECT_FALSE(nextField(c.bytes, start, field)) << c.name;
    EXPECT_EQ(start, 0u) << c.name << ": nothing moved";
  }
  // bytes.size() - at would wrap round to a huge number here, so nextField has to compare the
  // start first.
  std::size_t past = bytes.size() + 1;
  EXPECT_FALSE(nextField(bytes, past, field)) << "a start past the end";
}

}  // namespace
