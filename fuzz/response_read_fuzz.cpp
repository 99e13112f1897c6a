// The response reader over any bytes, delivered through a real socket pair in
// chunks the input chooses: the head is the bytes sent through the first
// empty line, and the body is the rest, or with a marker the rest from the
// marker's first occurrence on (nothing without one); a body with a
// Content-Length may end anywhere from that length on.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/page_fuzz_support.h"
#include "http/http_client.h"

namespace {

// The length of the head: through the first LF that follows nothing but CRs
// since the line began, or everything when there is none.
std::size_t headLength(const std::string& response) {
  std::size_t lineBytes = 0;
  for (std::size_t i = 0; i < response.size(); ++i) {
    if (response[i] == '\n') {
      if (lineBytes == 0) return i + 1;
      lineBytes = 0;
    } else if (response[i] != '\r') {
      ++lineBytes;
    }
  }
  return response.size();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // First byte: how many chunk sizes follow (its low 3 bits) and which marker,
  // if any, the body is kept from (the rest); then the sizes; then the response.
  if (size == 0) return 0;
  const std::size_t sizeCount = data[0] % 8;
  const std::string_view markers[] = {"", "artist", "<TR><TD CLASS=CELL COLSPAN=4>", "a", "\r\n"};
  const std::string_view marker = markers[data[0] / 8 % 5];
  if (size < 1 + sizeCount) return 0;
  std::vector<std::size_t> sizes;
  for (std::size_t i = 0; i < sizeCount; ++i) sizes.push_back(std::size_t{data[1 + i]} + 1);
  if (sizes.empty()) sizes.push_back(4096);
  const std::string response(reinterpret_cast<const char*>(data) + 1 + sizeCount,
                             size - 1 - sizeCount);

  std::string head;
  ByteBuffer body;
  if (!readThroughSocketPair(response, sizes, marker, head, body)) std::abort();
  if (head.size() != headLength(response)) std::abort();
  if (response.compare(0, head.size(), head) != 0) std::abort();
  const std::string_view rest = std::string_view(response).substr(head.size());
  const auto keptOf = [&](std::string_view bytes) {
    const std::size_t kept = marker.empty() ? 0 : bytes.find(marker);
    return kept == std::string_view::npos ? std::string_view() : bytes.substr(kept);
  };
  const std::string_view whole = keptOf(rest);
  // A body complete at its announced length may end there or with any bytes
  // that came along; without a length it is the rest.
  std::size_t announced = 0;
  const std::string_view least =
      announcedLength(head, announced) ? keptOf(rest.substr(0, announced)) : whole;
  const std::string_view got = body.view();
  if (got.substr(0, least.size()) != least || whole.substr(0, got.size()) != got) std::abort();
  return 0;
}
