// SPDX-FileCopyrightText: 2026 KT5200 tool suite authors
// SPDX-License-Identifier: GPL-3.0-or-later
//
// The exporter's page in the Prometheus text exposition format 0.0.4: a pure
// function of one walk of the server table, the table's counters (when the
// library gives them), the expected controllers and the host's time of day.
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "cli/ExporterRoster.h"
#include "signbeacon/core/PresenceRecord.h"

namespace kt5200 {

inline constexpr const char* kExpositionContentType = "text/plain; version=0.0.4; charset=utf-8";

// PX_ServerTableStats, when the library has it.
struct TableCounters {
  uint64_t datagrams = 0;
  uint64_t malformed = 0;
  uint64_t droppedFull = 0;
  uint32_t entries = 0;
  uint32_t capacity = 0;
  bool running = false;
};

// Which announced clocks are current. The table keeps a silent controller's
// last record for its whole life cycle, and the time in it stands still while
// the host's goes on; a clock read from it would drift a minute a minute and
// look wrong when it is only old. A controller's announced minute changes every
// minute while it announces, so one that has not changed for longer than
// kStaleAfter of the host's time is no current reading (a silent controller, or
// a clock that stands still) and gets no offset.
class ClockFreshness {
 public:
  static constexpr std::chrono::seconds kStaleAfter{150};
  // One walk at the host's steady time `now`; returns, by record, whether its clock is current.
  std::vector<bool> update(const std::vector<signbeacon::PresenceRecord>& records,
                           std::chrono::steady_clock::time_point now);

 private:
  struct Seen {
    int minuteOfDay;
    std::chrono::steady_clock::time_point since;  // when it took this value
  };
  std::map<Mac, Seen> seen_;
};

struct ScrapeInput {
  const std::vector<signbeacon::PresenceRecord>* records = nullptr;  // one walk
  const std::vector<bool>* currentClocks = nullptr;                  // by record (ClockFreshness); null: all current
  std::optional<TableCounters> counters;
  const ExpectedControllers* expected = nullptr;
  int hostMinuteOfDay = 0;  // the host's local time, 0 .. 1439
  std::string version;
};

// A label value as the format wants it: backslash, double quote and line feed
// escaped; the text must already be UTF-8.
std::string escapeLabelValue(const std::string& utf8);

// The controller's clock against the host's, in whole minutes folded into
// -720 .. 719; nothing when the announced time is not a time of day.
std::optional<int> clockOffsetMinutes(uint8_t hour, uint8_t minute, int hostMinuteOfDay);

// The MAC of a record.
Mac recordMac(const signbeacon::PresenceRecord& record);

// The whole page. Names are decoded as the monitor decodes them.
std::string exposition(const ScrapeInput& input, signbeacon::NameDecoder& names);

}  // namespace kt5200
