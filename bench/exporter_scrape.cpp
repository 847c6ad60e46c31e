// SPDX-FileCopyrightText: 2026 KT5200 tool suite authors
// SPDX-License-Identifier: GPL-3.0-or-later
//
// kt5200 exporter as a program, on loopback:
//   BM_ScrapeOf4096Controllers  one GET /metrics (walk, page, HTTP) of a full
//       table that cardsim keeps announcing; counters: bytes of the page
//   BM_IngestCpuAgainstABareReceiveLoop  1,000 presence datagrams a second,
//       each sent to the exporter and to a bare receive loop (another process
//       that only calls recv) at the same moment; each iteration is one second,
//       and its figure is the CPU time the exporter took over the CPU time the
//       bare loop took in that same second (paired, so a change of machine load
//       moves both alike). Counters: cpu_ratio (median of the per-second
//       ratios), cpu_ratio_p25/p75, exporter_cpu_ms and loop_cpu_ms (medians,
//       per second). CPU time is read from /proc/PID/task/*/schedstat (ns).
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <dirent.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <fstream>
#include <optional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "cardsim/testing/CardsimProcess.h"
#include "panelcore/wire/Wire.h"
#include "testsupport/Environment.h"
#include "testsupport/Folders.h"
#include "testsupport/UdpPort.h"

namespace {

using cardsim::testing::CardsimProcess;
using testsupport::Sandbox;
using Clock = std::chrono::steady_clock;

std::string kt5200Path() { return testsupport::executableFolder() + "/kt5200"; }

// The exporter's HTTP port, from its first line.
std::optional<int> startExporter(CardsimProcess& exporter) {
  if (!exporter.launch()) return std::nullopt;
  const auto line =
      exporter.waitForMatch(std::regex("serving http://127\\.0\\.0\\.1:([0-9]+)/"), std::chrono::milliseconds(10000));
  if (!line) return std::nullopt;
  std::smatch m;
  std::regex_search(*line, m, std::regex("127\\.0\\.0\\.1:([0-9]+)"));
  return std::stoi(m[1]);
}

std::string scrape(int port) {
  httplib::Client client("127.0.0.1", port);
  client.set_read_timeout(10);
  const httplib::Result r = client.Get("/metrics");
  return r && r->status == 200 ? r->body : std::string();
}

// Nanoseconds on a CPU of all threads of a process.
uint64_t cpuNs(pid_t pid) {
  uint64_t total = 0;
  const std::string dir = "/proc/" + std::to_string(pid) + "/task";
  if (DIR* d = ::opendir(dir.c_str())) {
    while (dirent* e = ::readdir(d)) {
      if (e->d_name[0] == '.') continue;
      std::ifstream in(dir + "/" + e->d_name + "/schedstat");
      uint64_t ns = 0;
      if (in >> ns) total += ns;
    }
    ::closedir(d);
  }
  return total;
}

double median(std::vector<double> v, double q = 0.5) {
  const auto k = static_cast<std::size_t>(q * static_cast<double>(v.size() - 1) + 0.5);
  std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(k), v.end());
  return v[k];
}

void BM_ScrapeOf4096Controllers(benchmark::State& state) {
  Sandbox box;
  const int udp = testsupport::freeUdpPort();
  CardsimProcess exporter({"exporter", "--listen", "127.0.0.1:0", "--udp-port", std::to_string(udp)}, box.environment(),
                          kt5200Path());
  const std::optional<int> port = startExporter(exporter);
  if (!port) {
    state.SkipWithError(("exporter did not start: " + exporter.diagnostics()).c_str());
    return;
  }
  CardsimProcess signs({"--ports", box.portsDir(), "--announce", "127.0.0.1:" + std::to_string(udp), "--controllers",
                        "4096", "--interval", "1000", "--quiet"},
                       box.environment());
  if (!signs.start()) {
    state.SkipWithError("cardsim did not start");
    return;
  }
  const auto end = Clock::now() + std::chrono::seconds(20);
  std::string page;
  while (Clock::now() < end && (page = scrape(*port)).find("\nkt5200_table_controllers 4096\n") == std::string::npos)
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  if (page.find("\nkt5200_table_controllers 4096\n") == std::string::npos) {
    state.SkipWithError("the table never held 4096 controllers");
    return;
  }
  std::size_t bytes = 0;
  for (auto _ : state) {
    page = scrape(*port);
    bytes = page.size();
    benchmark::DoNotOptimize(page.data());
  }
  state.counters["bytes"] = static_cast<double>(bytes);
}

// A bare receive loop in a process of its own: the cardsim binary is not it,
// so this program runs itself with --sink PORT.
int sinkMain(int port) {
  const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) return 1;
  std::printf("ready\n");
  std::fflush(stdout);
  char buffer[64];
  for (;;)
    if (::recv(fd, buffer, sizeof buffer, 0) < 0 && errno != EINTR) return 1;
}

void BM_IngestCpuAgainstABareReceiveLoop(benchmark::State& state) {
  Sandbox box;
  const int exporterUdp = testsupport::freeUdpPort();
  int sinkUdp = testsupport::freeUdpPort();
  while (sinkUdp == exporterUdp) sinkUdp = testsupport::freeUdpPort();
  CardsimProcess exporter({"exporter", "--listen", "127.0.0.1:0", "--udp-port", std::to_string(exporterUdp)},
                          box.environment(), kt5200Path());
  CardsimProcess sink({"--sink", std::to_string(sinkUdp)}, {}, testsupport::executablePath());
  if (!startExporter(exporter) || !sink.start()) {
    state.SkipWithError("exporter or receive loop did not start");
    return;
  }
  // 500 controllers, each announcing every half second: 1,000 datagrams a second.
  std::vector<std::vector<uint8_t>> datagrams;
  for (uint32_t id = 0; id < 500; ++id) {
    panelcore::wire::Presence p;
    const uint8_t mac[6] = {0x02, 0x42, 0, 0, static_cast<uint8_t>(id >> 8), static_cast<uint8_t>(id)};
    std::memcpy(p.mac, mac, 6);
    std::memcpy(p.name, "Bench", 5);
    p.hour = 12;
    datagrams.push_back(panelcore::wire::encodePresence(p));
  }
  const int out = ::socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in to[2] = {};
  for (int i = 0; i < 2; ++i) {
    to[i].sin_family = AF_INET;
    to[i].sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    to[i].sin_port = htons(static_cast<uint16_t>(i == 0 ? exporterUdp : sinkUdp));
  }
  std::vector<double> ratios, exporterMs, loopMs;
  std::size_t next = 0;
  bool exporterFirst = true;
  for (auto _ : state) {
    const uint64_t e0 = cpuNs(exporter.pid()), s0 = cpuNs(sink.pid());
    const auto start = Clock::now();
    for (int tick = 1; tick <= 100; ++tick) {  // 10 datagrams every 10 ms
      for (int k = 0; k < 10; ++k) {
        const std::vector<uint8_t>& d = datagrams[next++ % datagrams.size()];
        for (int i = 0; i < 2; ++i) {
          const sockaddr_in& target = to[exporterFirst ? i : 1 - i];
          ::sendto(out, d.data(), d.size(), 0, reinterpret_cast<const sockaddr*>(&target), sizeof target);
        }
        exporterFirst = !exporterFirst;
      }
      std::this_thread::sleep_until(start + std::chrono::milliseconds(10 * tick));
    }
    const double e = static_cast<double>(cpuNs(exporter.pid()) - e0), s = static_cast<double>(cpuNs(sink.pid()) - s0);
    exporterMs.push_back(e / 1e6);
    loopMs.push_back(s / 1e6);
    if (s > 0) ratios.push_back(e / s);
  }
  ::close(out);
  if (ratios.empty()) return;
  state.counters["cpu_ratio"] = median(ratios);
  state.counters["cpu_ratio_p25"] = median(ratios, 0.25);
  state.counters["cpu_ratio_p75"] = median(ratios, 0.75);
  state.counters["exporter_cpu_ms"] = median(exporterMs);
  state.counters["loop_cpu_ms"] = median(loopMs);
}

}  // namespace

BENCHMARK(BM_ScrapeOf4096Controllers)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_IngestCpuAgainstABareReceiveLoop)->Unit(benchmark::kMillisecond)->Iterations(10);

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "--sink") == 0) return sinkMain(std::atoi(argv[2]));
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
