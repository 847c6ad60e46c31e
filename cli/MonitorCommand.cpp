// SPDX-FileCopyrightText: 2026 KT5200 tool suite authors
// SPDX-License-Identifier: GPL-3.0-or-later

#include "cli/MonitorCommand.h"

#include <QList>
#include <QString>
#include <algorithm>
#include <chrono>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "cli/Arguments.h"
#include "cli/Kt5200.h"
#include "cli/LibraryServerTable.h"
#include "cli/Output.h"
#include "cli/StopRequest.h"
#include "cli/TableRound.h"
#include "libaccess/Binder.h"
#include "libaccess/ControllerLayout.h"
#include "signbeacon/core/PresenceRecord.h"
#include "signbeacon/core/ServerTableAccess.h"

namespace kt5200 {

namespace {

using signbeacon::PresenceRecord;

// Columns a character takes on a terminal: two for the wide East Asian ranges.
int displayWidth(const QString& text) {
  int width = 0;
  for (const char32_t c : text.toUcs4()) {
    const bool wide = (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0xA4CF) || (c >= 0xAC00 && c <= 0xD7A3) ||
                      (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFF60) ||
                      (c >= 0xFFE0 && c <= 0xFFE6) || (c >= 0x20000 && c <= 0x3FFFD);
    width += wide ? 2 : 1;
  }
  return width;
}

// A cell as the terminal is to show it: what the network sent, with every
// control character written as an escape (a name must not move the cursor,
// set the title or start a line of its own).
QString shownCell(const QString& cell) {
  return QString::fromStdString(printableText(cell.toStdString(), Backslashes::Escaped));
}

void printTable(const std::vector<PresenceRecord>& records, signbeacon::NameDecoder& names) {
  using signbeacon::kColumnCount;
  std::vector<std::array<QString, kColumnCount>> rows;
  rows.reserve(records.size());
  std::array<int, kColumnCount> widths{};
  for (int c = 0; c < kColumnCount; ++c)
    widths[static_cast<size_t>(c)] = displayWidth(QString::fromLatin1(signbeacon::columnCaption(c)));
  for (const PresenceRecord& record : records) {
    std::array<QString, kColumnCount> row = signbeacon::formatRecord(record, names);
    for (QString& cell : row) cell = shownCell(cell);
    rows.push_back(row);
    for (int c = 0; c < kColumnCount; ++c)
      widths[static_cast<size_t>(c)] = std::max(widths[static_cast<size_t>(c)], displayWidth(rows.back()[c]));
  }
  const auto line = [&](const std::array<QString, kColumnCount>& cells) {
    QString text;
    for (int c = 0; c < kColumnCount; ++c) {
      const QString& cell = cells[static_cast<size_t>(c)];
      text += cell;
      if (c + 1 < kColumnCount) text += QString(widths[static_cast<size_t>(c)] - displayWidth(cell) + 2, u' ');
    }
    while (text.endsWith(u' ')) text.chop(1);
    printLine(text.toStdString());
  };
  std::array<QString, kColumnCount> captions;
  for (int c = 0; c < kColumnCount; ++c)
    captions[static_cast<size_t>(c)] = QString::fromLatin1(signbeacon::columnCaption(c));
  line(captions);
  for (const auto& row : rows) line(row);
  printLine(QString::asprintf("Items: %d", static_cast<int>(records.size())).toStdString());
}

nlohmann::ordered_json recordJson(const PresenceRecord& record, signbeacon::NameDecoder& names) {
  namespace field = libaccess::tablerecord;
  const auto cell = [&](int column) { return signbeacon::formatCell(record, column, names).toStdString(); };
  const QString type = signbeacon::typeName(record[field::kTypeCode]);
  return {
      {"name", cell(signbeacon::kNameColumn)},
      {"wan_ip", signbeacon::formatIpv4(record.data() + field::kWanIp).toStdString()},
      {"wan_port", signbeacon::wanPort(record)},
      {"lan_ip", cell(signbeacon::kLanColumn)},
      {"mac", cell(signbeacon::kMacColumn)},
      {"type_code", record[field::kTypeCode]},
      {"type", type.isEmpty() ? nlohmann::ordered_json(nullptr) : nlohmann::ordered_json(type.toStdString())},
      {"hour", record[field::kHour]},
      {"minute", record[field::kMinute]},
      {"time", cell(signbeacon::kTimeColumn)},
  };
}

// One listing as one JSON object: the time of the walk, the count, whether the
// table was full, the datagrams the library turned away (null: it cannot
// tell), the controllers.
nlohmann::ordered_json roundJson(const TableRound& round, signbeacon::NameDecoder& names) {
  nlohmann::ordered_json controllers = nlohmann::ordered_json::array();
  for (const PresenceRecord& record : round.records) controllers.push_back(recordJson(record, names));
  return {
      {"time", walkTimeText(round)},
      {"count", round.records.size()},
      {"full", round.full()},
      {"dropped", round.dropped ? nlohmann::ordered_json(*round.dropped) : nlohmann::ordered_json(nullptr)},
      {"controllers", std::move(controllers)},
  };
}

}  // namespace

CLI::App* addMonitorCommand(CLI::App& app, MonitorOptions& options) {
  CLI::App* monitor = app.add_subcommand(
      "monitor",
      "List the controllers that report over UDP, as SignBeacon shows them: start the server table, listen "
      "--listen seconds, print");
  addRange(*monitor, "--udp-port", options.udpPort, signbeacon::kMinUdpPort, signbeacon::kMaxUdpPort,
           "UDP port of the server table");
  addRange(*monitor, "--life-cycle", options.lifeMinutes, signbeacon::kMinLifeMinutes, signbeacon::kMaxLifeMinutes,
           "minutes a silent controller stays listed");
  addRange(*monitor, "--listen", options.listen, 1, 3600,
           "seconds to listen before the (first) listing; controllers announce themselves every 3 s");
  monitor->add_flag("--json", options.json,
                    "one JSON object per listing and line: time, count, full, dropped and controllers (each with "
                    "name, wan_ip, wan_port, lan_ip, mac, type_code, type, hour, minute, time)");
  addRange(*monitor, "--watch", options.watch, 1, 24 * 3600, "list again every SECONDS until SIGINT or SIGTERM", false);
  return monitor;
}

int runMonitor(const MonitorOptions& options) {
  LibraryServerTable table;
  if (!table.bind()) return failedToBind("monitor");
  catchStopSignals();
  if (table.initial(options.udpPort, options.lifeMinutes) == 0) return failedToStart("monitor", table, options.udpPort);

  signbeacon::NameDecoder names(signbeacon::systemNameCodePage());
  std::optional<TableRound> last;
  while (waitUnlessStopped(std::chrono::seconds(last ? options.watch : options.listen))) {
    TableRound round = walkRound(table, last ? &*last : nullptr);
    if (options.json) {
      printLine(roundJson(round, names).dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace));
    } else {
      if (last) printLine("");
      printTable(round.records, names);
    }
    if (round.incomplete()) fail("monitor", incompleteText(round), kIncomplete);
    last = std::move(round);
    if (options.watch == 0) break;
  }
  table.close();
  // Stopped before the first listing: nothing was shown, so nothing is claimed.
  if (!last) return fail("monitor", "stopped before the first listing", kFailure);
  return last->incomplete() ? kIncomplete : kSuccess;
}

}  // namespace kt5200
