#include "app/character_references.h"

#include "platform/code_page.h"

namespace {

// HTML 4's Latin-1 names, in the order of their bytes 0xA0 to 0xFF.
constexpr const char* kLatin1Names[96] = {
    "nbsp",   "iexcl",  "cent",   "pound",  "curren", "yen",    "brvbar", "sect",   "uml",
    "copy",   "ordf",   "laquo",  "not",    "shy",    "reg",    "macr",   "deg",    "plusmn",
    "sup2",   "sup3",   "acute",  "micro",  "para",   "middot", "cedil",  "sup1",   "ordm",
    "raquo",  "frac14", "frac12", "frac34", "iquest", "Agrave", "Aacute", "Acirc",  "Atilde",
    "Auml",   "Aring",  "AElig",  "Ccedil", "Egrave", "Eacute", "Ecirc",  "Euml",   "Igrave",
    "Iacute", "Icirc",  "Iuml",   "ETH",    "Ntilde", "Ograve", "Oacute", "Ocirc",  "Otilde",
    "Ouml",   "times",  "Oslash", "Ugrave", "Uacute", "Ucirc",  "Uuml",   "Yacute", "THORN",
    "szlig",  "agrave", "aacute", "acirc",  "atilde", "auml",   "aring",  "aelig",  "ccedil",
    "egrave", "eacute", "ecirc",  "euml",   "igrave", "iacute", "icirc",  "iuml",   "eth",
    "ntilde", "ograve", "oacute", "ocirc",  "otilde", "ouml",   "divide", "oslash", "ugrave",
    "uacute", "ucirc",  "uuml",   "yacute", "thorn",  "yuml"};

struct NamedByte {
  const char* name;
  unsigned char byte;
};

// The XML names and the names of the characters at Windows-1252's 0x80-0x9F.
constexpr NamedByte kOtherNames[] = {
    {"amp", '&'},     {"lt", '<'},      {"gt", '>'},      {"quot", '"'},    {"apos", '\''},
    {"euro", 0x80},   {"sbquo", 0x82},  {"fnof", 0x83},   {"bdquo", 0x84},  {"hellip", 0x85},
    {"dagger", 0x86}, {"Dagger", 0x87}, {"circ", 0x88},   {"permil", 0x89}, {"Scaron", 0x8A},
    {"lsaquo", 0x8B}, {"OElig", 0x8C},  {"Zcaron", 0x8E}, {"lsquo", 0x91},  {"rsquo", 0x92},
    {"ldquo", 0x93},  {"rdquo", 0x94},  {"bull", 0x95},   {"ndash", 0x96},  {"mdash", 0x97},
    {"tilde", 0x98},  {"trade", 0x99},  {"scaron", 0x9A}, {"rsaquo", 0x9B}, {"oelig", 0x9C},
    {"zcaron", 0x9E}, {"Yuml", 0x9F}};

constexpr int kNoByte = -1;
constexpr char32_t kLastCodePoint = 0x10FFFF;

int byteOfName(const std::string& name) {
  for (int i = 0; i < 96; ++i) {
    if (name == kLatin1Names[i]) return 0xA0 + i;
  }
  for (const NamedByte& named : kOtherNames) {
    if (name == named.name) return named.byte;
  }
  return kNoByte;
}

int byteOfCodePoint(char32_t point) {
  // 128-159 name no Unicode character worth having; browsers read them as the
  // Windows-1252 bytes of that number, and so does this.
  if (point == 0 || point > kLastCodePoint) return kNoByte;
  if (point <= 0xFF) return static_cast<int>(point);
  for (int byte = 0x80; byte < 0xA0; ++byte) {
    if (ansiCodePoint(static_cast<unsigned char>(byte)) == point) return byte;
  }
  return kNoByte;
}

bool isDigitOf(char c, int base) {
  if (c >= '0' && c <= '9') return true;
  return base == 16 && ((c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'));
}

int digitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return c - 'A' + 10;
}

bool isAsciiAlnum(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// The byte of the reference whose "&" is at `amp`, and in `end` the position
// after its ";"; kNoByte when there is no decodable reference there.
int decodeAt(const std::string& text, std::size_t amp, std::size_t& end) {
  std::size_t at = amp + 1;
  int byte = kNoByte;
  if (at < text.size() && text[at] == '#') {
    ++at;
    int base = 10;
    if (at < text.size() && (text[at] == 'x' || text[at] == 'X')) {
      base = 16;
      ++at;
    }
    const std::size_t digits = at;
    char32_t point = 0;
    for (; at < text.size() && isDigitOf(text[at], base); ++at) {
      // Held just past the last code point, so a long number cannot wrap round.
      point = point * static_cast<char32_t>(base) + static_cast<char32_t>(digitValue(text[at]));
      if (point > kLastCodePoint) point = kLastCodePoint + 1;
    }
    if (at == digits) return kNoByte;
    byte = byteOfCodePoint(point);
  } else {
    const std::size_t name = at;
    while (at < text.size() && isAsciiAlnum(text[at])) ++at;
    if (at == name) return kNoByte;
    byte = byteOfName(text.substr(name, at - name));
  }
  if (at >= text.size() || text[at] != ';') return kNoByte;
  end = at + 1;
  return byte;
}

}  // namespace

std::string decodeCharacterReferences(const std::string& text) {
  std::string result;
  result.reserve(text.size());
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t amp = text.find('&', at);
    if (amp == std::string::npos) {
      result.append(text, at, std::string::npos);
      break;
    }
    result.append(text, at, amp - at);
    std::size_t end = 0;
    const int byte = decodeAt(text, amp, end);
    if (byte == kNoByte) {
      // Kept as written; the next "&" may still begin a reference.
      result.push_back('&');
      at = amp + 1;
    } else {
      result.push_back(static_cast<char>(byte));
      at = end;
    }
  }
  return result;
}
