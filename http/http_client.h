#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "http/url_parts.h"
#include "platform/byte_buffer.h"
#include "platform/socket.h"

constexpr std::chrono::milliseconds kConnectTimeout{10000};
constexpr std::chrono::milliseconds kIdleTimeout{10000};
constexpr std::chrono::milliseconds kFetchTimeout{30000};
// All the fetches of one run share this time, from the run's start: a second
// fetch gets what the first left.
constexpr std::chrono::milliseconds kRunFetchTimeout{30000};

// How long one fetch may take. Reaching a limit fails the fetch.
struct FetchTimeLimits {
  std::chrono::milliseconds connect;  // for the name to resolve and the connection to be accepted
  std::chrono::milliseconds idle;     // without a byte while sending or reading
  std::chrono::milliseconds overall;  // for the whole fetch, from its start
  std::chrono::milliseconds run = kRunFetchTimeout;  // for every fetch of a run, from its start
};

constexpr FetchTimeLimits kFetchTimeLimits = {kConnectTimeout, kIdleTimeout, kFetchTimeout,
                                              kRunFetchTimeout};

// How much one response may bring. A head or a body beyond its limit fails the
// fetch like a time-out, and what was read of it is given back at once.
constexpr std::size_t kMaxHeadBytes = std::size_t{16} << 20;
constexpr std::size_t kMaxBodyBytes = std::size_t{256} << 20;

constexpr SteadyClock::time_point kNoRunDeadline = SteadyClock::time_point::max();

// The time that fetches may take: each fetch's limits, and the point by
// which every fetch of a run must be over.
struct FetchBudget {
  FetchTimeLimits limits = kFetchTimeLimits;
  SteadyClock::time_point runDeadline = kNoRunDeadline;
};

// The budget of a run that starts now: its fetches over by limits.run from now.
FetchBudget runFetchBudget(const FetchTimeLimits& limits);

// What the Host line names besides the host: a page's own link is asked
// for by its host name alone, whatever its port; the station's pages at a
// port other than 80 name that port too, for a server that tells sites
// apart by it.
enum class HostLine { nameOnly, nameAndPort };

// One HTTP exchange's record: what went out and what came back, split at the
// first empty line of the response.
struct HttpTranscript {
  std::string requestText;
  std::string responseHead;
  ByteBuffer responseBody;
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
  // that does not resolve, no connection, a time or size limit reached). A
  // given body buffer needs one byte of room after `bodyLength` bytes. With a
  // `dropBefore` marker the response body keeps only what begins at its
  // first occurrence (nothing when it never occurs). No wait goes on past
  // `budget.runDeadline`.
  int exchange(const char* url, const char* extraHeader, char* body, std::int32_t bodyLength,
               HttpTranscript& transcript, std::string_view dropBefore = {},
               const FetchBudget& budget = {}, HostLine hostLine = HostLine::nameOnly);

  // Sends the bytes of `text` with one send, and more only to finish one
  // that went out in part; gives the bytes sent, or what a first send that
  // failed gave.
  static long sendText(const Socket& socket, std::string_view text);
};

// The head of a request for `parts`, through its empty line, as the exchange
// sends it: the request line (path "/" for an empty one), the fixed header
// lines, a Content-Length line when `bodyLength` is not 0, the Host line (the
// upper-cased host, and with HostLine::nameAndPort the port when it is not
// 80), and `extraHeader` (with its own line end).
std::string requestHead(const UrlParts& parts, bool isPost, std::int32_t bodyLength,
                        const char* extraHeader, HostLine hostLine = HostLine::nameOnly);

// Reads one response from `socket` into the empty `head` and `body`: the head
// through its first empty line (LF alone ends a line, CRs alone make no line
// non-empty), then the body until the peer closes or an error ends it, or,
// once as many bytes as the head's Content-Length announces have come, until
// no more are waiting: what came with them is kept, nothing more is awaited. With a
// `dropBefore` marker, body bytes before its first occurrence are dropped as
// they arrive, and the body is empty when it never occurs. False when a time limit, kMaxHeadBytes
// or kMaxBodyBytes (the body's bytes as sent) was reached; both are then emptied and their memory
// given back.
bool readResponse(const Socket& socket, std::chrono::milliseconds idleLimit,
                  SteadyClock::time_point deadline, std::string& head, ByteBuffer& body,
                  std::string_view dropBefore = {});

// A page as fetchPage gives it, and whether the server answered well: with a
// status line whose code is 2xx. A connection that ended before any byte of
// the answer is no good answer either.
struct FetchedPage {
  ByteBuffer body;
  bool goodAnswer = false;
};

// True when `head` begins with a status line "HTTP/<version> 2xx".
bool isGoodAnswerHead(std::string_view head);

// fetchPage that also tells whether the answer was a good one, with the
// Host line that `hostLine` asks for.
FetchedPage fetchAnsweredPage(const std::string& url, std::string_view dropBefore = {},
                              const FetchBudget& budget = {},
                              HostLine hostLine = HostLine::nameOnly);

// GETs `url` and returns the response body exactly as received, or with a
// `dropBefore` marker only what begins at its first occurrence; throws
// MessageFailure("<Connection Failed>") when the exchange fails, also when
// `budget.runDeadline` comes first.
ByteBuffer fetchPage(const std::string& url, std::string_view dropBefore = {},
                     const FetchBudget& budget = {});

// The body length that the response head `head` announces in its first
// Content-Length line, or false when it announces none that can be read.
bool announcedLength(std::string_view head, std::size_t& length);
