// SPDX-FileCopyrightText: 2026 KT5200 tool suite authors
// SPDX-License-Identifier: GPL-3.0-or-later
//
// kt5200 exporter and kt5200 clock --textfile as programs, against cardsim on
// loopback and on pseudo-terminals: a bad roster starts nothing; the exporter
// keeps ingesting while clients misbehave; the textfile records each sync.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <iterator>
#include <optional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "Kt5200Process.h"
#include "cardsim/testing/CardsimProcess.h"
#include "testsupport/Environment.h"
#include "testsupport/UdpPort.h"

using cardsim::testing::CardsimProcess;
using kt5200::testing::Finished;
using kt5200::testing::runKt5200;
using testsupport::Sandbox;

namespace {

using Clock = std::chrono::steady_clock;
constexpr std::chrono::milliseconds kGenerous{20000};

// True when this process can bind the port (of the type) on every address: nobody holds it.
bool portIsFree(int type, int port) {
  const int fd = ::socket(AF_INET, type, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(port));
  const bool free = ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  ::close(fd);
  return free;
}

int freeTcpPort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  socklen_t length = sizeof a;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &length);
  ::close(fd);
  return ntohs(a.sin_port);
}

// GET on a connection of its own; the whole response ("" when none came).
std::string get(int port, const std::string& target) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  std::string out;
  if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) {
    const std::string request = "GET " + target + " HTTP/1.1\r\nHost: x\r\n\r\n";
    ::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
    const auto end = Clock::now() + kGenerous;
    char buffer[65536];
    while (Clock::now() < end) {
      pollfd p{fd, POLLIN, 0};
      if (::poll(&p, 1, 1000) <= 0) continue;
      const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
      if (n <= 0) break;
      out.append(buffer, static_cast<std::size_t>(n));
    }
  }
  ::close(fd);
  return out;
}

std::optional<uint64_t> counter(const std::string& page, const std::string& name) {
  std::smatch m;
  if (!std::regex_search(page, m, std::regex("\n" + name + " ([0-9]+)\n"))) return std::nullopt;
  return std::stoull(m[1]);
}

std::string readAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

TEST(Kt5200Exporter, ARosterWithABadLineNamesItAndStartsNothing) {
  Sandbox box;
  const int udp = testsupport::freeUdpPort();
  const int http = freeTcpPort();
  struct Case {
    const char* what;
    std::string text;
    std::string reason;
  };
  for (const Case& c :
       {Case{"a bad MAC on line 3", "# ours\n00-1A-2B-03-04-FF Lobby\n00-1A-2B-03-04 Gate\n",
             ":3: '00-1A-2B-03-04' is not a MAC address"},
        Case{"a MAC twice", "02-4B-54-00-00-01\n\n02:4b:54:00:00:01 Again\n", ":3: 02-4B-54-00-00-01 is listed twice"},
        Case{"a folder", "", ": cannot be read"}}) {
    SCOPED_TRACE(c.what);
    std::string roster = box.root() + "/roster.txt";
    if (c.text.empty()) {
      roster = box.root();
    } else {
      std::ofstream(roster, std::ios::binary) << c.text;
    }
    const Finished run = runKt5200({"exporter", "--expect", roster, "--udp-port", std::to_string(udp), "--listen",
                                    "127.0.0.1:" + std::to_string(http)},
                                   box.environment());
    EXPECT_EQ(run.status, 2) << run.err;
    EXPECT_EQ(run.err.rfind("kt5200 exporter: --expect " + roster + c.reason, 0), 0u) << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    EXPECT_NE(run.err.find(roster + c.reason), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("; nothing started\n"), std::string::npos) << run.err;
    EXPECT_TRUE(run.out.empty());
    EXPECT_TRUE(portIsFree(SOCK_DGRAM, udp));
    EXPECT_TRUE(portIsFree(SOCK_STREAM, http));
  }
}

TEST(Kt5200Exporter, KeepsIngestingWhileAThousandClientsHangAndAHugeRequestArrives) {
  Sandbox box;
  const int udp = testsupport::freeUdpPort();
  CardsimProcess signs({"--ports", box.portsDir(), "--announce", "127.0.0.1:" + std::to_string(udp), "--controllers",
                        "5", "--interval", "50", "--quiet"},
                       box.environment());
  ASSERT_TRUE(signs.start()) << signs.diagnostics();
  CardsimProcess exporter({"exporter", "--listen", "127.0.0.1:0", "--udp-port", std::to_string(udp)}, box.environment(),
                          kt5200::testing::kt5200Path());
  ASSERT_TRUE(exporter.launch());
  const auto line = exporter.waitForMatch(std::regex("serving http://127\\.0\\.0\\.1:([0-9]+)/metrics"), kGenerous);
  ASSERT_TRUE(line) << exporter.diagnostics();
  std::smatch m;
  std::regex_search(*line, m, std::regex("127\\.0\\.0\\.1:([0-9]+)"));
  const int port = std::stoi(m[1]);

  const std::string before = get(port, "/metrics");
  const std::optional<uint64_t> taken = counter(before, "kt5200_table_datagrams_taken_total");
  ASSERT_TRUE(taken) << before;
  // A thousand connections that send nothing, and one request line of a megabyte.
  rlimit files{};
  ::getrlimit(RLIMIT_NOFILE, &files);
  if (files.rlim_cur < 2048 && (files.rlim_max == RLIM_INFINITY || files.rlim_max >= 2048)) {
    files.rlim_cur = 2048;
    ::setrlimit(RLIMIT_NOFILE, &files);
  }
  std::vector<int> idle;
  for (int i = 0; i < 1000; ++i) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    idle.push_back(fd);
  }
  const std::string huge = get(port, "/metrics?x=" + std::string(1 << 20, 'x'));
  EXPECT_TRUE(huge.empty() || huge.rfind("HTTP/1.1 431 ", 0) == 0) << huge.substr(0, 100);
  // The table went on taking datagrams meanwhile, and a scrape is still answered.
  std::optional<uint64_t> after;
  const auto end = Clock::now() + kGenerous;
  do after = counter(get(port, "/metrics"), "kt5200_table_datagrams_taken_total");
  while ((!after || *after <= *taken) && Clock::now() < end);
  ASSERT_TRUE(after);
  EXPECT_GT(*after, *taken);
  for (int fd : idle) ::close(fd);
  EXPECT_TRUE(exporter.running()) << exporter.diagnostics();
}

TEST(Kt5200Clock, TextfileRecordsEachSyncAndKeepsTheLastSuccessThroughAFailure) {
  Sandbox box;
  CardsimProcess card({"--ports", box.portsDir(), "--no-pacing", "--card", "COM3:address=0,baud=38400"},
                      box.environment());
  ASSERT_TRUE(card.start()) << card.diagnostics();
  const std::string file = box.root() + "/kt5200-clock.prom";
  const Finished sent = runKt5200({"clock", "--serial", "COM3", "--textfile", file}, box.environment());
  ASSERT_EQ(sent.status, 0) << sent.err;
  std::string text = readAll(file);
  EXPECT_NE(text.find("kt5200_clock_last_outcome{path=\"serial\",outcome=\"sent\"} 1\n"), std::string::npos) << text;
  std::smatch m;
  ASSERT_TRUE(std::regex_search(text, m, std::regex("last_success_timestamp_seconds\\{path=\"serial\"\\} ([0-9.]+)")));
  const std::string success = m[1];
  EXPECT_GT(std::stod(success), 1.5e9);

  // COM9 has no link: the sync fails, is recorded, and the last success stays.
  const Finished failed = runKt5200({"clock", "--serial", "COM9", "--textfile", file}, box.environment());
  EXPECT_EQ(failed.status, 1);
  text = readAll(file);
  EXPECT_NE(text.find("kt5200_clock_last_outcome{path=\"serial\",outcome=\"open_failed\"} 1\n"), std::string::npos)
      << text;
  EXPECT_NE(text.find("kt5200_clock_last_success_timestamp_seconds{path=\"serial\"} " + success + "\n"),
            std::string::npos)
      << text;
  // A textfile that cannot be written is a failure with its reason, after the sync's own line.
  const Finished unwritable =
      runKt5200({"clock", "--serial", "COM3", "--textfile", box.root() + "/missing/x.prom"}, box.environment());
  EXPECT_EQ(unwritable.status, 1);
  EXPECT_NE(unwritable.err.find("--textfile cannot write " + box.root() + "/missing/x.prom"), std::string::npos)
      << unwritable.err;
}
