// SPDX-FileCopyrightText: 2026 KT5200 tool suite authors
// SPDX-License-Identifier: GPL-3.0-or-later
//
// The exporter's HTTP side on loopback against clients that misbehave: a
// request line of a megabyte, huge queries, ten thousand idle connections,
// clients that send or read slowly, methods other than GET and HEAD. Each
// time a well-behaved client is still answered, and what the front holds
// stays within its limits.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "cli/ExporterHttp.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr std::chrono::seconds kGenerous{20};
// More than loopback's socket buffers hold, so that a client that does not read leaves most of it unsent.
constexpr std::size_t kBigBytes = 32u << 20;

int connectTo(uint16_t port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) return -1;
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const int r = ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  if (r != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

bool sendAll(int fd, const std::string& data) {
  std::size_t sent = 0;
  while (sent < data.size()) {
    const ssize_t n = ::send(fd, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) return false;
    sent += static_cast<std::size_t>(n);
  }
  return true;
}

// Everything until the peer closes (or resets) the connection, or the deadline.
struct Received {
  std::string data;
  bool closed = false;  // the peer closed or reset it
  bool reset = false;
};
Received readToEnd(int fd, std::chrono::milliseconds within = kGenerous) {
  Received r;
  const auto end = Clock::now() + within;
  char buffer[65536];
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
    if (left <= 0) return r;
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(left)) <= 0) continue;
    const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
    if (n > 0) {
      r.data.append(buffer, static_cast<std::size_t>(n));
      continue;
    }
    r.closed = true;
    r.reset = n < 0;
    return r;
  }
}

int statusOf(const std::string& response) {
  if (response.rfind("HTTP/1.1 ", 0) != 0 || response.size() < 12) return -1;
  return std::stoi(response.substr(9, 3));
}

std::string bodyOf(const std::string& response) {
  const std::size_t end = response.find("\r\n\r\n");
  return end == std::string::npos ? std::string() : response.substr(end + 4);
}

// One request on a connection of its own; the whole response.
std::string request(uint16_t port, const std::string& text) {
  const int fd = connectTo(port);
  if (fd < 0) return "connect failed";
  sendAll(fd, text);
  const Received r = readToEnd(fd);
  ::close(fd);
  return r.data;
}

std::string get(uint16_t port, const std::string& target) {
  return request(port, "GET " + target + " HTTP/1.1\r\nHost: localhost\r\n\r\n");
}

// A front on a free loopback port, serving in a thread of its own until the end of the test.
class Front {
 public:
  explicit Front(kt5200::HttpLimits limits = {}, std::size_t bigBytes = kBigBytes) : front_(limits) {
    front_.get("/metrics", [this](const httplib::Request&, httplib::Response& response) {
      ++calls;
      response.set_content("kt5200_up 1\n", "text/plain; version=0.0.4");
    });
    front_.get("/big", [bigBytes](const httplib::Request&, httplib::Response& response) {
      response.set_content(std::string(bigBytes, 'x'), "text/plain");
    });
    std::string error;
    ok = front_.listen("127.0.0.1", 0, error);
    this->error = error;
    if (ok) thread_ = std::thread([this] { front_.run([this] { return stop_.load(); }); });
  }
  ~Front() { finish(); }
  kt5200::HttpCounts finish() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    return front_.counts();
  }
  uint16_t port() const { return front_.port(); }

  bool ok = false;
  std::string error;
  std::atomic<int> calls{0};

 private:
  kt5200::HttpFront front_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

}  // namespace

TEST(ExporterHttp, AnswersGetAndHeadOfItsPathsAndRefusesOtherMethodsUnread) {
  Front front;
  ASSERT_TRUE(front.ok) << front.error;
  const std::string got = get(front.port(), "/metrics");
  EXPECT_EQ(statusOf(got), 200) << got;
  EXPECT_EQ(bodyOf(got), "kt5200_up 1\n");
  EXPECT_NE(got.find("Content-Type: text/plain; version=0.0.4\r\n"), std::string::npos) << got;
  const std::string head = request(front.port(), "HEAD /metrics HTTP/1.1\r\nHost: x\r\n\r\n");
  EXPECT_EQ(statusOf(head), 200) << head;
  EXPECT_EQ(bodyOf(head), "");
  EXPECT_NE(head.find("Content-Length: 12\r\n"), std::string::npos) << head;
  EXPECT_EQ(front.calls.load(), 2);
  EXPECT_EQ(statusOf(get(front.port(), "/metrics/more")), 404);
  EXPECT_EQ(statusOf(get(front.port(), "/other")), 404);
  EXPECT_EQ(statusOf(get(front.port(), "/metrics?name[]=x&y=%00%ff")), 200);
  EXPECT_EQ(front.calls.load(), 3);

  // Methods cpp-httplib knows are not allowed (405); one it does not know is a bad request (400).
  for (const char* method : {"POST", "PUT", "DELETE", "PATCH", "OPTIONS", "TRACE", "CONNECT", "BREW"}) {
    const std::string r =
        request(front.port(), std::string(method) + " /metrics HTTP/1.1\r\nHost: x\r\nContent-Length: 5\r\n\r\nhello");
    const int status = statusOf(r);
    EXPECT_TRUE(status == 405 || status == 400) << method << ": " << r;
    if (status == 405) {
      EXPECT_NE(r.find("Allow: GET, HEAD\r\n"), std::string::npos) << method << ": " << r;
    }
    if (std::string(method) == "POST" || std::string(method) == "DELETE") {
      EXPECT_EQ(status, 405) << method;
    }
  }
  EXPECT_EQ(front.calls.load(), 3);  // no refused request reached the handler
  for (const std::string& bad :
       {std::string("\r\n\r\n"), std::string("GET\r\n\r\n"), std::string("GET /metrics\r\n\r\n"),
        std::string("GET /metrics HTTP/9\r\n\r\n"), std::string("\x16\x03\x01\x02\x00\r\n\r\n", 9)}) {
    const int status = statusOf(request(front.port(), bad));
    EXPECT_TRUE(status == 400 || status == 405) << "[" << bad << "] gave " << status;
  }
  EXPECT_EQ(front.calls.load(), 3);
}

TEST(ExporterHttp, AHugeRequestLineOrQueryIsRefusedWithinTheHeadLimit) {
  kt5200::HttpLimits limits;
  Front front(limits);
  ASSERT_TRUE(front.ok) << front.error;
  struct Case {
    const char* what;
    std::size_t queryBytes;
    int status;
  };
  // cpp-httplib refuses a request line above 8192 bytes (414); the front stops
  // reading at its head limit (16 KiB) and answers 431 itself.
  for (const Case& c :
       {Case{"a long query, still a URI cpp-httplib takes", 4000, 200},
        Case{"a query longer than cpp-httplib's URI limit", 10000, 414},
        Case{"a query past the head limit", 20000, 431}, Case{"a request line of 1 MB", 1 << 20, 431}}) {
    SCOPED_TRACE(c.what);
    const int fd = connectTo(front.port());
    ASSERT_GE(fd, 0);
    // The front reads no more than its head limit: the client's send of the
    // rest may fail once the front has answered and closed.
    sendAll(fd, "GET /metrics?x=" + std::string(c.queryBytes, 'q') + " HTTP/1.1\r\nHost: x\r\n\r\n");
    const Received r = readToEnd(fd);
    ::close(fd);
    ASSERT_TRUE(r.closed);
    if (!(c.status == 431 && r.reset && r.data.empty())) {
      EXPECT_EQ(statusOf(r.data), c.status) << r.data.substr(0, 200);
    }
    EXPECT_EQ(statusOf(get(front.port(), "/metrics")), 200);  // and the next client is answered
  }
  const kt5200::HttpCounts counts = front.finish();
  EXPECT_EQ(counts.headTooLarge, 2u);
}

TEST(ExporterHttp, TenThousandIdleConnectionsDoNotKeepAScrapeOut) {
  rlimit files{};
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &files), 0);
  constexpr rlim_t kNeeded = 10'000 + 1'000;
  if (files.rlim_max != RLIM_INFINITY && files.rlim_max < kNeeded)
    GTEST_SKIP() << "the hard limit of open files (" << files.rlim_max << ") is below " << kNeeded;
  if (files.rlim_cur < kNeeded) {
    files.rlim_cur = kNeeded;
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &files), 0);
  }
  kt5200::HttpLimits limits;
  // Only room may close an idle one here: on a busy machine the test can
  // outlast the usual head time.
  limits.headTime = std::chrono::minutes(5);
  Front front(limits);
  ASSERT_TRUE(front.ok) << front.error;
  // The idle ones connect in batches of half the listen backlog (128), and a
  // scrape follows each batch. The front takes connections in the order they
  // were made, so once the scrape is answered it has taken the whole batch:
  // the backlog never overflows, and no connection is left to the kernel's
  // handshake retries, whose timing a busy machine does not control.
  constexpr std::size_t kIdle = 10'000, kBatch = 64;
  std::vector<int> idle;
  uint64_t scrapes = 0;
  while (idle.size() < kIdle) {
    for (std::size_t i = 0; i < kBatch && idle.size() < kIdle; ++i) {
      const int fd = connectTo(front.port());
      ASSERT_GE(fd, 0) << "connection " << idle.size() << ": " << std::strerror(errno);
      idle.push_back(fd);  // and it sends nothing
    }
    const std::string got = get(front.port(), "/metrics");
    ++scrapes;
    ASSERT_EQ(statusOf(got), 200) << "the scrape after " << idle.size() << " idle connections: " << got;
  }
  for (int fd : idle) ::close(fd);
  const kt5200::HttpCounts counts = front.finish();
  EXPECT_EQ(counts.accepted, kIdle + scrapes);
  // The front never held more than its limit: older idle ones were closed to
  // make room, all but the 511 it held with the last scrape.
  EXPECT_EQ(counts.mostHeld, limits.maxConnections);
  EXPECT_GE(counts.closedForRoom, kIdle - limits.maxConnections);
  EXPECT_EQ(counts.headTimedOut, 0u);
  EXPECT_EQ(counts.answered, scrapes);
}

TEST(ExporterHttp, ASlowSenderIsClosedAtItsDeadlineAndOthersAreAnsweredMeanwhile) {
  kt5200::HttpLimits limits;
  limits.headTime = std::chrono::milliseconds(300);
  Front front(limits);
  ASSERT_TRUE(front.ok) << front.error;
  const int slow = connectTo(front.port());
  ASSERT_GE(slow, 0);
  ASSERT_TRUE(sendAll(slow, "GET /metr"));  // and nothing more
  // While the slow one holds its connection, another is answered.
  EXPECT_EQ(statusOf(get(front.port(), "/metrics")), 200);
  const Received r = readToEnd(slow);
  ::close(slow);
  EXPECT_TRUE(r.closed) << "the slow sender was not closed";
  EXPECT_TRUE(r.data.empty()) << r.data;  // no answer to half a request
  const kt5200::HttpCounts counts = front.finish();
  EXPECT_EQ(counts.headTimedOut, 1u);
  EXPECT_EQ(front.calls.load(), 1);
}

TEST(ExporterHttp, ASlowReaderGetsAllOfItsAnswerWhileOthersAreAnswered) {
  Front front;
  ASSERT_TRUE(front.ok) << front.error;
  const int slow = connectTo(front.port());
  ASSERT_GE(slow, 0);
  ASSERT_TRUE(sendAll(slow, "GET /big HTTP/1.1\r\nHost: x\r\n\r\n"));
  // It reads nothing yet; the front goes on serving.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(statusOf(get(front.port(), "/metrics")), 200);
  const Received r = readToEnd(slow);
  ::close(slow);
  EXPECT_EQ(statusOf(r.data), 200);
  EXPECT_EQ(bodyOf(r.data).size(), kBigBytes);  // nothing lost
}

TEST(ExporterHttp, TooMuchUnsentIsABusyAnswerNotMoreMemory) {
  kt5200::HttpLimits limits;
  limits.maxUnsentBytes = 1u << 20;
  Front front(limits);
  ASSERT_TRUE(front.ok) << front.error;
  const int slow = connectTo(front.port());
  ASSERT_GE(slow, 0);
  ASSERT_TRUE(sendAll(slow, "GET /big HTTP/1.1\r\nHost: x\r\n\r\n"));
  // The 32 MiB answer cannot all be in the sockets' buffers: more than 1 MiB waits unsent.
  std::string busy;
  const auto end = Clock::now() + kGenerous;
  do busy = get(front.port(), "/metrics");
  while (statusOf(busy) == 200 && Clock::now() < end);
  EXPECT_EQ(statusOf(busy), 503) << busy;
  EXPECT_NE(busy.find("Retry-After: 1\r\n"), std::string::npos) << busy;
  const Received r = readToEnd(slow);
  ::close(slow);
  EXPECT_EQ(bodyOf(r.data).size(), kBigBytes);
  EXPECT_EQ(statusOf(get(front.port(), "/metrics")), 200);  // room again once it was taken
}

TEST(ExporterHttp, ListenAddressesAreCheckedBeforeAnythingStarts) {
  struct Case {
    const char* text;
    bool ok;
    const char* address;
    uint16_t port;
  };
  for (const Case& c :
       {Case{"127.0.0.1:9452", true, "127.0.0.1", 9452}, Case{":8000", true, "127.0.0.1", 8000},
        Case{"0.0.0.0:", true, "0.0.0.0", 9452}, Case{"127.0.0.1:0", true, "127.0.0.1", 0},
        Case{"localhost:80", false, "", 0}, Case{"127.0.0.1:65536", false, "", 0}, Case{"127.0.0.1:-1", false, "", 0},
        Case{"127.0.0.1", false, "", 0}, Case{"127.0.0.1:99999999999", false, "", 0}, Case{"[::1]:80", false, "", 0},
        Case{"1.2.3:80", false, "", 0}}) {
    std::string address, error;
    uint16_t port = 1;
    EXPECT_EQ(kt5200::parseListenAddress(c.text, "127.0.0.1", 9452, address, port, error), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(address, c.address) << c.text;
      EXPECT_EQ(port, c.port) << c.text;
    } else {
      EXPECT_FALSE(error.empty()) << c.text;
    }
  }
  // A port that is taken is a failure with a reason.
  Front first;
  ASSERT_TRUE(first.ok);
  kt5200::HttpFront second;
  std::string error;
  EXPECT_FALSE(second.listen("127.0.0.1", first.port(), error));
  EXPECT_NE(error.find("cannot listen on 127.0.0.1:" + std::to_string(first.port())), std::string::npos) << error;
}
