#include "platform/socket.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <thread>

namespace {

using std::chrono::milliseconds;

double secondsSince(SteadyClock::time_point start) {
  return std::chrono::duration<double>(steadyNow() - start).count();
}

// A connected pair of stream sockets on this machine.
struct SocketPair {
  // If socketpair fails, both ends stay closed, with descriptors below 0.
  SocketPair() {
    int descriptors[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, descriptors) == 0) {
      near = Socket(descriptors[0]);
      far = Socket(descriptors[1]);
    }
  }
  Socket near;
  Socket far;
};

// A listening TCP socket on an ephemeral port of 127.0.0.1.
struct Listener {
  explicit Listener(int backlog) : socket(::socket(AF_INET, SOCK_STREAM, 0)) {
    // The port stays 0, so bind picks a free one, and getsockname writes it back into address.
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    EXPECT_EQ(::bind(socket.descriptor(), reinterpret_cast<sockaddr*>(&address), length), 0);
    ::listen(socket.descriptor(), backlog);
    ::getsockname(socket.descriptor(), reinterpret_cast<sockaddr*>(&address), &length);
    port = ntohs(address.sin_port);
  }
  Socket socket;
  std::uint16_t port = 0;
};

const std::uint32_t kLoopback = htonl(INADDR_LOOPBACK);

TEST(ResolveIpv4, ReadsAddressTextAsTheResolverDoesAndRefusesWhatIsNoAddress) {
  {
    std::uint32_t address = 0;
    ASSERT_TRUE(resolveIpv4("127.0.0.1", address));
    EXPECT_EQ(address, kLoopback);
    ASSERT_TRUE(resolveIpv4("127.0.0.10", address));
    EXPECT_EQ(address, htonl(0x7F00000A));
  }
  // Address text in the other forms the resolver reads: octal, hex, parts left out.
  const struct {
    const char* host;
    std::uint32_t address;
  } resolved[] = {{"127.0.0.010", 0x7F000008},    {"127.0.0.0001", 0x7F000001},
                  {"0x7f.0.0.1", 0x7F000001},     {"0X7F000001", 0x7F000001},
                  {"2130706433", 0x7F000001},     {"127.1", 0x7F000001},
                  {"255.255.255.255", 0xFFFFFFFF}};
  for (const auto& c : resolved) {
    std::uint32_t address = 0;
    EXPECT_TRUE(resolveIpv4(c.host, address)) << '"' << c.host << '"';
    EXPECT_EQ(address, htonl(c.address)) << '"' << c.host << '"';
  }
  // Text of numbers that is no address is never looked up as a name either.
  const char* unresolvable[] = {"",
                                "0.0.0.0",
                                "0",
                                "0x",
                                "no-such-station.invalid",
                                "RADIO.INVALID.",
                                "invalid",
                                "127.0.0.08",
                                "127.0.0.1.",
                                "127.0.0.256",
                                "1..2",
                                "1.2.3.4.5"};
  for (const char* name : unresolvable) {
    std::uint32_t address = 0;
    EXPECT_FALSE(resolveIpv4(name, address)) << '"' << name << '"';
  }
}

TEST(ResolveIpv4, NumericHostsAreTheOnesTheCLibraryReadsAsNumbers) {
  struct Case {
    const char* host;
    bool numeric;
    bool dottedQuad;
  } cases[] = {
      {"127.0.0.1", true, true},       {"255.255.255.255", true, true},
      {"127.0.0.010", true, false},    {"0x7f.0.0.1", true, false},
      {"0X7F.1", true, false},         {"127.1", true, false},
      {"1.2.3.4.5", true, false},      {"1..2", true, false},
      {"radio.example", false, false}, {"1e100.net", false, false},
      {"0xbeef.com", false, false},    {"beef", false, false},
      {"127.0.0.1a", false, false},    {"", false, false},
  };
  // A hex prefix counts for its own part alone: "0xbeef.com" passes its first part and fails on
  // the "c" of the next. "beef" has no digit at all, and "1..2" is numeric because an empty part
  // holds nothing to reject.
  for (const Case& c : cases) {
    std::uint32_t address = 0;
    EXPECT_EQ(isNumericHost(c.host), c.numeric) << c.host;
    EXPECT_EQ(parseDottedQuad(c.host, address), c.dottedQuad) << c.host;
  }
}

TEST(ConnectWithin, ConnectsAndReportsRefusal) {
  Listener listener(4);
  // No accept is needed: the kernel completes the handshake and queues the connection. The
  // temporary socket lives until the whole expression ends.
  EXPECT_TRUE(connectWithin(openTcpSocket(), kLoopback, listener.port, milliseconds(1000)));
  const std::uint16_t port = listener.port;
  // Closing the listener leaves nothing on that port, so the next connect is refused.
  listener.socket = Socket();
  EXPECT_FALSE(connectWithin(openTcpSocket(), kLoopback, port, milliseconds(1000)));
  EXPECT_FALSE(connectWithin(openTcpSocket(), kLoopback, 0, milliseconds(1000)));
}

TEST(ConnectWithin, GivesUpWhenTheListenerNeverAnswers) {
  // With its queue full and nobody accepting, the listener drops new handshakes.
  Listener listener(0);
  std::vector<Socket> queued;
  bool stalled = false;
  for (int i = 0; i < 8 && !stalled; ++i) {
    queued.push_back(openTcpSocket());
    const auto start = steadyNow();
    stalled = !connectWithin(queued.back(), kLoopback, listener.port, milliseconds(300));
    if (stalled) {
      // Ten times the limit, which a busy machine cannot eat: left to the
      // system, the handshake would be retried for minutes.
      const double elapsed = secondsSince(start);
      EXPECT_GE(elapsed, 0.29);
      EXPECT_LT(elapsed, 3.0);
    }
  }
  EXPECT_TRUE(stalled);
}

TEST(ReceiveBytes, ReportsDataCloseAndError) {
  SocketPair pair;
  char buffer[8];
  std::size_t received = 0;
  const auto deadline = steadyNow() + milliseconds(1000);
  ASSERT_EQ(sendBytes(pair.far, "abc", 3), 3);
  // A capacity of 2 splits the three bytes, so "c" stays queued for the next call.
  ASSERT_EQ(receiveBytes(pair.near, buffer, 2, milliseconds(500), deadline, received),
            ReceiveStatus::kData);
  EXPECT_EQ(std::string(buffer, received), "ab");
  // Bytes sent before the close are still delivered; the end of the stream shows only after them.
  pair.far = Socket();
  ASSERT_EQ(receiveBytes(pair.near, buffer, 8, milliseconds(500), deadline, received),
            ReceiveStatus::kData);
  EXPECT_EQ(std::string(buffer, received), "c");
  EXPECT_EQ(receiveBytes(pair.near, buffer, 8, milliseconds(500), deadline, received),
            ReceiveStatus::kClosed);

  // A reset by the peer is an error, not a time-out, and sending to it raises no SIGPIPE.
  Listener listener(4);
  const Socket client = openTcpSocket();
  ASSERT_TRUE(connectWithin(client, kLoopback, listener.port, milliseconds(1000)));
  {
    const Socket accepted(::accept(listener.socket.descriptor(), nullptr, nullptr));
    // Lingering for 0 seconds makes close send a reset instead of an orderly end. The inner scope
    // closes the accepted socket before the client reads.
    const linger abort = {1, 0};
    ::setsockopt(accepted.descriptor(), SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
  }
  EXPECT_EQ(receiveBytes(client, buffer, 8, milliseconds(500), deadline, received),
            ReceiveStatus::kError);
  // Sending on the broken connection gives EPIPE, and without MSG_NOSIGNAL a SIGPIPE too, which by
  // default ends the process.
  EXPECT_LT(sendBytes(client, "x", 1), 0);
  EXPECT_LT(sendBytes(client, "x", 1), 0);
}

TEST(ReceiveBytes, EndsAtTheIdleLimitOrTheDeadlineWhicheverComesFirst) {
  SocketPair pair;
  char buffer[8];
  std::size_t received = 0;
  // The later limit lies 20 s out, so that a wait that ran to it stands out
  // from the earlier one by far more than a busy machine adds.
  const struct {
    int idleMs;
    int deadlineMs;
    double expected;
  } cases[] = {{200, 20000, 0.2}, {20000, 200, 0.2}, {20000, 0, 0.0}};
  for (const auto& c : cases) {
    const auto start = steadyNow();
    EXPECT_EQ(receiveBytes(pair.near, buffer, 8, milliseconds(c.idleMs),
                           start + milliseconds(c.deadlineMs), received),
              ReceiveStatus::kTimedOut)
        << c.idleMs << "/" << c.deadlineMs;
    const double elapsed = secondsSince(start);
    EXPECT_GE(elapsed, c.expected - 0.005) << c.idleMs << "/" << c.deadlineMs;
    EXPECT_LT(elapsed, c.expected + 5) << c.idleMs << "/" << c.deadlineMs;
  }
}

TEST(ReceiveBytes, PassedDeadlineEndsTheReadEvenWithBytesWaiting) {
  SocketPair pair;
  ASSERT_EQ(sendBytes(pair.far, "waiting", 7), 7);
  char buffer[8];
  std::size_t received = 0;
  // A deadline equal to the present counts as passed. The check comes before recv, so nothing is
  // taken from the queue.
  EXPECT_EQ(receiveBytes(pair.near, buffer, 8, milliseconds(1000), steadyNow(), received),
            ReceiveStatus::kTimedOut);
  // The bytes are still there for a read within its deadline.
  ASSERT_EQ(receiveBytes(pair.near, buffer, 8, milliseconds(1000), steadyNow() + milliseconds(1000),
                         received),
            ReceiveStatus::kData);
  EXPECT_EQ(std::string(buffer, received), "waiting");
}

// An empty handler still interrupts poll. An ignored signal would not, and the default action of
// SIGUSR1 would end the process.
void ignoreSignal(int) {}

TEST(ReceiveBytes, KeepsWaitingThroughSignals) {
  struct sigaction handler = {};
  struct sigaction previous = {};
  handler.sa_handler = ignoreSignal;  // no SA_RESTART: the wait is interrupted
  sigemptyset(&handler.sa_mask);
  ASSERT_EQ(sigaction(SIGUSR1, &handler, &previous), 0);

  SocketPair pair;
  const pthread_t receiver = pthread_self();
  std::thread sender([&] {
    for (int i = 0; i < 3; ++i) {
      sleepUntil(steadyNow() + milliseconds(30));
      pthread_kill(receiver, SIGUSR1);
    }
    sleepUntil(steadyNow() + milliseconds(30));
    sendBytes(pair.far, "z", 1);
  });
  char buffer[4];
  std::size_t received = 0;
  const auto start = steadyNow();
  // Limits of 20 s: a wait that ran to them after a signal stands out from
  // the byte that comes after some 120 ms, however busy the machine.
  const ReceiveStatus status = receiveBytes(pair.near, buffer, 4, milliseconds(20000),
                                            start + milliseconds(20000), received);
  sender.join();
  sigaction(SIGUSR1, &previous, nullptr);
  ASSERT_EQ(status, ReceiveStatus::kData);
  EXPECT_EQ(std::string(buffer, received), "z");
  EXPECT_LT(secondsSince(start), 5.0);
}

}  // namespace
