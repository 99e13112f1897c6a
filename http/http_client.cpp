#include "http/http_client.h"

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

FetchTimeLimits activeLimits = kFetchTimeLimits;

constexpr std::size_t kTransferBufferSize = 512;
constexpr const char* kPostContentType = "Content-Type: application/x-www-form-urlencoded\r\n";
constexpr const char* kAcceptLine =
    "Accept: image/gif, image/x-xbitmap, image/jpeg, image/pjpeg, application/vnd.ms-excel, "
    "application/msword, application/vnd.ms-powerpoint, */*\r\n";

// The most body capacity that a Content-Length line may reserve ahead.
constexpr std::size_t kMaxBodyReserve = std::size_t{64} << 20;

// The Content-Length that `head` announces, capped at kMaxBodyReserve; 0 when it names none.
// Only a capacity hint: the body is still read until the server closes.
std::size_t announcedBodyLength(const std::string& head) {
  static const std::string kName = "\ncontent-length:";
  const auto sameLetter = [](char a, char b) {
    return std::tolower(static_cast<unsigned char>(a)) == b;
  };
  auto at = std::search(head.begin(), head.end(), kName.begin(), kName.end(), sameLetter);
  if (at == head.end()) return 0;
  at += static_cast<std::ptrdiff_t>(kName.size());
  while (at != head.end() && (*at == ' ' || *at == '\t')) ++at;
  std::size_t length = 0;
  for (; at != head.end() && std::isdigit(static_cast<unsigned char>(*at)) != 0; ++at) {
    length = std::min(kMaxBodyReserve, length * 10 + static_cast<std::size_t>(*at - '0'));
  }
  return length;
}

}  // namespace

void setFetchTimeLimitsForTesting(const FetchTimeLimits& limits) { activeLimits = limits; }

bool readResponse(const Socket& socket, std::chrono::milliseconds idleLimit,
                  SteadyClock::time_point deadline, std::string& head, std::string& body) {
  char buffer[kTransferBufferSize];
  std::size_t received = 0;
  ReceiveStatus status = ReceiveStatus::kData;
  // Bytes of the current line other than CR and LF; a LF while it is 0 ends the head.
  int lineLength = 0;
  for (;;) {
    status = receiveBytes(socket, buffer, 1, idleLimit, deadline, received);
    if (status != ReceiveStatus::kData) break;
    head += buffer[0];
    if (buffer[0] == '\n') {
      if (lineLength == 0) break;
      lineLength = 0;
    } else if (buffer[0] != '\r') {
      ++lineLength;
    }
  }
  if (status == ReceiveStatus::kTimedOut) return false;
  // Growing a large body step by step would copy it and briefly hold it twice.
  body.reserve(body.size() + announcedBodyLength(head));
  for (;;) {
    status = receiveBytes(socket, buffer, kTransferBufferSize - 1, idleLimit, deadline, received);
    if (status != ReceiveStatus::kData) break;
    body.append(buffer, received);
  }
  return status != ReceiveStatus::kTimedOut;
}

int HttpClient::sendText(const Socket& socket, const char* text) {
  return static_cast<int>(sendBytes(socket, text, std::strlen(text)));
}

int HttpClient::exchange(const char* url, const char* extraHeader, char* body,
                         std::int32_t bodyLength, HttpTranscript& transcript) {
  const FetchTimeLimits limits = activeLimits;
  const SteadyClock::time_point deadline = SteadyClock::now() + limits.overall;
  UrlParts parts = parseUrl(url);
  if (std::strcmp(parts.scheme, "HTTP") != 0 || bodyLength < 0) return 1;

  std::uint32_t address = 0;
  if (!resolveIpv4(parts.host, address)) return 1;
  const Socket socket = openTcpSocket();
  if (!socket.isOpen()) return 1;
  const auto untilDeadline =
      std::chrono::duration_cast<std::chrono::milliseconds>(deadline - SteadyClock::now());
  if (!connectWithin(socket, address, static_cast<std::uint16_t>(parts.port & 0xFFFF),
                     std::min(limits.connect, untilDeadline))) {
    return 1;
  }
  limitSendTime(socket, limits.idle);

  if (parts.path[0] == '\0') copyTruncated(parts.path, "/", kPathCapacity);
  std::string requestText;
  const auto sendPiece = [&](const char* text) {
    sendText(socket, text);
    requestText += text;
  };
  sendPiece(body != nullptr ? "POST " : "GET ");
  sendPiece(parts.path);
  sendPiece(" HTTP/1.0\r\n");
  sendPiece(kAcceptLine);
  sendPiece("Accept-Language: en-us\r\n");
  sendPiece("Accept-Encoding: gzip, deflate\r\n");
  sendPiece("User-Agent: Mozilla/4.0\r\n");
  char buffer[kTransferBufferSize];
  if (bodyLength != 0) {
    std::snprintf(buffer, sizeof buffer, "Content-Length: %ld\r\n", static_cast<long>(bodyLength));
    sendPiece(buffer);
  }
  sendPiece("Host: ");
  sendPiece(parts.host);
  sendPiece("\r\n");
  if (extraHeader != nullptr && *extraHeader != '\0') sendPiece(extraHeader);
  sendPiece("\r\n");
  if (body != nullptr && bodyLength != 0) {
    sendBytes(socket, body, static_cast<std::size_t>(bodyLength));
    // The request text keeps the body only up to its first zero byte.
    body[bodyLength] = '\0';
    requestText += body;
  }
  transcript.requestText = std::move(requestText);

  if (!readResponse(socket, limits.idle, deadline, transcript.responseHead,
                    transcript.responseBody)) {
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
  if (result != 0) throw MessageFailure(kConnectionFailedText);
  requestText = std::move(transcript.requestText);
  responseHead = std::move(transcript.responseHead);
  responseBody = std::move(transcript.responseBody);
}

std::string fetchPage(const std::string& url) {
  HttpClient client;
  std::string requestText;
  std::string responseHead;
  std::string responseBody;
  client.request(false, url.c_str(), requestText, responseHead, responseBody);
  return responseBody;
}
