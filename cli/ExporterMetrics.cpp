// SPDX-FileCopyrightText: 2026 KT5200 tool suite authors
// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/ExporterMetrics.h"

#include <QByteArray>
#include <QString>
#include <cstdio>

#include "libaccess/ControllerLayout.h"

namespace kt5200 {

namespace {

namespace field = libaccess::tablerecord;

void family(std::string& out, const char* name, const char* type, const char* help) {
  out += "# HELP ";
  out += name;
  out += ' ';
  out += help;
  out += "\n# TYPE ";
  out += name;
  out += ' ';
  out += type;
  out += '\n';
}

void appendLabel(std::string& out, const char* name, const std::string& value, bool first) {
  if (!first) out += ',';
  out += name;
  out += "=\"";
  out += escapeLabelValue(value);
  out += '"';
}

void appendNumber(std::string& out, uint64_t value) {
  char text[24];
  std::snprintf(text, sizeof text, "%llu", static_cast<unsigned long long>(value));
  out += text;
}

// A family of one series without labels: its HELP and TYPE lines and the sample.
void single(std::string& out, const char* name, const char* type, const char* help, uint64_t value) {
  family(out, name, type, help);
  out += name;
  out += ' ';
  appendNumber(out, value);
  out += '\n';
}

std::string utf8(const QString& text) {
  const QByteArray bytes = text.toUtf8();
  return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

}  // namespace

Mac recordMac(const signbeacon::PresenceRecord& record) {
  Mac mac{};
  for (int i = 0; i < field::kMacSize; ++i)
    mac[static_cast<std::size_t>(i)] = record[static_cast<std::size_t>(field::kMac + i)];
  return mac;
}

std::vector<bool> ClockFreshness::update(const std::vector<signbeacon::PresenceRecord>& records,
                                         std::chrono::steady_clock::time_point now) {
  std::map<Mac, Seen> next;
  std::vector<bool> current;
  current.reserve(records.size());
  for (const signbeacon::PresenceRecord& r : records) {
    const Mac mac = recordMac(r);
    const int minute = r[field::kHour] * 60 + r[field::kMinute];
    Seen s{minute, now};
    const auto it = seen_.find(mac);
    if (it != seen_.end() && it->second.minuteOfDay == minute) s.since = it->second.since;
    next[mac] = s;
    current.push_back(now - s.since <= kStaleAfter);
  }
  seen_ = std::move(next);  // only what the table holds now is remembered
  return current;
}

std::string escapeLabelValue(const std::string& utf8Text) {
  std::string out;
  out.reserve(utf8Text.size());
  for (char c : utf8Text) {
    switch (c) {
      case '\\':
        out += "\\\\";
        break;
      case '"':
        out += "\\\"";
        break;
      case '\n':
        out += "\\n";
        break;
      default:
        out += c;
    }
  }
  return out;
}

std::optional<int> clockOffsetMinutes(uint8_t hour, uint8_t minute, int hostMinuteOfDay) {
  if (hour > 23 || minute > 59) return std::nullopt;
  constexpr int kDay = 24 * 60;
  int d = ((hour * 60 + minute - hostMinuteOfDay) % kDay + kDay) % kDay;
  if (d >= kDay / 2) d -= kDay;
  return d;
}

std::string exposition(const ScrapeInput& input, signbeacon::NameDecoder& names) {
  const std::vector<signbeacon::PresenceRecord>& records = *input.records;
  std::string out;
  out.reserve(1024 + records.size() * 300);

  family(out, "kt5200_build_info", "gauge", "The exporter's version; the value is always 1.");
  out += "kt5200_build_info{version=\"" + escapeLabelValue(input.version) + "\"} 1\n";

  single(out, "kt5200_table_controllers", "gauge", "Controllers in the server table at this scrape (one walk).",
         records.size());
  if (input.counters) {
    const TableCounters& c = *input.counters;
    single(out, "kt5200_table_capacity", "gauge", "Controllers the server table can hold.", c.capacity);
    single(out, "kt5200_table_datagrams_taken_total", "counter",
           "Presence datagrams the server table took, since the exporter started it.", c.datagrams);
    single(out, "kt5200_table_datagrams_malformed_total", "counter",
           "Datagrams on the table's port that were not presence datagrams, since the exporter started it.",
           c.malformed);
    single(out, "kt5200_table_datagrams_dropped_full_total", "counter",
           "Datagrams of new controllers turned away because the table was full, since the exporter started it.",
           c.droppedFull);
  }

  family(out, "kt5200_controller_info", "gauge",
         "One series per controller in the server table, with its announced name (decoded as kt5200 monitor "
         "decodes it), type, LAN address and the WAN address and port its datagrams came from; the value is 1.");
  std::vector<std::string> macs;
  macs.reserve(records.size());
  for (const signbeacon::PresenceRecord& r : records) {
    macs.push_back(utf8(signbeacon::formatCell(r, signbeacon::kMacColumn, names)));
    out += "kt5200_controller_info{";
    appendLabel(out, "mac", macs.back(), true);
    appendLabel(out, "name", utf8(signbeacon::formatCell(r, signbeacon::kNameColumn, names)), false);
    appendLabel(out, "type", utf8(signbeacon::formatCell(r, signbeacon::kTypeColumn, names)), false);
    appendLabel(out, "lan_address", utf8(signbeacon::formatCell(r, signbeacon::kLanColumn, names)), false);
    appendLabel(out, "wan_address", utf8(signbeacon::formatIpv4(r.data() + field::kWanIp)), false);
    appendLabel(out, "wan_port", std::to_string(signbeacon::wanPort(r)), false);
    out += "} 1\n";
  }

  family(out, "kt5200_controller_clock_offset_seconds", "gauge",
         "The controller's clock minus the host's local time, from the hour and minute of its latest announcement, "
         "folded into -12 h .. +12 h; resolution one minute. Missing when the announced time is not a time of day, "
         "and when it has not changed for 150 s (a silent controller's old record, or a clock that stands still).");
  for (std::size_t i = 0; i < records.size(); ++i) {
    const signbeacon::PresenceRecord& r = records[i];
    if (input.currentClocks && !(*input.currentClocks)[i]) continue;
    const std::optional<int> minutes = clockOffsetMinutes(r[field::kHour], r[field::kMinute], input.hostMinuteOfDay);
    if (!minutes) continue;
    out += "kt5200_controller_clock_offset_seconds{";
    appendLabel(out, "mac", macs[i], true);
    out += "} " + std::to_string(*minutes * 60) + '\n';
  }

  if (input.expected) {
    const bool roster = input.expected->hasRoster();
    family(out, "kt5200_controller_up", "gauge",
           roster ? "1 when a controller of the roster (--expect) is in the server table, else 0."
                  : "1 when a controller is in the server table, else 0. Without a roster (--expect) every "
                    "controller seen since the exporter started is expected.");
    for (const ExpectedControllers::Item& item : input.expected->items()) {
      out += "kt5200_controller_up{";
      appendLabel(out, "mac", macText(item.mac), true);
      if (item.entry) {
        appendLabel(out, "name", item.entry->name, false);
        appendLabel(out, "site", item.entry->site, false);
      }
      out += item.up ? "} 1\n" : "} 0\n";
    }
    if (!roster) {
      single(out, "kt5200_exporter_forgotten_controllers_total", "counter",
             "Silent controllers no longer expected because more than 8192 were remembered (longest silent first).",
             input.expected->forgotten());
    }
  }
  return out;
}

}  // namespace kt5200
