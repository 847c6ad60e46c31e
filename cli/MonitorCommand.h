// SPDX-FileCopyrightText: 2026 KT5200 tool suite authors
// SPDX-License-Identifier: GPL-3.0-or-later
//
// kt5200 monitor: starts the controller library's server table, listens for
// --listen seconds and prints the controllers in SignBeacon's six cell
// formats, as a table or as one JSON object per listing; --watch repeats.
#pragma once

#include <CLI/CLI.hpp>
#include <cstdint>

#include "cli/TableRound.h"

namespace kt5200 {

struct MonitorOptions {
  int32_t udpPort = 30000;  // SignBeacon's defaults
  int32_t lifeMinutes = 35;
  bool json = false;
  int32_t watch = 0;  // seconds; 0: one listing
  int32_t listen = kDefaultListenSeconds;
};

CLI::App* addMonitorCommand(CLI::App& app, MonitorOptions& options);
int runMonitor(const MonitorOptions& options);

}  // namespace kt5200
