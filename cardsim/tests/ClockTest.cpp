// SPDX-FileCopyrightText: 2026 KT5200 tool suite authors
// SPDX-License-Identifier: GPL-3.0-or-later

#include <gtest/gtest.h>

#include "cardsim/core/Clock.h"

namespace cardsim {
namespace {

using namespace std::chrono;

TEST(Clock, RecordRoundTripKeepsMilliseconds) {
  for (const long long epoch : {1767225600LL, 1780000000LL, 1798761599LL}) {
    for (const int ms : {0, 1, 499, 999}) {
      const WallTime t = WallClock::from_time_t(epoch) + milliseconds(ms);
      const auto record = toClockRecord(t);
      EXPECT_EQ(record.millisecond, ms);
      const auto back = fromClockRecord(record);
      ASSERT_TRUE(back);
      EXPECT_EQ(*back, t) << epoch << " " << ms;
    }
  }
}

TEST(Clock, RecordDropsSubMilliseconds) {
  const WallTime t = WallClock::from_time_t(1767225600) + microseconds(12345);
  EXPECT_EQ(toClockRecord(t).millisecond, 12);
}

TEST(Clock, ImpossibleRecordsAreRefused) {
  panelcore::wire::ClockRecord r;
  r.year = 2026;
  for (auto breakIt : std::vector<void (*)(panelcore::wire::ClockRecord&)>{
           [](panelcore::wire::ClockRecord& c) { c.month = 0; }, [](panelcore::wire::ClockRecord& c) { c.month = 13; },
           [](panelcore::wire::ClockRecord& c) { c.day = 0; }, [](panelcore::wire::ClockRecord& c) { c.hour = 24; },
           [](panelcore::wire::ClockRecord& c) { c.minute = 60; },
           [](panelcore::wire::ClockRecord& c) { c.millisecond = 1000; }}) {
    auto bad = r;
    breakIt(bad);
    EXPECT_FALSE(fromClockRecord(bad));
  }
  EXPECT_TRUE(fromClockRecord(r));
}

TEST(Clock, AnInstantBeyondTheRecordsYearsHoldsAtTheNearestEnd) {
  const auto last = fromClockRecord({2255, 12, 31, 23, 59, 59, 999});
  const auto first = fromClockRecord({2000, 1, 1, 0, 0, 0, 0});
  ASSERT_TRUE(last && first);
  const struct {
    WallTime t;
    panelcore::wire::ClockRecord expected;
  } cases[] = {
      {*last, {2255, 12, 31, 23, 59, 59, 999}},
      {*last + milliseconds(1), {2255, 12, 31, 23, 59, 59, 999}},  // not 2255-01-01
      {*last + hours(24 * 40), {2255, 12, 31, 23, 59, 59, 999}},   // not 2255-02-09
      {*first, {2000, 1, 1, 0, 0, 0, 0}},
      {*first - milliseconds(1), {2000, 1, 1, 0, 0, 0, 0}},  // not 2000-12-31
      {*first - hours(24 * 200), {2000, 1, 1, 0, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    const auto r = toClockRecord(c.t);
    EXPECT_EQ(std::vector<int>({r.year, r.month, r.day, r.hour, r.minute, r.second, r.millisecond}),
              std::vector<int>({c.expected.year, c.expected.month, c.expected.day, c.expected.hour, c.expected.minute,
                                c.expected.second, c.expected.millisecond}));
  }
}

TEST(Clock, MillisecondsAreFormattedWithThreeDecimalsAndSign) {
  EXPECT_EQ(formatMilliseconds(microseconds(412)), "0.412");
  EXPECT_EQ(formatMilliseconds(microseconds(-3000)), "-3.000");
  EXPECT_EQ(formatMilliseconds(microseconds(-1)), "-0.001");
  EXPECT_EQ(formatMilliseconds(microseconds(123456789)), "123456.789");
}

TEST(Clock, LogTimestampIsLocalTimeOfDay) {
  const WallTime t = WallClock::from_time_t(1767225600) + milliseconds(42);
  const auto r = toClockRecord(t);
  char expected[16];
  std::snprintf(expected, sizeof expected, "%02d:%02d:%02d.042", r.hour, r.minute, r.second);
  EXPECT_EQ(logTimestamp(t), expected);
}

}  // namespace
}  // namespace cardsim
