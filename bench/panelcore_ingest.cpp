// SPDX-FileCopyrightText: 2026 KT5200 tool suite authors
// SPDX-License-Identifier: GPL-3.0-or-later
//
// Server-table ingest: 4096 controllers sending presence datagrams on loopback
// at a paced total rate R. For each R of a ladder, the share of datagrams the
// table counted; the highest R with >= 95 % counted and a consistent table,
// against the same search for a bare receive loop (same receive buffer), the
// two climbing the ladder together (see BM_ServerTableIngest).
// Goal: table R >= 0.9 x bare R. Step length: $PANELCORE_BENCH_STEP_MS
// (default 2000; 10000 gives the long form).
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "bench_support.h"
#include "panelcore/src/ServerTable.h"
#include "panelcore/tests/TestSupport.h"
#include "panelcore/wire/Wire.h"
#include "testsupport/UdpPort.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr uint32_t kControllers = 4096;
constexpr int kSenders = 6;

std::chrono::milliseconds stepLength() {
  const char* t = std::getenv("PANELCORE_BENCH_STEP_MS");
  const long ms = t ? std::strtol(t, nullptr, 10) : 0;
  return std::chrono::milliseconds(ms > 0 ? ms : 2000);
}

std::vector<std::vector<uint8_t>> datagrams() {
  std::vector<std::vector<uint8_t>> out;
  for (uint32_t id = 0; id < kControllers; ++id) {
    panelcore::wire::Presence p;
    p.mac[0] = 0x02;
    p.mac[4] = static_cast<uint8_t>(id >> 8);
    p.mac[5] = static_cast<uint8_t>(id);
    std::snprintf(reinterpret_cast<char*>(p.name), sizeof p.name, "Sign-%04u", id);
    p.hour = 12;
    out.push_back(panelcore::wire::encodePresence(p));
  }
  return out;
}

// Sends `rate` datagrams a second in total for `length`, spread over kSenders
// threads, cycling through the controllers. Returns how many were sent.
uint64_t sendPaced(int port, double rate, std::chrono::milliseconds length,
                   const std::vector<std::vector<uint8_t>>& grams) {
  std::atomic<uint64_t> sent{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kSenders; ++t) {
    threads.emplace_back([&, t] {
      const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
      sockaddr_in to{};
      to.sin_family = AF_INET;
      to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      to.sin_port = htons(static_cast<uint16_t>(port));
      const double perThread = rate / kSenders;
      const auto start = Clock::now();
      const auto end = start + length;
      uint64_t mine = 0;
      uint32_t next = static_cast<uint32_t>(t);
      constexpr int kBatch = 32;
      mmsghdr msgs[kBatch];
      iovec iov[kBatch];
      while (Clock::now() < end) {
        const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
        const auto due = static_cast<uint64_t>(elapsed * perThread);
        if (mine >= due) {
          std::this_thread::sleep_for(std::chrono::microseconds(200));
          continue;
        }
        const int n = static_cast<int>(std::min<uint64_t>(due - mine, kBatch));
        for (int i = 0; i < n; ++i) {
          const auto& g = grams[next % kControllers];
          next += kSenders;
          iov[i] = {const_cast<uint8_t*>(g.data()), g.size()};
          msgs[i] = {};
          msgs[i].msg_hdr.msg_name = &to;
          msgs[i].msg_hdr.msg_namelen = sizeof to;
          msgs[i].msg_hdr.msg_iov = &iov[i];
          msgs[i].msg_hdr.msg_iovlen = 1;
        }
        const int done = ::sendmmsg(fd, msgs, static_cast<unsigned>(n), 0);
        if (done > 0) mine += static_cast<uint64_t>(done);
      }
      ::close(fd);
      sent += mine;
    });
  }
  for (auto& th : threads) th.join();
  return sent;
}

// A plain receive loop with the same buffer request as the table: what the
// machine can take in without any table work.
class BareLoop {
 public:
  explicit BareLoop(int port) {
    fd_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK, 0);
    const int want = panelcore::ServerTable::kReceiveBufferBytes;
    if (::setsockopt(fd_, SOL_SOCKET, SO_RCVBUFFORCE, &want, sizeof want) != 0)
      ::setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &want, sizeof want);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_ANY);
    a.sin_port = htons(static_cast<uint16_t>(port));
    ok_ = ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    thread_ = std::thread([this] {
      uint8_t buf[64];
      while (!stop_) {
        pollfd p{fd_, POLLIN, 0};
        if (::poll(&p, 1, 100) <= 0) continue;
        while (::recv(fd_, buf, sizeof buf, MSG_DONTWAIT) > 0) ++count_;
      }
    });
  }
  ~BareLoop() {
    stop_ = true;
    thread_.join();
    ::close(fd_);
  }
  bool ok() const { return ok_; }
  uint64_t count() const { return count_; }

 private:
  int fd_ = -1;
  bool ok_ = false;
  std::atomic<bool> stop_{false};
  std::atomic<uint64_t> count_{0};
  std::thread thread_;
};

struct Step {
  double rate;
  uint64_t sent;
  uint64_t counted;
  bool consistent;
};

// The table is consistent when a walk holds every controller once, each record
// exactly what its controller sent.
bool consistent(panelcore::ServerTable& table, const std::vector<std::vector<uint8_t>>& grams) {
  const auto records = table.snapshot();
  if (records.size() != kControllers) return false;
  std::set<uint32_t> seen;
  for (const auto& r : records) {
    const uint32_t id = (uint32_t{r[4]} << 8) | r[5];
    if (id >= kControllers || !seen.insert(id).second) return false;
    if (std::memcmp(r.data() + 10, grams[id].data() + 15, 16) != 0) return false;
  }
  return true;
}

// One rung of the ladder for one side: the share of `rate` it counted, and
// whether the senders kept the pace (if not, the ladder ends for both).
struct Rung {
  bool started = false;  // the table started, or the bare loop bound its port
  double share = 0;
  bool paced = false;
  bool ok = false;  // the table is consistent (always true for the bare loop)
  int granted = 0;
};

Rung tableRung(double rate, std::chrono::milliseconds length, const std::vector<std::vector<uint8_t>>& grams,
               uint64_t& sentOut) {
  Rung r;
  const int port = testsupport::freeUdpPort();
  panelcore::ServerTable table;
  if (!table.start(port, 35)) return r;
  r.started = true;
  const uint64_t sent = sendPaced(port, rate, length, grams);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));  // let the buffer drain
  const auto stats = table.stats();
  r.granted = stats.receiveBufferBytes;
  r.ok = consistent(table, grams);
  table.stop();
  r.share = static_cast<double>(stats.accepted) / static_cast<double>(sent);
  r.paced = sent >= 0.9 * rate * static_cast<double>(length.count()) / 1000.0;
  sentOut = sent;
  return r;
}

Rung bareRung(double rate, std::chrono::milliseconds length, const std::vector<std::vector<uint8_t>>& grams,
              uint64_t& sentOut) {
  Rung r;
  const int port = testsupport::freeUdpPort();
  BareLoop bare(port);
  if (!bare.ok()) return r;
  r.started = true;
  const uint64_t sent = sendPaced(port, rate, length, grams);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  r.ok = true;
  r.share = static_cast<double>(bare.count()) / static_cast<double>(sent);
  r.paced = sent >= 0.9 * rate * static_cast<double>(length.count()) / 1000.0;
  sentOut = sent;
  return r;
}

// The table and the bare loop climb the same ladder together: at each rate
// both take the same paced stream, one right after the other (the order
// swapping from rung to rung), until each has fallen below 95 %. So both sides
// of table_vs_bare see the same machine load; with repetitions its spread
// shows. The ratio moves in the ladder's steps, of 1.2 .. 2 times.
void BM_ServerTableIngest(benchmark::State& state) {
  const auto grams = datagrams();
  const auto length = stepLength();
  const double ladder[] = {50e3, 100e3, 200e3, 400e3, 600e3, 800e3, 1e6, 1.2e6, 1.6e6, 2.4e6, 3.2e6};
  double tableBest = 0, bareBest = 0, senderLimit = 0;
  int granted = 0;
  for (auto _ : state) {
    bool tableUp = true, bareUp = true, tableFirst = true;
    for (double rate : ladder) {
      if (!tableUp && !bareUp) break;
      bool paced = true;
      uint64_t sent = 0;
      const std::string at = "_share_at_" + std::to_string(static_cast<int>(rate / 1000)) + "k";
      for (int side = 0; side < 2; ++side) {
        const bool table = (side == 0) == tableFirst;
        if (table ? !tableUp : !bareUp) continue;
        const Rung r = table ? tableRung(rate, length, grams, sent) : bareRung(rate, length, grams, sent);
        if (!r.started) {
          state.SkipWithError(table ? "table did not start" : "bare loop did not bind");
          return;
        }
        if (table) granted = r.granted;
        state.counters[(table ? "table" : "bare") + at] = r.share;
        if (!r.paced) {
          senderLimit = std::max(senderLimit, static_cast<double>(sent) * 1000.0 / static_cast<double>(length.count()));
          paced = false;
          break;
        }
        const bool up = r.share >= 0.95 && r.ok;
        if (table) {
          tableUp = up;
          if (up) tableBest = rate;
        } else {
          bareUp = up;
          if (up) bareBest = rate;
        }
      }
      if (!paced) break;  // the senders cannot go faster: the ladder ends here for both
      tableFirst = !tableFirst;
    }
  }
  state.counters["table_rate"] = tableBest;
  state.counters["bare_rate"] = bareBest;
  state.counters["table_vs_bare"] = bareBest > 0 ? tableBest / bareBest : 0;
  state.counters["goal_table_vs_bare"] = 0.9;
  state.counters["rcvbuf_bytes"] = granted;
  state.counters["sender_limit_rate"] = senderLimit;  // 0: the senders kept every pace asked of them
}

}  // namespace

BENCHMARK(BM_ServerTableIngest)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime()->Apply(bench::minMaxStatistics);
