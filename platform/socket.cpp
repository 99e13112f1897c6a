#include "platform/socket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/time.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <system_error>
#include <thread>

#include "platform/retry_on_interrupt.h"
#include "platform/stop_signals.h"

namespace {

using std::chrono::milliseconds;

// Milliseconds left until `deadline`, rounded up, never negative.
int pollTimeout(SteadyClock::time_point deadline) {
  const auto left = std::chrono::ceil<milliseconds>(deadline - steadyNow()).count();
  return static_cast<int>(std::max<milliseconds::rep>(0, left));
}

// Waits for `events` on `descriptor` until `deadline`, through signals; false
// when the deadline passed, a stop was requested or poll itself failed.
bool waitFor(int descriptor, short events, SteadyClock::time_point deadline) {
  pollfd entries[] = {{descriptor, events, 0}, {stopDescriptor(), POLLIN, 0}};
  const int ready = retryOnInterrupt([&] { return ::poll(entries, 2, pollTimeout(deadline)); });
  return ready > 0 && entries[1].revents == 0;
}

// Names under "invalid" never resolve; refusing them here keeps their lookup
// off the network.
bool isUnderInvalid(const char* host) {
  std::string name(host);
  if (!name.empty() && name.back() == '.') name.pop_back();
  for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  const std::string suffix = ".invalid";
  return name == "invalid" ||
         (name.size() > suffix.size() &&
          name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0);
}

}  // namespace

namespace {

// The first IPv4 address that getaddrinfo gives for `host`; with
// AI_NUMERICHOST in `flags`, `host` read as address text alone, without a lookup.
bool firstIpv4(const char* host, int flags, std::uint32_t& address) {
  addrinfo hints = {};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = flags;
  addrinfo* found = nullptr;
  if (::getaddrinfo(host, nullptr, &hints, &found) != 0 || found == nullptr) return false;
  address = reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr.s_addr;
  ::freeaddrinfo(found);
  return true;
}

bool lookUpIpv4(const char* host, std::uint32_t& address) { return firstIpv4(host, 0, address); }

// One name lookup, shared by the thread that makes it and the caller that
// waits for it; whichever of them goes last frees it.
struct PendingLookup {
  std::mutex mutex;
  std::condition_variable finished;
  bool done = false;
  bool found = false;
  std::uint32_t address = 0;
};

// Set while a lookup thread runs. It is cleared by that thread as it reports,
// under its lookup's mutex, so the caller that saw the report may look up
// again at once. A process that runs for days behind a resolver that never
// answers keeps one thread, not one per poll.
std::atomic<bool> lookupRunning{false};

// How often a wait for the resolver looks for a stop request.
constexpr milliseconds kStopCheckInterval{100};

// The resolver has no time limit of its own (with silent name servers it
// waits for retries), so the lookup runs on a thread of its own and the
// caller stops waiting at the limit or at a stop request. A thread left
// behind ends with its lookup, or with the process; until it ends, no other
// lookup starts and names count as not resolving.
bool lookUpIpv4Within(const char* host, milliseconds limit, std::uint32_t& address) {
  bool idle = false;
  if (!lookupRunning.compare_exchange_strong(idle, true)) return false;
  std::shared_ptr<PendingLookup> lookup;
  // The lookup thread takes no signals: a lookup that outlived its limit must
  // not receive the termination signals that the store's save holds back on
  // the main thread. A new thread starts with the mask of the one creating it.
  sigset_t all;
  sigset_t previous;
  sigfillset(&all);
  pthread_sigmask(SIG_SETMASK, &all, &previous);
  bool started = true;
  try {
    lookup = std::make_shared<PendingLookup>();
    std::thread([lookup, name = std::string(host)] {
      std::uint32_t found = 0;
      const bool ok = lookUpIpv4(name.c_str(), found);
      const std::lock_guard<std::mutex> lock(lookup->mutex);
      lookup->done = true;
      lookup->found = ok;
      lookup->address = found;
      lookupRunning = false;
      lookup->finished.notify_all();
    }).detach();
  } catch (const std::system_error&) {
    started = false;
  } catch (const std::bad_alloc&) {
    started = false;
  }
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  // Without a thread (none could be made, or no memory for it) the lookup
  // could not be bounded: the name counts as not resolving.
  if (!started) {
    lookupRunning = false;
    return false;
  }
  const SteadyClock::time_point deadline = steadyNow() + limit;
  std::unique_lock<std::mutex> lock(lookup->mutex);
  while (!lookup->done) {
    const SteadyClock::duration left = deadline - steadyNow();
    if (left <= SteadyClock::duration::zero() || stopSignal() != 0) return false;
    lookup->finished.wait_for(lock, std::min<SteadyClock::duration>(left, kStopCheckInterval));
  }
  address = lookup->address;
  return lookup->found;
}

}  // namespace

bool parseDottedQuad(const std::string& text, std::uint32_t& address) {
  in_addr parsed = {};
  if (::inet_pton(AF_INET, text.c_str(), &parsed) != 1) return false;
  address = parsed.s_addr;
  return true;
}

bool isNumericHost(const std::string& host) {
  if (host.find_first_of("0123456789") == std::string::npos) return false;
  std::size_t start = 0;
  for (;;) {
    const std::size_t dot = host.find('.', start);
    const std::size_t end = dot == std::string::npos ? host.size() : dot;
    std::size_t at = start;
    const char* digits = "0123456789";
    if (end - start >= 2 && host[at] == '0' && (host[at + 1] == 'x' || host[at + 1] == 'X')) {
      at += 2;
      digits = "0123456789abcdefABCDEF";
    }
    for (; at < end; ++at) {
      if (std::strchr(digits, host[at]) == nullptr) return false;
    }
    if (dot == std::string::npos) return true;
    start = dot + 1;
  }
}

bool resolveIpv4(const char* host, std::uint32_t& address, milliseconds limit) {
  if (host == nullptr || *host == '\0' || isUnderInvalid(host)) return false;
  // Address text needs no lookup and no thread: the resolver reads it as an
  // address in any of its forms ("127.1", "0x7f.0.0.1", "2130706433"). Text
  // of numbers that it cannot read so is no name a name server could know,
  // so it is never sent to one.
  if (isNumericHost(host)) {
    if (!firstIpv4(host, AI_NUMERICHOST, address)) return false;
  } else if (!lookUpIpv4Within(host, limit, address)) {
    return false;
  }
  return address != htonl(INADDR_ANY);
}

Socket openTcpSocket() { return Socket(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)); }

bool connectWithin(const Socket& socket, std::uint32_t address, std::uint16_t port,
                   milliseconds limit) {
  const SteadyClock::time_point deadline = steadyNow() + limit;
  const int descriptor = socket.descriptor();
  const int flags = ::fcntl(descriptor, F_GETFL);
  if (flags < 0 || ::fcntl(descriptor, F_SETFL, flags | O_NONBLOCK) < 0) return false;

  sockaddr_in target = {};
  target.sin_family = AF_INET;
  target.sin_port = htons(port);
  target.sin_addr.s_addr = address;
  bool connected =
      ::connect(descriptor, reinterpret_cast<const sockaddr*>(&target), sizeof target) == 0;
  // An interrupted connect goes on in the background like one in progress, so
  // it is waited for, not made again (a second connect would fail).
  if (!connected && (errno == EINPROGRESS || errno == EINTR) &&
      waitFor(descriptor, POLLOUT, deadline)) {
    int error = 0;
    socklen_t length = sizeof error;
    // A reset means the peer had accepted and then dropped the connection: it
    // was made, and the exchange finds it broken when it reads.
    connected = ::getsockopt(descriptor, SOL_SOCKET, SO_ERROR, &error, &length) == 0 &&
                (error == 0 || error == ECONNRESET || error == EPIPE);
  }
  return ::fcntl(descriptor, F_SETFL, flags) == 0 && connected;
}

void limitSendTime(const Socket& socket, milliseconds limit) {
  timeval timeout = {};
  timeout.tv_sec = static_cast<time_t>(limit.count() / 1000);
  timeout.tv_usec = static_cast<suseconds_t>(limit.count() % 1000 * 1000);
  ::setsockopt(socket.descriptor(), SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
}

long sendBytes(const Socket& socket, const char* bytes, std::size_t count) {
  return static_cast<long>(
      retryOnInterrupt([&] { return ::send(socket.descriptor(), bytes, count, MSG_NOSIGNAL); },
                       [] { return stopSignal() != 0; }));
}

ReceiveStatus receiveBytes(const Socket& socket, char* buffer, std::size_t capacity,
                           milliseconds idleLimit, SteadyClock::time_point deadline,
                           std::size_t& received) {
  const SteadyClock::time_point idleEnd = steadyNow() + idleLimit;
  const SteadyClock::time_point end = std::min(idleEnd, deadline);
  // A station that always has a byte waiting must still meet the deadline,
  // and a stop request.
  const auto over = [&] { return steadyNow() >= deadline || stopSignal() != 0; };
  for (;;) {
    if (over()) return ReceiveStatus::kTimedOut;
    // Bytes already waiting are taken without a poll; only an empty queue waits.
    const ssize_t count = retryOnInterrupt(
        [&] { return ::recv(socket.descriptor(), buffer, capacity, MSG_DONTWAIT); }, over);
    if (count > 0) {
      received = static_cast<std::size_t>(count);
      return ReceiveStatus::kData;
    }
    if (count == 0) return ReceiveStatus::kClosed;
    // Interrupted when the time was over or a stop was requested.
    if (errno == EINTR) return ReceiveStatus::kTimedOut;
    if (errno != EAGAIN && errno != EWOULDBLOCK) return ReceiveStatus::kError;
    if (!waitFor(socket.descriptor(), POLLIN, end)) return ReceiveStatus::kTimedOut;
  }
}
