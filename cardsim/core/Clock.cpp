// SPDX-FileCopyrightText: 2026 KT5200 tool suite authors
// SPDX-License-Identifier: GPL-3.0-or-later

#include "cardsim/core/Clock.h"

#include <cstdio>
#include <ctime>

#include "cardsim/core/System.h"

namespace cardsim {

using namespace std::chrono;

panelcore::wire::ClockRecord toClockRecord(WallTime t) {
  const auto ms = time_point_cast<milliseconds>(t);
  const auto whole = floor<seconds>(ms);
  const long long epochSeconds = duration_cast<seconds>(whole.time_since_epoch()).count();
  std::tm local{};
  sys::localTime(epochSeconds, local);
  // Outside the record's years the nearest end: moving only the year would give a date a year (or
  // more) away from the instant.
  if (local.tm_year + 1900 > kLastRecordYear) return {kLastRecordYear, 12, 31, 23, 59, 59, 999};
  if (local.tm_year + 1900 < kFirstRecordYear) return {kFirstRecordYear, 1, 1, 0, 0, 0, 0};
  panelcore::wire::ClockRecord r;
  r.year = local.tm_year + 1900;
  r.month = local.tm_mon + 1;
  r.day = local.tm_mday;
  r.hour = local.tm_hour;
  r.minute = local.tm_min;
  r.second = std::min(local.tm_sec, 59);
  r.millisecond = static_cast<int>((ms - whole).count());
  return r;
}

std::optional<WallTime> fromClockRecord(const panelcore::wire::ClockRecord& r) {
  if (r.month < 1 || r.month > 12 || r.day < 1 || r.day > 31 || r.hour < 0 || r.hour > 23 || r.minute < 0 ||
      r.minute > 59 || r.second < 0 || r.second > 59 || r.millisecond < 0 || r.millisecond > 999) {
    return std::nullopt;
  }
  std::tm local{};
  local.tm_year = r.year - 1900;
  local.tm_mon = r.month - 1;
  local.tm_mday = r.day;
  local.tm_hour = r.hour;
  local.tm_min = r.minute;
  local.tm_sec = r.second;
  local.tm_isdst = -1;
  const long long epochSeconds = sys::fromLocalTime(local);
  if (epochSeconds == -1) return std::nullopt;
  return WallTime(duration_cast<WallClock::duration>(seconds(epochSeconds) + milliseconds(r.millisecond)));
}

std::string logTimestamp(WallTime t) {
  const auto r = toClockRecord(t);
  char text[16];
  std::snprintf(text, sizeof text, "%02d:%02d:%02d.%03d", r.hour, r.minute, r.second, r.millisecond);
  return text;
}

std::string formatMilliseconds(microseconds value) {
  const long long us = value.count();
  const long long magnitude = us < 0 ? -us : us;
  char text[40];
  std::snprintf(text, sizeof text, "%s%lld.%03lld", us < 0 ? "-" : "", magnitude / 1000, magnitude % 1000);
  return text;
}

}  // namespace cardsim
