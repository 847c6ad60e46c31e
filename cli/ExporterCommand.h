// SPDX-FileCopyrightText: 2026 KT5200 tool suite authors
// SPDX-License-Identifier: GPL-3.0-or-later
//
// kt5200 exporter: holds the controller library's server table for as long as
// it runs and serves its controllers to Prometheus: GET /metrics in the text
// exposition format, / a short page that links to it, 404 for the rest.
//
// One thread serves HTTP (ExporterHttp.h) and makes every walk of the table:
// the library has one walk per process, so walks never overlap, and a scrape
// takes one walk and the formatting of its page. The library's own receive
// thread keeps ingesting meanwhile; a walk holds its lock only to copy the table.
#pragma once

#include <CLI/CLI.hpp>
#include <cstdint>
#include <string>

namespace kt5200 {

// Not in Prometheus's list of exporters' ports (which is full); --listen changes it.
inline constexpr uint16_t kExporterDefaultPort = 9452;

struct ExporterOptions {
  std::string listen = "127.0.0.1:" + std::to_string(kExporterDefaultPort);
  int32_t udpPort = 30000;  // SignBeacon's defaults, as monitor
  int32_t lifeMinutes = 35;
  std::string expect;  // roster file; empty: none
};

CLI::App* addExporterCommand(CLI::App& app, ExporterOptions& options);
int runExporter(const ExporterOptions& options);

}  // namespace kt5200
