/*
 * Turns numbers and byte strings into the stored form and back, one byte at a time with shifts, so
 * the result does not depend on the machine's byte order. nextField checks the bounds and then
 * leaves the reading to fieldAt, which relies on its caller for them.
 */
#include "store/field_coding.h"

void putFixed32(std::string& out, std::uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8) {
    out.push_back(static_cast<char>((value >> shift) & 0xFF));
  }
}

std::uint32_t fixed32At(std::string_view bytes, std::size_t at) {
  const auto byte = [&](std::size_t i) {
    // Through unsigned char first: where char is signed, 0xFF would otherwise widen to 0xFFFFFFFF
    // and overwrite the higher bytes.
    return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + i]));
  };
  return byte(0) | byte(1) << 8 | byte(2) << 16 | byte(3) << 24;
}

bool getFixed32(std::istream& in, std::uint32_t& value) {
  char bytes[4] = {};
  in.read(bytes, 4);
  if (!in) return false;
  value = fixed32At(std::string_view(bytes, 4), 0);
  return true;
}

void appendField(std::string& out, std::string_view field) {
  putFixed32(out, static_cast<std::uint32_t>(field.size()));
  out += field;
}

std::string_view fieldAt(std::string_view bytes, std::size_t& at) {
  const std::size_t length = fixed32At(bytes, at);
  const std::string_view field = bytes.substr(at + 4, length);
  at += 4 + length;
  return field;
}

bool nextField(std::string_view bytes, std::size_t& at, std::string_view& field) {
  if (at > bytes.size() || bytes.size() - at < 4) return false;
  const std::size_t length = fixed32At(bytes, at);
  // Subtracting cannot overflow here, as at + 4 + length could where size_t has 32 bits.
  if (bytes.size() - at - 4 < length) return false;
  field = fieldAt(bytes, at);
  return true;
}
