#pragma once
// Blocking IPv4 TCP sockets with bounded waits: the only place that makes
// socket system calls.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/clock.h"
#include "platform/descriptor.h"

// One socket, closed when it goes; moves, never copies.
class Socket {
 public:
  Socket() = default;
  // Takes ownership of an open descriptor.
  explicit Socket(int descriptor) : descriptor_(descriptor) {}

  bool isOpen() const { return descriptor_.fd() >= 0; }
  int descriptor() const { return descriptor_.fd(); }

 private:
  Descriptor descriptor_;
};

// The first IPv4 address of `host` in network byte order, or false when the
// name does not resolve within `limit`. An empty name and 0.0.0.0 never
// resolve, so that nothing is connected to the local host by accident; names
// under "invalid" are refused without a lookup, and address text is taken
// without one. Without a limit of its own the lookup gets
// kDefaultLookupLimit. One lookup at a time waits for the resolver: while one
// that outlived its limit is still pending, other names count as not
// resolving. A stop request (platform/stop_signals.h) ends the wait.
constexpr std::chrono::milliseconds kDefaultLookupLimit{10000};
// A name that isNumericHost calls numeric is read as the resolver reads
// address text (octal, hex and parts left out included) and never looked up.
bool resolveIpv4(const char* host, std::uint32_t& address,
                 std::chrono::milliseconds limit = kDefaultLookupLimit);

// `text` as an IPv4 address of four decimal numbers from 0 to 255 without
// leading zeros ("127.0.0.1"; inet_pton), in network byte order.
bool parseDottedQuad(const std::string& text, std::uint32_t& address);

// Whether `host` is made only of digits, dots and hex prefixes ("127.1",
// "127.0.0.010", "0x7f.0.0.1"): text that the C library's older readers
// (inet_aton, and getaddrinfo through it) take as an address in octal, in hex
// or with parts left out, never as a host name.
bool isNumericHost(const std::string& host);

// A new blocking TCP socket over IPv4; not open on failure.
Socket openTcpSocket();

// Connects to `address` (network byte order) and `port`, giving up after
// `limit` or at a stop request. False on refusal, error or time-out.
bool connectWithin(const Socket& socket, std::uint32_t address, std::uint16_t port,
                   std::chrono::milliseconds limit);

// Makes each later send give up after `limit` when the peer stops reading.
void limitSendTime(const Socket& socket, std::chrono::milliseconds limit);

// One send of `count` bytes that never raises SIGPIPE; retried when a signal
// interrupts it before anything went out. Gives what send gave.
long sendBytes(const Socket& socket, const char* bytes, std::size_t count);

enum class ReceiveStatus { kData, kClosed, kError, kTimedOut };

// Receives at most `capacity` bytes into `buffer`. Waits at most `idleLimit`
// for a byte and never beyond `deadline`, and gives kTimedOut once the
// deadline has passed even while bytes are waiting; signals do not end the
// wait, but a stop request gives kTimedOut at once. On kData `received` holds the count.
ReceiveStatus receiveBytes(const Socket& socket, char* buffer, std::size_t capacity,
                           std::chrono::milliseconds idleLimit, SteadyClock::time_point deadline,
                           std::size_t& received);
