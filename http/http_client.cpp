#include "http/http_client.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <limits>
#include <utility>
#include <vector>

#include "http/message_failure.h"
#include "platform/socket.h"

namespace {

constexpr std::size_t kTransferBufferSize = 512;
// The body's first room: a whole ordinary page fits, in one small mapping.
constexpr std::size_t kFirstBodyRoom = 16 * 1024;
// Later receives ask for room for as many bytes as came and were not kept
// (the head, and a body dropped as it comes), within these bounds; the body
// that is kept doubles its room as it grows. So a large page takes few
// receives either way. Larger receives were no faster.
constexpr std::size_t kLeastReadRoom = kFirstBodyRoom / 4;
constexpr std::size_t kMostReadRoom = 512 * 1024;
// The port a Host line leaves unsaid.
constexpr int kDefaultPort = 80;
constexpr const char* kPostContentType = "Content-Type: application/x-www-form-urlencoded\r\n";
constexpr const char* kAcceptLine =
    "Accept: image/gif, image/x-xbitmap, image/jpeg, image/pjpeg, application/vnd.ms-excel, "
    "application/msword, application/vnd.ms-powerpoint, */*\r\n";

// How many of the `count` bytes still belong to the head, whose current line
// holds `lineLength` bytes other than CR and LF; `complete` is set when the
// head ends among them (at a LF while that count is 0).
std::size_t headBytesIn(const char* bytes, std::size_t count, std::size_t& lineLength,
                        bool& complete) {
  for (std::size_t i = 0; i < count; ++i) {
    if (bytes[i] == '\n') {
      if (lineLength == 0) {
        complete = true;
        return i + 1;
      }
      lineLength = 0;
    } else if (bytes[i] != '\r') {
      ++lineLength;
    }
  }
  return count;
}

// The first occurrence of `marker` in `text`, or npos. Every byte before the
// marker passes through here, so it looks at 16 places at once for the
// marker's first and last byte, a pair that is rare in ordinary markup, and
// compares the rest only where both match.
std::size_t findMarker(std::string_view text, std::string_view marker) {
  const std::size_t length = marker.size();
  std::size_t from = 0;
#if defined(__SSE2__)
  if (length >= 2 && text.size() >= length) {
    constexpr std::size_t kLanes = 16;
    const __m128i first = _mm_set1_epi8(marker.front());
    const __m128i last = _mm_set1_epi8(marker.back());
    // Both loads of a step stay within the text.
    for (; from + kLanes + length - 1 <= text.size(); from += kLanes) {
      const char* at = text.data() + from;
      const __m128i starts = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
      const __m128i ends = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + length - 1));
      auto candidates = static_cast<unsigned>(_mm_movemask_epi8(
          _mm_and_si128(_mm_cmpeq_epi8(starts, first), _mm_cmpeq_epi8(ends, last))));
      for (; candidates != 0; candidates &= candidates - 1) {
        const auto lane = static_cast<std::size_t>(__builtin_ctz(candidates));
        if (std::memcmp(at + lane + 1, marker.data() + 1, length - 2) == 0) return from + lane;
      }
    }
  }
#endif
  const std::size_t rest = text.substr(from).find(marker);
  return rest == std::string_view::npos ? rest : from + rest;
}

// Drops the body bytes before the first `marker`. Until it turns up, only its
// length less one byte is kept, enough to find a marker cut by a read.
void dropBeforeMarker(ByteBuffer& body, std::string_view marker, bool& found) {
  const std::size_t at = findMarker(body.view(), marker);
  if (at != std::string_view::npos) {
    body.dropFront(at);
    found = true;
  } else if (body.size() >= marker.size()) {
    body.dropFront(body.size() - (marker.size() - 1));
  }
}

// The head's first room; powers of two from here reach kMaxHeadBytes exactly.
constexpr std::size_t kFirstHeadRoom = 4096;
static_assert((kMaxHeadBytes & (kMaxHeadBytes - 1)) == 0, "the head cap is a power of two");

// Makes room for `needed` bytes of head by doubling, to kMaxHeadBytes at most
// (`needed` never exceeds it). A string left to grow by itself would double
// past the cap; one asked for less than twice its room takes twice anyway.
void growHead(std::string& head, std::size_t needed) {
  if (head.capacity() >= needed) return;
  std::size_t room = kFirstHeadRoom;
  while (room < needed) room *= 2;
  head.reserve(std::min(room, kMaxHeadBytes));
}

void raiseOnFailure(int result) {
  if (result != 0) throw MessageFailure(kConnectionFailedText);
}

}  // namespace

FetchBudget runFetchBudget(const FetchTimeLimits& limits) {
  return {limits, steadyNow() + limits.run};
}

bool announcedLength(std::string_view head, std::size_t& length) {
  constexpr std::string_view kName = "content-length:";
  for (std::size_t start = 0; start < head.size();) {
    const std::size_t end = std::min(head.find('\n', start), head.size());
    std::string_view line = head.substr(start, end - start);
    start = end + 1;
    if (line.size() < kName.size()) continue;
    bool named = true;
    for (std::size_t i = 0; i < kName.size() && named; ++i) {
      named = std::tolower(static_cast<unsigned char>(line[i])) == kName[i];
    }
    if (!named) continue;
    line.remove_prefix(kName.size());
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
    while (!line.empty() && blank(line.front())) line.remove_prefix(1);
    while (!line.empty() && blank(line.back())) line.remove_suffix(1);
    if (line.empty()) return false;
    std::size_t value = 0;
    for (const char c : line) {
      if (c < '0' || c > '9') return false;
      const auto digit = static_cast<std::size_t>(c - '0');
      if (value > (std::numeric_limits<std::size_t>::max() - digit) / 10) return false;
      value = value * 10 + digit;
    }
    length = value;
    return true;
  }
  return false;
}

bool readResponse(const Socket& socket, std::chrono::milliseconds idleLimit,
                  SteadyClock::time_point deadline, std::string& head, ByteBuffer& body,
                  std::string_view dropBefore) {
  bool headComplete = false;
  std::size_t lineLength = 0;
  bool markerFound = dropBefore.empty();
  std::size_t bodyBytes = 0;
  bool withinLimits = true;
  bool lengthAnnounced = false;
  std::size_t bodyLength = 0;
  // Once the announced length has come, only bytes already waiting are read.
  bool announcedBodyHere = false;
  std::size_t arrived = 0;
  for (;;) {
    // Straight into the body's own memory: the bytes are never copied again.
    char* room =
        body.spare(arrived == 0 ? kFirstBodyRoom
                                : std::clamp(arrived - body.size(), kLeastReadRoom, kMostReadRoom));
    const std::size_t left = std::min(body.capacity() - body.size(), kMostReadRoom);
    std::size_t received = 0;
    const ReceiveStatus status = receiveBytes(
        socket, room, left, announcedBodyHere ? std::chrono::milliseconds(0) : idleLimit, deadline,
        received);
    if (status != ReceiveStatus::kData) {
      withinLimits = status != ReceiveStatus::kTimedOut || announcedBodyHere;
      break;
    }
    arrived += received;
    std::size_t headPart = 0;
    if (!headComplete) {
      headPart = headBytesIn(room, received, lineLength, headComplete);
      if (head.size() + headPart > kMaxHeadBytes) {
        withinLimits = false;
        break;
      }
      growHead(head, head.size() + headPart);
      head.append(room, headPart);
      if (!headComplete) continue;
      lengthAnnounced = announcedLength(head, bodyLength);
    }
    // The body is empty while the head goes on, so the head's bytes lead.
    body.commit(received);
    body.dropFront(headPart);
    bodyBytes += received - headPart;
    if (bodyBytes > kMaxBodyBytes) {
      withinLimits = false;
      break;
    }
    if (!markerFound) dropBeforeMarker(body, dropBefore, markerFound);
    // The whole body announced has come: the server need not close first.
    announcedBodyHere = lengthAnnounced && bodyBytes >= bodyLength;
  }
  if (!withinLimits) std::string().swap(head);
  // Without its marker nothing of the body is wanted.
  if (!withinLimits || !markerFound) body.release();
  return withinLimits;
}

std::string requestHead(const UrlParts& parts, bool isPost, std::int32_t bodyLength,
                        const char* extraHeader, HostLine hostLine) {
  const char* path = parts.path[0] == '\0' ? "/" : parts.path;
  const int port = parts.port & 0xFFFF;
  std::string head;
  head.reserve(kTransferBufferSize + std::strlen(path) + std::strlen(parts.host) +
               (extraHeader != nullptr ? std::strlen(extraHeader) : 0));
  head += isPost ? "POST " : "GET ";
  head += path;
  head += " HTTP/1.0\r\n";
  head += kAcceptLine;
  head +=
      "Accept-Language: en-us\r\n"
      "Accept-Encoding: gzip, deflate\r\n"
      "User-Agent: Mozilla/4.0\r\n";
  if (bodyLength != 0) {
    char line[kTransferBufferSize];
    std::snprintf(line, sizeof line, "Content-Length: %ld\r\n", static_cast<long>(bodyLength));
    head += line;
  }
  head += "Host: ";
  head += parts.host;
  if (hostLine == HostLine::nameAndPort && port != kDefaultPort) {
    head += ':';
    head += std::to_string(port);
  }
  head += "\r\n";
  if (extraHeader != nullptr) head += extraHeader;
  head += "\r\n";
  return head;
}

long HttpClient::sendText(const Socket& socket, std::string_view text) {
  long total = 0;
  while (!text.empty()) {
    const long sent = sendBytes(socket, text.data(), text.size());
    if (sent <= 0) return total == 0 ? sent : total;
    total += sent;
    text.remove_prefix(static_cast<std::size_t>(sent));
  }
  return total;
}

int HttpClient::exchange(const char* url, const char* extraHeader, char* body,
                         std::int32_t bodyLength, HttpTranscript& transcript,
                         std::string_view dropBefore, const FetchBudget& budget,
                         HostLine hostLine) {
  const FetchTimeLimits& limits = budget.limits;
  const SteadyClock::time_point start = steadyNow();
  const SteadyClock::time_point deadline = std::min(budget.runDeadline, start + limits.overall);
  // Resolving the name and connecting share the connect limit.
  const SteadyClock::time_point connectDeadline = std::min(deadline, start + limits.connect);
  const auto untilConnectDeadline = [&] {
    return std::max(std::chrono::milliseconds(0),
                    std::chrono::ceil<std::chrono::milliseconds>(connectDeadline - steadyNow()));
  };
  const UrlParts parts = parseUrl(url);
  if (std::strcmp(parts.scheme, "HTTP") != 0 || bodyLength < 0) return 1;
  // A run whose time is up sends nothing more.
  if (start >= deadline) return 1;

  std::uint32_t address = 0;
  if (!resolveIpv4(parts.host, address, untilConnectDeadline())) return 1;
  const Socket socket = openTcpSocket();
  if (!socket.isOpen()) return 1;
  if (!connectWithin(socket, address, static_cast<std::uint16_t>(parts.port & 0xFFFF),
                     untilConnectDeadline())) {
    return 1;
  }
  limitSendTime(socket, limits.idle);

  // The whole request goes out in one send: a server that reads it in one
  // receive sees it whole.
  std::string request = requestHead(parts, body != nullptr, bodyLength, extraHeader, hostLine);
  std::string requestText = request;
  if (body != nullptr && bodyLength != 0) {
    request.append(body, static_cast<std::size_t>(bodyLength));
    // The request text keeps the body only up to its first zero byte.
    body[bodyLength] = '\0';
    requestText += body;
  }
  sendText(socket, request);
  transcript.requestText = std::move(requestText);

  if (!readResponse(socket, limits.idle, deadline, transcript.responseHead, transcript.responseBody,
                    dropBefore)) {
    return 1;
  }
  return 0;
}

void HttpClient::request(bool isPost, const char* url, std::string& requestText,
                         std::string& responseHead, std::string& responseBody) {
  HttpTranscript transcript;
  int result = 1;
  if (!isPost) {
    result = exchange(url, nullptr, nullptr, 0, transcript);
  } else if (requestText.size() <=
             static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) {
    // The exchange stores a zero byte after the body, hence the extra byte.
    std::vector<char> body(requestText.begin(), requestText.end());
    body.push_back('\0');
    result = exchange(url, kPostContentType, body.data(),
                      static_cast<std::int32_t>(requestText.size()), transcript);
  }
  raiseOnFailure(result);
  requestText = std::move(transcript.requestText);
  responseHead = std::move(transcript.responseHead);
  responseBody.assign(transcript.responseBody.view());
}

bool isGoodAnswerHead(std::string_view head) {
  constexpr std::string_view kProtocol = "HTTP/";
  const std::string_view statusLine = head.substr(0, head.find('\n'));
  if (statusLine.substr(0, kProtocol.size()) != kProtocol) return false;
  const std::size_t code = statusLine.find_first_not_of(' ', statusLine.find(' '));
  // A line without a blank, or with blanks alone after it, has no code.
  if (code == std::string_view::npos || code + 3 > statusLine.size()) return false;
  const auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
  return statusLine[code] == '2' && isDigit(statusLine[code + 1]) && isDigit(statusLine[code + 2]);
}

FetchedPage fetchAnsweredPage(const std::string& url, std::string_view dropBefore,
                              const FetchBudget& budget, HostLine hostLine) {
  HttpClient client;
  HttpTranscript transcript;
  raiseOnFailure(
      client.exchange(url.c_str(), nullptr, nullptr, 0, transcript, dropBefore, budget, hostLine));
  // Without a byte of the answer the head is empty, and so no good answer.
  const bool good = isGoodAnswerHead(transcript.responseHead);
  return {std::move(transcript.responseBody), good};
}

ByteBuffer fetchPage(const std::string& url, std::string_view dropBefore,
                     const FetchBudget& budget) {
  return std::move(fetchAnsweredPage(url, dropBefore, budget).body);
}
