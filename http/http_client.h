#pragma once

#include <chrono>
#include <cstdint>
#include <string>

#include "http/url_parts.h"
#include "platform/socket.h"

// How long one fetch may take. Reaching a limit fails the fetch.
struct FetchTimeLimits {
  std::chrono::milliseconds connect;  // for the connection to be accepted
  std::chrono::milliseconds idle;     // without a byte while sending or reading
  std::chrono::milliseconds overall;  // for the whole fetch, from its start
};

constexpr std::chrono::milliseconds kConnectTimeout{10000};
constexpr std::chrono::milliseconds kIdleTimeout{10000};
constexpr std::chrono::milliseconds kFetchTimeout{30000};
constexpr FetchTimeLimits kFetchTimeLimits = {kConnectTimeout, kIdleTimeout, kFetchTimeout};

// Test hook: replaces the limits of every later fetch in this process, so that
// tests of stalled servers end quickly. The program never calls it.
void setFetchTimeLimitsForTesting(const FetchTimeLimits& limits);

// One HTTP exchange's record: what went out and what came back, split at the
// first empty line of the response.
struct HttpTranscript {
  std::string requestText;
  std::string responseHead;
  std::string responseBody;
};

// One HTTP/1.0 request and response over a fresh TCP connection. Holds no
// data; make one per fetch.
class HttpClient {
 public:
  virtual ~HttpClient() = default;

  // Splits a URL by the lenient rules of the client; never fails.
  static UrlParts parseUrl(const char* url);

  // GET (or POST of the form body in `requestText`) of `url`. On success the
  // three strings receive the transcript; on failure throws MessageFailure
  // with "<Connection Failed>" and leaves them untouched.
  void request(bool isPost, const char* url, std::string& requestText, std::string& responseHead,
               std::string& responseBody);

  // One exchange: 0 on success, 1 on failure (scheme other than HTTP, a host
  // that does not resolve, no connection, a time limit reached). A given body
  // buffer needs one byte of room after `bodyLength` bytes.
  int exchange(const char* url, const char* extraHeader, char* body, std::int32_t bodyLength,
               HttpTranscript& transcript);

  // Sends the bytes of `text` with one send; gives what send gave.
  static int sendText(const Socket& socket, const char* text);
};

// Reads one response from `socket`, appending to `head` and `body`: the head one byte at a time
// through its first empty line (LF alone ends a line, CRs alone make no line non-empty), then the
// body until the peer closes or an error ends it. False when a time limit was reached.
bool readResponse(const Socket& socket, std::chrono::milliseconds idleLimit,
                  SteadyClock::time_point deadline, std::string& head, std::string& body);

// GETs `url` and returns the response body exactly as received; throws
// MessageFailure("<Connection Failed>") when the exchange fails.
std::string fetchPage(const std::string& url);
