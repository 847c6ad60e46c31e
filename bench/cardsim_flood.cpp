// cardsim's presence flood: the rate it reaches against the rate asked for, paced over 2 s, with a
// receiver on loopback that counts what arrives. Goal: sent / asked >= 0.99 up to 170,000/s (about
// what one sender reaches here), so the flood can drive the server-table ingest benchmark.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <regex>
#include <thread>

#include "cardsim/testing/CardsimProcess.h"

namespace {

using namespace cardsim::testing;

void BM_Flood(benchmark::State& state) {
  const auto rate = state.range(0);
  const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  int size = 8 << 20;
  setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof a;
  bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  getsockname(fd, reinterpret_cast<sockaddr*>(&a), &length);
  const std::string target = "127.0.0.1:" + std::to_string(ntohs(a.sin_port));

  for (auto _ : state) {
    std::atomic<bool> done{false};
    std::atomic<long long> received{0};
    std::thread reader([&] {
      char buffer[64];
      while (!done) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 50) <= 0) continue;
        while (recv(fd, buffer, sizeof buffer, MSG_DONTWAIT) > 0) ++received;
      }
    });
    TestSandbox box;
    CardsimProcess sim({"--announce", target, "--flood", std::to_string(rate), "--flood-macs", "4096",
                        "--flood-duration", "2000", "--quiet"},
                       box.environment());
    if (!sim.start()) {
      done = true;
      reader.join();
      state.SkipWithError(("cardsim did not start: " + sim.diagnostics()).c_str());
      break;
    }
    const auto line = sim.waitForMatch(std::regex("flood done sent=([0-9]+) failed=([0-9]+) seconds=([0-9.]+)"),
                                       std::chrono::seconds(30));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    done = true;
    reader.join();
    std::smatch m;
    if (!line || !std::regex_search(*line, m, std::regex("sent=([0-9]+) failed=([0-9]+) seconds=([0-9.]+)"))) {
      state.SkipWithError("no flood result");
      break;
    }
    const double sent = std::stod(m[1]);
    const double seconds = std::stod(m[3]);
    state.counters["asked_per_s"] = static_cast<double>(rate);
    state.counters["sent_per_s"] = sent / seconds;
    state.counters["sent_vs_asked"] = sent / seconds / static_cast<double>(rate);
    state.counters["received_share"] = static_cast<double>(received.load()) / sent;
    state.counters["failed"] = std::stod(m[2]);
  }
  close(fd);
}

BENCHMARK(BM_Flood)->Arg(50000)->Arg(170000)->Arg(400000)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
