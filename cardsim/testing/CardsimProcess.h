// SPDX-FileCopyrightText: 2026 KT5200 tool suite authors
// SPDX-License-Identifier: GPL-3.0-or-later
//
// Helpers for tests that run the card simulator as a separate program.
//
// No Qt and no GoogleTest here, so GoogleTest and Qt Test binaries both link it
// (CMake target `cardsim_testing`; the folders and environment come from
// testsupport/). Typical use:
//
//   testsupport::Sandbox box;                        // temp folder with ports/, runtime/, config/
//   box.exportToEnvironment();                       // PANELCORE_PORTS, XDG_RUNTIME_DIR, XDG_CONFIG_HOME
//   cardsim::testing::CardsimProcess sim({"--ports", box.portsDir(), "--card", "COM1:address=0,baud=38400",
//                                         "--no-pacing"});
//   ASSERT_TRUE(sim.start()) << sim.diagnostics();  // waits for the line "ready"
//   ... use the library on port 1 ...
//   auto line = sim.waitForLine("GET_CLOCK -> answered");
//   ASSERT_TRUE(line) << sim.diagnostics();
//
// The destructor stops the simulator (SIGTERM, then SIGKILL after a grace period).
#pragma once

#include <sys/types.h>

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <optional>
#include <regex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace cardsim::testing {

// cardsim in the running test program's folder (where the build puts both).
std::string defaultCardsimPath();

class CardsimProcess {
 public:
  using Duration = std::chrono::milliseconds;
  static constexpr Duration kDefaultTimeout{10000};

  // `args` are cardsim's arguments (without the program name). `extraEnv` entries "NAME=value" are added
  // to (or replace in) this process's environment for the child. `program` defaults to defaultCardsimPath();
  // a name without a slash is looked up in $PATH (so a wrapper such as `ip netns exec ...` can be run).
  explicit CardsimProcess(std::vector<std::string> args, std::vector<std::string> extraEnv = {},
                          std::string program = {});
  ~CardsimProcess();  // stop()
  CardsimProcess(const CardsimProcess&) = delete;
  CardsimProcess& operator=(const CardsimProcess&) = delete;

  // Starts the program and waits until it prints the line "ready". False if it could not be started,
  // exited first, or did not get ready within `timeout`; diagnostics() then says what it printed.
  bool start(Duration timeout = kDefaultTimeout);
  // Starts the program without waiting for "ready" (for tests of start-up errors).
  bool launch();

  // Waits for a stdout line containing `text` (or matching `pattern`), looking at lines from index
  // `from` on (use lineCount() taken before an action to see only what the action caused). Returns the
  // line, or nothing when `timeout` passes or the program has ended without printing it.
  std::optional<std::string> waitForLine(const std::string& text, Duration timeout = kDefaultTimeout,
                                         std::size_t from = 0);
  std::optional<std::string> waitForMatch(const std::regex& pattern, Duration timeout = kDefaultTimeout,
                                          std::size_t from = 0);
  // Waits until at least `count` lines from index `from` on contain `text`; returns how many there are then.
  std::size_t waitForCount(const std::string& text, std::size_t count, Duration timeout = kDefaultTimeout,
                           std::size_t from = 0);

  std::vector<std::string> lines() const;  // stdout so far, one entry per line, without the newline
  std::size_t lineCount() const;
  std::size_t countLines(const std::string& text, std::size_t from = 0) const;
  std::string stderrText() const;
  // Command line, exit state, stderr and the last stdout lines: for assertion messages.
  std::string diagnostics() const;

  pid_t pid() const { return pid_; }
  bool running();
  bool sendSignal(int signal);
  // SIGTERM, wait up to `grace`, then SIGKILL. Returns the wait status (as from waitpid), or -1 if
  // the program was never started. Safe to call more than once.
  int stop(Duration grace = Duration(5000));
  // Waits up to `timeout` for the program to end by itself; returns its wait status, or nothing.
  std::optional<int> waitForExit(Duration timeout = kDefaultTimeout);
  std::optional<int> exitStatus() const;

 private:
  void readerLoop(int outFd, int errFd);
  // The wait behind waitForLine, waitForMatch and waitForCount: hands each stdout line from
  // index `from` on to `stopAt` as it arrives, until `stopAt` or `done` (asked after each batch
  // of lines) says so (true), or the output ends or `timeout` passes first (false).
  bool waitOverLines(Duration timeout, std::size_t from, const std::function<bool(const std::string&)>& stopAt,
                     const std::function<bool()>& done = {});
  bool reap(bool block);

  std::string program_;
  std::vector<std::string> args_;
  std::vector<std::string> extraEnv_;
  pid_t pid_ = -1;
  std::optional<int> status_;
  std::thread reader_;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::string> lines_;
  std::string partial_;
  std::string stderr_;
  bool outputClosed_ = false;
};

}  // namespace cardsim::testing
