/*
 * Looks up each byte's two halves as digits, reading it unsigned so that 0xFF gives "FF " and not
 * a negative index.
 */
#include "tests/support/hex_bytes.h"

std::string hex(const std::string& bytes) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char b : bytes) {
    out += kDigits[b >> 4];
    out += kDigits[b & 15];
    out += ' ';
  }
  return out;
}
