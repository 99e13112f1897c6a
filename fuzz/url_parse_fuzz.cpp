// The URL parser over any text: every piece stays within its capacity, is
// terminated, and is the piece the rules give; the port wraps in 32 bits.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "http/http_client.h"

namespace {

char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// The colon and minus sign belong to the set so that a port and its sign stay in the host field;
// the first byte outside it, such as a slash, starts the path.
bool inHostField(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '.' || c == ':';
}

void check(bool condition) {
  if (!condition) std::abort();
}

// Whether the field is terminated within its capacity and equals `want` cut
// to capacity-1 bytes.
void checkField(const char* field, std::size_t capacity, const std::string& want) {
  check(std::memchr(field, '\0', capacity) != nullptr);
  check(std::string(field) == want.substr(0, capacity - 1));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // parseUrl takes a C string, so the expected pieces must also come from the bytes before the
  // first NUL; the size bounds the search when there is none.
  const std::string url(reinterpret_cast<const char*>(data),
                        strnlen(reinterpret_cast<const char*>(data), size));
  const UrlParts parts = HttpClient::parseUrl(url.c_str());

  const std::size_t colon = url.find(':');
  // The first colon ends the scheme even when a port was meant: "host:81" gives scheme HOST and
  // host 81.
  const std::string scheme = colon == std::string::npos ? "HTTP" : url.substr(0, colon);
  std::string upperScheme;
  for (char c : scheme) upperScheme += upper(c);
  checkField(parts.scheme, kSchemeCapacity, upperScheme);

  std::size_t start = colon == std::string::npos ? 0 : colon + 1;
  if (url.compare(start, 2, "//") == 0) start += 2;
  std::size_t end = start;
  while (end < url.size() && inHostField(url[end])) ++end;
  checkField(parts.path, kPathCapacity, url.substr(end));

  std::string hostField;
  for (std::size_t i = start; i < end; ++i) hostField += upper(url[i]);
  // The cut comes before the colon is looked for, so port digits beyond the capacity are lost, and
  // a colon beyond it leaves port 80.
  hostField = hostField.substr(0, kHostCapacity - 1);
  const std::size_t portColon = hostField.find(':');
  checkField(parts.host, kHostCapacity, hostField.substr(0, portColon));

  std::uint32_t port = 80;
  if (portColon != std::string::npos) {
    std::size_t i = portColon + 1;
    const bool negative = i < hostField.size() && hostField[i] == '-';
    if (negative) ++i;
    std::uint32_t value = 0;
    for (; i < hostField.size() && hostField[i] >= '0' && hostField[i] <= '9'; ++i) {
      // Unsigned arithmetic makes the wrap well defined: 4294967297 becomes 1.
      value = value * 10u + static_cast<std::uint32_t>(hostField[i] - '0');
    }
    // A colon without digits gives 0, not 80, and "-1" gives 4294967295.
    port = negative ? 0u - value : value;
  }
  check(static_cast<std::uint32_t>(parts.port) == port);
  return 0;
}
