// SPDX-FileCopyrightText: 2026 KT5200 tool suite authors
// SPDX-License-Identifier: GPL-3.0-or-later
//
// Clock set over UDP on loopback: the card clock carried by the datagram minus
// the host clock when it arrives, p50 and p99 over 100 sets. Goal p99 <= 2 ms.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <optional>
#include <vector>

#include "bench_support.h"
#include "cardsim/core/Clock.h"
#include "panelcore/Panelcore.h"
#include "panelcore/tests/TestSupport.h"
#include "panelcore/wire/Wire.h"
#include "testsupport/UdpPort.h"

namespace {

void BM_UdpClockSetOffset(benchmark::State& state) {
  const int port = testsupport::freeUdpPort();
  const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(static_cast<uint16_t>(port));
  if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    state.SkipWithError("bind failed");
    return;
  }
  std::vector<double> offsets;
  for (auto _ : state) {
    for (int i = 0; i < 100; ++i) {
      if (PX_NetInitial(11, "", "127.0.0.1", 0, 1, port) != 0 || PX_SetClock(11) == 0) {
        state.SkipWithError("set failed");
        break;
      }
      PX_Close(11);
      pollfd p{fd, POLLIN, 0};
      if (::poll(&p, 1, 1000) != 1) {
        state.SkipWithError("no datagram");
        break;
      }
      uint8_t buf[64];
      const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
      const auto host = std::chrono::system_clock::now();
      const auto clock = panelcore::wire::decodeClockDatagram(buf, static_cast<std::size_t>(n));
      // The instant the card clock names, read as local time the way cardsim reads it.
      const auto cardTime = clock ? cardsim::fromClockRecord(*clock) : std::nullopt;
      if (!cardTime) {
        state.SkipWithError("bad datagram");
        break;
      }
      offsets.push_back(std::chrono::duration<double, std::milli>(*cardTime - host).count());
    }
  }
  ::close(fd);
  if (offsets.empty()) return;
  std::vector<double> magnitude;
  for (double o : offsets) magnitude.push_back(std::fabs(o));
  std::sort(magnitude.begin(), magnitude.end());
  auto pct = [&](double q) { return magnitude[static_cast<std::size_t>(q * (magnitude.size() - 1))]; };
  state.counters["abs_offset_p50_ms"] = pct(0.50);
  state.counters["abs_offset_p99_ms"] = pct(0.99);
  state.counters["goal_p99_ms"] = 2.0;
  state.counters["sets"] = static_cast<double>(offsets.size());
}

}  // namespace

BENCHMARK(BM_UdpClockSetOffset)->Iterations(1)->Unit(benchmark::kMillisecond)->Apply(bench::minMaxStatistics);
