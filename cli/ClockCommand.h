// SPDX-FileCopyrightText: 2026 KT5200 tool suite authors
// SPDX-License-Identifier: GPL-3.0-or-later
//
// kt5200 clock: one sync as Timecast's dispatch makes it, over a serial port or
// by UDP broadcast, or one every --every seconds until SIGINT or SIGTERM.
#pragma once

#include <CLI/CLI.hpp>
#include <cstdint>
#include <string>

namespace kt5200 {

struct ClockOptions {
  std::string serial;  // port text; empty: not given
  bool network = false;
  int32_t baud = 38400;
  int32_t udpPort = 59437;
  int32_t every = 0;     // seconds; 0: one sync
  std::string textfile;  // node_exporter textfile to record each sync in; empty: none
  CLI::Option* serialOption = nullptr;
  CLI::Option* networkOption = nullptr;
};

CLI::App* addClockCommand(CLI::App& app, ClockOptions& options);
int runClock(const ClockOptions& options);

}  // namespace kt5200
