#pragma once
// The binary coding of the files this program writes: unsigned 32-bit
// numbers as 4 bytes little-endian, and length-prefixed fields, a field's
// length as such a number followed by its bytes. The store's records
// (store/playlist_entry.h) and the history's pending records are made of
// such fields.

#include <cstddef>
#include <cstdint>
#include <istream>
#include <string>
#include <string_view>

// Appends `value` as 4 bytes little-endian.
void putFixed32(std::string& out, std::uint32_t value);
// The 4 bytes little-endian at `at` in `bytes`, which must hold them.
std::uint32_t fixed32At(std::string_view bytes, std::size_t at);
// Reads 4 bytes little-endian; false when the stream came up short.
bool getFixed32(std::istream& in, std::uint32_t& value);

// Appends one length-prefixed field.
void appendField(std::string& out, std::string_view field);
// The whole field at `at` in `bytes`, and `at` moved past it; false, with
// nothing moved, when the bytes end inside it.
bool nextField(std::string_view bytes, std::size_t& at, std::string_view& field);
// The field at `at` in `bytes`, which must hold it whole; `at` moves past it.
std::string_view fieldAt(std::string_view bytes, std::size_t& at);
