// SPDX-FileCopyrightText: 2026 KT5200 tool suite authors
// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/ExporterCommand.h"

#include <httplib.h>

#include <chrono>
#include <ctime>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <vector>

#include "cli/Arguments.h"
#include "cli/ExporterHttp.h"
#include "cli/ExporterMetrics.h"
#include "cli/ExporterRoster.h"
#include "cli/Kt5200.h"
#include "cli/LibraryServerTable.h"
#include "cli/Output.h"
#include "cli/StopRequest.h"
#include "kt5200_version.h"
#include "libaccess/Binder.h"
#include "libaccess/ControllerLayout.h"
#include "signbeacon/core/ServerTableAccess.h"

namespace kt5200 {

namespace {

// A roster is a list of MACs: a few megabytes would be a million lines.
constexpr std::streamoff kMaxRosterBytes = 4 << 20;

const char kRootPage[] =
    "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>kt5200 exporter</title></head>\n"
    "<body><h1>kt5200 exporter</h1>\n<p>The controllers of the server table, for Prometheus: "
    "<a href=\"/metrics\">/metrics</a></p></body></html>\n";

int hostMinuteOfDay() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
#ifdef _WIN32
  localtime_s(&local, &now);
#else
  localtime_r(&now, &local);
#endif
  return local.tm_hour * 60 + local.tm_min;
}

std::optional<TableCounters> readCounters(LibraryServerTable& table) {
  namespace f = libaccess::tablestats;
  uint8_t block[libaccess::kServerTableStatsSize];
  if (!table.stats(block, sizeof block)) return std::nullopt;
  TableCounters c;
  c.datagrams = f::read(block, f::kDatagrams, 8);
  c.malformed = f::read(block, f::kMalformed, 8);
  c.droppedFull = f::read(block, f::kDroppedFull, 8);
  c.entries = static_cast<uint32_t>(f::read(block, f::kEntries, 4));
  c.capacity = static_cast<uint32_t>(f::read(block, f::kCapacity, 4));
  c.running = f::read(block, f::kRunning, 4) != 0;
  return c;
}

// The roster file, or the reason it is refused ("FILE:LINE: why").
bool loadRoster(const std::string& path, std::vector<RosterEntry>& entries, std::string& error) {
  std::string text;
  try {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
      error = path + ": cannot be read";
      return false;
    }
    // Read one byte past the limit, to tell a roster at the limit from a larger file.
    text.resize(static_cast<std::size_t>(kMaxRosterBytes) + 1);
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    text.resize(static_cast<std::size_t>(in.gcount()));
    if (in.bad()) throw std::runtime_error("read error");
  } catch (const std::exception&) {
    error = path + ": cannot be read (a folder, or a read error)";
    return false;
  }
  if (text.size() > static_cast<std::size_t>(kMaxRosterBytes)) {
    error = path + ": larger than 4 MiB; a roster lists one MAC a line";
    return false;
  }
  RosterResult result = parseRoster(text);
  if (!result.error.empty()) {
    error = path + ":" + result.error;
    return false;
  }
  entries = std::move(result.entries);
  return true;
}

}  // namespace

CLI::App* addExporterCommand(CLI::App& app, ExporterOptions& options) {
  CLI::App* exporter = app.add_subcommand(
      "exporter",
      "Serve the controllers that report over UDP to Prometheus: hold the server table and answer GET /metrics "
      "(text exposition format 0.0.4) until SIGINT or SIGTERM");
  exporter
      ->add_option("--listen", options.listen,
                   "ADDRESS:PORT to serve HTTP on (IPv4). Loopback by default: listening on another address, such as "
                   "0.0.0.0:" +
                       std::to_string(kExporterDefaultPort) + ", is your choice to let that network read the table")
      ->capture_default_str();
  addRange(*exporter, "--udp-port", options.udpPort, signbeacon::kMinUdpPort, signbeacon::kMaxUdpPort,
           "UDP port of the server table");
  addRange(*exporter, "--life-cycle", options.lifeMinutes, signbeacon::kMinLifeMinutes, signbeacon::kMaxLifeMinutes,
           "minutes a silent controller stays in the table");
  exporter->add_option("--expect", options.expect,
                       "roster FILE: one MAC a line, optionally a name and a site after it (# comments); each gets "
                       "kt5200_controller_up 1 or 0. Without it, every MAC seen since the start is expected");
  return exporter;
}

int runExporter(const ExporterOptions& options) {
  std::string address;
  uint16_t port = 0;
  std::string error;
  if (!parseListenAddress(options.listen, "127.0.0.1", kExporterDefaultPort, address, port, error))
    return fail("exporter", "--listen " + error + "; nothing started", kBadArguments);

  ExpectedControllers expected;
  if (!options.expect.empty()) {
    std::vector<RosterEntry> roster;
    if (!loadRoster(options.expect, roster, error))
      return fail("exporter", "--expect " + error + "; nothing started", kBadArguments);
    expected = ExpectedControllers(std::move(roster));
  }

  LibraryServerTable table;
  if (!table.bind()) return failedToBind("exporter");

  HttpFront http;
  if (!http.listen(address, port, error)) return fail("exporter", error + "; nothing started", kFailure);

  catchStopSignals();
  if (table.initial(options.udpPort, options.lifeMinutes) == 0)
    return failedToStart("exporter", table, options.udpPort);

  signbeacon::NameDecoder names(signbeacon::systemNameCodePage());
  uint8_t buffer[libaccess::kServerTableRecordSize] = {};
  std::vector<signbeacon::PresenceRecord> records;
  std::vector<Mac> macs;
  ClockFreshness clocks;
  http.get("/metrics", [&](const httplib::Request&, httplib::Response& response) {
    records.clear();
    signbeacon::walkServerTable(table, buffer, records);
    macs.clear();
    for (const auto& r : records) macs.push_back(recordMac(r));
    expected.update(macs);
    const std::vector<bool> current = clocks.update(records, std::chrono::steady_clock::now());
    ScrapeInput input;
    input.records = &records;
    input.currentClocks = &current;
    input.counters = readCounters(table);
    input.expected = &expected;
    input.hostMinuteOfDay = hostMinuteOfDay();
    input.version = KT5200_VERSION;
    response.set_content(exposition(input, names), kExpositionContentType);
  });
  http.get("/", [](const httplib::Request&, httplib::Response& response) {
    response.set_content(kRootPage, "text/html; charset=utf-8");
  });

  printLine("kt5200 exporter: serving http://" + address + ":" + std::to_string(http.port()) +
            "/metrics; server table on UDP port " + std::to_string(options.udpPort) +
            (table.hasStats() ? "" : " (this library has no counters: PX_ServerTableStats is missing)"));
  http.run([] { return stopRequested(); });
  table.close();
  return kSuccess;
}

}  // namespace kt5200
