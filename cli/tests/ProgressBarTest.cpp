// SPDX-FileCopyrightText: 2026 KT5200 tool suite authors
// SPDX-License-Identifier: GPL-3.0-or-later
//
// The progress bar's text: never fuller than full, never emptier than empty,
// whatever the counts it is given.
#include <gtest/gtest.h>

#include <string>

#include "cli/Progress.h"

namespace {

struct BarCase {
  int done, total;
  const char* bar;
  const char* count;
};

TEST(ProgressBar, StaysWithinItsWidthForEveryCount) {
  const BarCase cases[] = {
      {0, 3, "[..............................]", "0/3 pictures"},
      {1, 3, "[##########....................]", "1/3 pictures"},
      {3, 3, "[##############################]", "3/3 pictures"},
      // More than the total (a folder that grew under a count made earlier).
      {7, 2, "[##############################]", "7/2 pictures"},
      {0, 0, "[##############################]", "0/0 pictures"},
      {-1, 3, "[..............................]", "0/3 pictures"},
      {2147483647, 647, "[##############################]", "2147483647/647 pictures"},
  };
  for (const BarCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.done) + " of " + std::to_string(c.total));
    const std::string text = kt5200::Progress::barText(c.done, c.total, 1.5);
    EXPECT_EQ(text.rfind(std::string("\r") + c.bar + " " + c.count, 0), 0u) << text;
  }
}

}  // namespace
