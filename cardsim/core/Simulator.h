// SPDX-FileCopyrightText: 2026 KT5200 tool suite authors
// SPDX-License-Identifier: GPL-3.0-or-later
//
// The running simulator: the serial lines of the cards (pseudo-terminals behind COMn links, or
// Telnet COM port listeners named in the ports map), UDP clock sockets, the presence announcer and
// the flood, all driven by one loop on one thread. What the system gives it goes through
// cardsim/core/System.h.
#pragma once

#include <chrono>
#include <cstdio>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "cardsim/core/Clock.h"
#include "cardsim/core/Line.h"
#include "cardsim/core/LineEnd.h"
#include "cardsim/core/Options.h"
#include "cardsim/core/System.h"

namespace cardsim {

// Line speed of a termios speed constant (B9600 -> 9600); 0 for one it does not know.
uint32_t baudOfSpeed(unsigned speed);

class Simulator {
 public:
  // Log lines go to `out`, problems to `err`.
  Simulator(Options options, std::FILE* out, std::FILE* err);
  ~Simulator();  // closes everything and removes the links and map entries
  Simulator(const Simulator&) = delete;
  Simulator& operator=(const Simulator&) = delete;

  // Creates the lines, their links or map entries, and the sockets. False (with the reason on `err`)
  // if any fails. On POSIX it blocks SIGINT, SIGTERM, SIGHUP and SIGUSR1 in the calling thread;
  // run() takes them from a signalfd. On Windows a console control event stops it.
  bool setUp();
  // Prints "ready", then runs until SIGINT, SIGTERM or SIGHUP (SIGUSR1 toggles the announcers' silence).
  // Returns the exit code.
  int run();

 private:
  struct Transmission {
    std::vector<uint8_t> bytes;
    std::size_t sent = 0;
    MonoTime start;
    std::chrono::nanoseconds perByte{0};
    std::size_t card = 0;
    bool commitsConfig = false;
  };
  struct SerialLine {
    explicit SerialLine(std::string port) : line(std::move(port)) {}
    Line line;
    std::unique_ptr<LineEnd> end;
    std::deque<Transmission> queue;
  };
  struct UdpClock {
    Endpoint endpoint;
    sys::Handle fd = sys::kNoHandle;
  };

  void log(const std::string& text);
  void logAll(const std::vector<std::string>& lines);
  void at(MonoTime when, std::function<void()> action);

  bool lockPortsFolder();
  bool openLine(SerialLine& line);
  void removeStaleEntries();
  void readLine(SerialLine& line);
  void checkSilence(SerialLine& line);
  void process(SerialLine& line, const panelcore::wire::Frame& frame, uint32_t baud);
  void pump(SerialLine& line);
  void dumpPicture(const std::string& port, const StoredPicture& picture);

  bool openUdpClock(UdpClock& clock);
  void readUdpClock(UdpClock& clock);

  bool openAnnouncer();
  void announce();
  void setSilent(bool silent);
  void floodTick();
  void summary();
  void removeLinks();

  Options options_;
  std::FILE* out_;
  std::FILE* err_;
  std::vector<std::unique_ptr<SerialLine>> lines_;
  std::vector<UdpClock> udpClocks_;
  sys::Handle announceFd_ = sys::kNoHandle;
  sockaddr_in announceTarget_{};
  sys::Handle floodFd_ = sys::kNoHandle;
  sys::FolderLock portsLock_;  // the ports folder, locked while this simulator runs
  bool silent_ = false;
  bool stop_ = false;
  bool flooding_ = false;
  MonoTime floodStart_{};
  std::multimap<MonoTime, std::function<void()>> timers_;

  struct Counters {
    unsigned long long frames = 0, answers = 0, udpClock = 0, announced = 0, floodSent = 0, floodFailed = 0,
                       pictures = 0;
  } counts_, lastSummary_;
};

}  // namespace cardsim
