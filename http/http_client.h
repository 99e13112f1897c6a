#pragma once

#include <cstdint>
#include <string>

#include "http/url_parts.h"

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

  // One exchange: 0 on success, 1 on failure.
  int exchange(const char* url, const char* extraHeader, char* body, std::int32_t bodyLength,
               HttpTranscript& transcript);
};

// GETs `url` and returns the response body exactly as received; throws
// MessageFailure("<Connection Failed>") when the exchange fails.
std::string fetchPage(const std::string& url);
