// SPDX-FileCopyrightText: 2026 KT5200 tool suite authors
// SPDX-License-Identifier: GPL-3.0-or-later

#include "panelcore/src/HostClock.h"

#include <ctime>

namespace panelcore {

std::optional<wire::ClockRecord> localClock(std::chrono::system_clock::time_point when) {
  using namespace std::chrono;
  const auto sinceEpoch = when.time_since_epoch();
  auto secs = duration_cast<seconds>(sinceEpoch);
  auto ms = duration_cast<milliseconds>(sinceEpoch - secs).count();
  if (ms < 0) {  // instants before 1970 round towards the earlier second
    ms += 1000;
    secs -= seconds(1);
  }
  const std::time_t t = static_cast<std::time_t>(secs.count());
  std::tm tm{};
#ifdef _WIN32
  if (::localtime_s(&tm, &t) != 0) return std::nullopt;
#else
  if (::localtime_r(&t, &tm) == nullptr) return std::nullopt;
#endif
  wire::ClockRecord c;
  c.year = tm.tm_year + 1900;
  c.month = tm.tm_mon + 1;
  c.day = tm.tm_mday;
  c.hour = tm.tm_hour;
  c.minute = tm.tm_min;
  c.second = tm.tm_sec > 59 ? 59 : tm.tm_sec;  // a leap second is held at :59
  c.millisecond = static_cast<int>(ms);
  if (c.year < 2000 || c.year > 2255) return std::nullopt;
  return c;
}

}  // namespace panelcore
