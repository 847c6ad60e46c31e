// SPDX-FileCopyrightText: 2026 KT5200 tool suite authors
// SPDX-License-Identifier: GPL-3.0-or-later
//
// Start-up of Setcard, Timecast and SignBeacon to their first frame on Linux
// (offscreen), against the minimal Qt Widgets program bench/minimal_widgets.cpp
// started right before or after it:
//
//   bench_startup --benchmark_counters_tabular=true
//
// A start is timed from just before posix_spawn until the program's first
// frame has been handed to the platform: bench/startup_probe.c, preloaded into
// the program, writes the monotonic time of its first QBackingStore::flush to
// a pipe. The program is then killed and waited for, so every start begins
// with no program of the suite running. Each iteration is one pair (program,
// minimal), the order swapping every iteration (bench_support.h);
// startup_vs_minimal is the median of the per-pair ratios, startup_minus_ns the
// median of the per-pair differences. Goal: a median ratio of at most 1.3.
//
// Every start gets a private runtime folder (the single-instance lock), on a
// tmpfs as in a login session; the configuration and home folders are the
// benchmark's own, the same for every start of a run. SignBeacon is given a
// free UDP port in its settings file; it only listens. Timecast ticks neither
// of its sync paths at start, and every program is killed long before its
// first sync could come.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench_support.h"
#include "testsupport/UdpPort.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

constexpr int kProbeFd = 100;                // the pipe's write end in the program
constexpr int kFirstFrameTimeoutMs = 30000;  // a start that shows nothing in this time failed

int64_t monotonicNs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return int64_t(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// The folders every start of a run shares, and the environment of a start.
class StartSite {
 public:
  StartSite() {
    char pattern[] = "/tmp/kt-startup.XXXXXX";
    if (!mkdtemp(pattern)) return;
    root_ = pattern;
    // A login session's runtime folder (/run/user/UID) is a tmpfs: the
    // single-instance lock's fdatasync costs nothing there, and 25 ms or more
    // on a busy disk. /dev/shm is the tmpfs at hand.
    char runtimePattern[] = "/dev/shm/kt-startup.XXXXXX";
    runtimeRoot_ = mkdtemp(runtimePattern) ? fs::path(runtimePattern) : root_;
    for (const char* sub : {"home", "config/Orvane", "data", "cache"}) fs::create_directories(root_ / sub);
    std::ofstream(root_ / "config/Orvane/ServerTable.conf")
        << "[General]\nUDPPort=" << testsupport::freeUdpPort() << "\nLifeCycle=35\n";
    // The parent's environment without anything that changes how Qt starts.
    for (char** e = environ; *e; ++e) {
      const std::string entry = *e;
      if (entry.rfind("QT_", 0) == 0 || entry.rfind("LD_PRELOAD=", 0) == 0 || entry.rfind("HOME=", 0) == 0 ||
          entry.rfind("XDG_", 0) == 0 || entry.rfind("KT_FIRST_FRAME_FD=", 0) == 0)
        continue;
      base_.push_back(entry);
    }
    base_.push_back("QT_QPA_PLATFORM=offscreen");
    base_.push_back("LD_PRELOAD=" KT_STARTUP_PROBE);
    base_.push_back("KT_FIRST_FRAME_FD=" + std::to_string(kProbeFd));
    base_.push_back("HOME=" + (root_ / "home").string());
    base_.push_back("XDG_CONFIG_HOME=" + (root_ / "config").string());
    base_.push_back("XDG_DATA_HOME=" + (root_ / "data").string());
    base_.push_back("XDG_CACHE_HOME=" + (root_ / "cache").string());
  }
  ~StartSite() {
    std::error_code ignored;
    if (!root_.empty()) fs::remove_all(root_, ignored);
    if (runtimeRoot_ != root_) fs::remove_all(runtimeRoot_, ignored);
  }
  bool ok() const { return !root_.empty(); }

  // Starts `program` and returns the nanoseconds until its first frame, or a
  // negative value when it showed none; `why` then says what happened.
  double start(const std::string& program, std::string& why) {
    char pattern[64];
    std::snprintf(pattern, sizeof pattern, "%s/run.XXXXXX", runtimeRoot_.c_str());
    if (!mkdtemp(pattern)) return fail(why, "no runtime folder");
    const std::string runtime = pattern;
    std::vector<std::string> env = base_;
    env.push_back("XDG_RUNTIME_DIR=" + runtime);
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string path = program;
    char* argv[] = {path.data(), nullptr};

    int pipeFds[2];
    if (pipe2(pipeFds, O_CLOEXEC) != 0) return fail(why, "no pipe");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], kProbeFd);  // without close-on-exec
    posix_spawn_file_actions_addchdir_np(&actions, root_.c_str());

    const int64_t t0 = monotonicNs();
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, path.c_str(), &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    close(pipeFds[1]);
    int64_t frame = -1;
    if (spawned != 0) {
      why = program + ": " + std::strerror(spawned);
    } else {
      pollfd p{pipeFds[0], POLLIN, 0};
      const int ready = poll(&p, 1, kFirstFrameTimeoutMs);
      int64_t stamp = 0;
      if (ready == 1 && read(pipeFds[0], &stamp, sizeof stamp) == static_cast<ssize_t>(sizeof stamp))
        frame = stamp;
      else
        why = program + (ready == 1 ? " ended before its first frame" : " showed no frame in 30 s");
      kill(pid, SIGKILL);
      int status = 0;
      while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
      }
    }
    close(pipeFds[0]);
    std::error_code ignored;
    fs::remove_all(runtime, ignored);
    return frame < 0 ? -1.0 : static_cast<double>(frame - t0);
  }

 private:
  static double fail(std::string& why, const char* what) {
    why = what;
    return -1.0;
  }
  fs::path root_;
  fs::path runtimeRoot_;  // each start's XDG_RUNTIME_DIR is made here
  std::vector<std::string> base_;
};

void BM_StartupVsMinimal(benchmark::State& state, const char* program) {
  StartSite site;
  if (!site.ok()) {
    state.SkipWithError("no temporary folder");
    return;
  }
  const std::string path = std::string(KT_PROGRAM_DIR "/") + program;
  const std::string minimal = KT_MINIMAL_PROGRAM;
  std::string why;
  // One pair that is not counted: the first start after a build reads its
  // files from the disk.
  if (site.start(path, why) < 0 || site.start(minimal, why) < 0) {
    state.SkipWithError(why.c_str());
    return;
  }
  bench::PairedRatio ratio;
  bool failed = false;
  for (auto _ : state) {
    const auto startOf = [&](const std::string& p) {
      const double ns = failed ? -1.0 : site.start(p, why);
      if (ns < 0) failed = true;
      return ns;
    };
    ratio.pairTimed([&] { return startOf(path); }, [&] { return startOf(minimal); });
    if (failed) {
      state.SkipWithError(why.c_str());
      break;
    }
  }
  ratio.report(state, "startup_vs_minimal");
  ratio.reportDifference(state, "startup");
  state.counters["goal_startup_vs_minimal"] = 1.3;
}

BENCHMARK_CAPTURE(BM_StartupVsMinimal, Setcard, "Setcard")
    ->Iterations(60)
    ->Unit(benchmark::kMillisecond)
    ->Apply(bench::minMaxStatistics);
BENCHMARK_CAPTURE(BM_StartupVsMinimal, Timecast, "Timecast")
    ->Iterations(60)
    ->Unit(benchmark::kMillisecond)
    ->Apply(bench::minMaxStatistics);
BENCHMARK_CAPTURE(BM_StartupVsMinimal, SignBeacon, "SignBeacon")
    ->Iterations(60)
    ->Unit(benchmark::kMillisecond)
    ->Apply(bench::minMaxStatistics);

}  // namespace

BENCHMARK_MAIN();
