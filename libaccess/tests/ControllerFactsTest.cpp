// SPDX-FileCopyrightText: 2026 KT5200 tool suite authors
// SPDX-License-Identifier: GPL-3.0-or-later
//
// The checks that the controller's facts give the rest of the tree: which
// numbers are baud rates, and whether a system's table of line speeds names
// each of them once.
#include <gtest/gtest.h>

#include <cstdint>

#include "libaccess/ControllerFacts.h"

namespace {

TEST(ControllerFacts, OnlyTheFiveLineSpeedsAreBaudRates) {
  const struct {
    int64_t baud;
    bool isRate;
  } cases[] = {{9600, true},   {19200, true},  {38400, true},   {57600, true},
               {115200, true}, {0, false},     {-9600, false},  {9601, false},
               {4800, false},  {14400, false}, {230400, false}, {int64_t{9600} + (int64_t{1} << 32), false}};
  for (const auto& c : cases) EXPECT_EQ(libaccess::isBaudRate(c.baud), c.isRate) << c.baud;
}

struct Speed {
  uint32_t baud;
  int speed;
};

TEST(ControllerFacts, ASpeedTableMustNameEachBaudRateExactlyOnce) {
  constexpr Speed kInAnyOrder[] = {{115200, 5}, {9600, 1}, {57600, 4}, {19200, 2}, {38400, 3}};
  constexpr Speed kOneMissing[] = {{9600, 1}, {19200, 2}, {38400, 3}, {57600, 4}};
  constexpr Speed kOneTwice[] = {{9600, 1}, {19200, 2}, {38400, 3}, {57600, 4}, {57600, 5}};
  constexpr Speed kAnotherRate[] = {{9600, 1}, {19200, 2}, {38400, 3}, {57600, 4}, {230400, 5}};
  constexpr Speed kOneMore[] = {{9600, 1}, {19200, 2}, {38400, 3}, {57600, 4}, {115200, 5}, {230400, 6}};
  static_assert(libaccess::coversEachBaudRateOnce(kInAnyOrder));
  EXPECT_TRUE(libaccess::coversEachBaudRateOnce(kInAnyOrder));
  EXPECT_FALSE(libaccess::coversEachBaudRateOnce(kOneMissing));
  EXPECT_FALSE(libaccess::coversEachBaudRateOnce(kOneTwice));
  EXPECT_FALSE(libaccess::coversEachBaudRateOnce(kAnotherRate));
  EXPECT_FALSE(libaccess::coversEachBaudRateOnce(kOneMore));
}

}  // namespace
