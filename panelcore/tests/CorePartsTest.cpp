// SPDX-FileCopyrightText: 2026 KT5200 tool suite authors
// SPDX-License-Identifier: GPL-3.0-or-later
//
// Inner parts of the library that the exports build on: which device a port
// number means, the host clock as a clock record, and the server table's minute.
#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>

#include "panelcore/src/HostClock.h"
#include "panelcore/src/PortMap.h"
#include "panelcore/src/ServerTable.h"
#include "panelcore/tests/TestSupport.h"
#include "testsupport/Environment.h"

using panelcore::deviceForPort;
using testsupport::ScopedEnv;
using testsupport::TempFolder;
namespace fs = std::filesystem;

namespace {

struct PortCase {
  const char* name;
  // Prepares the folders; returns what deviceForPort(3) must give.
  std::function<std::optional<std::string>(const std::string& ports, const std::string& runtime)> arrange;
  bool usePortsVariable;
  bool useRuntimeVariable;
};

void link(const std::string& folder) {
  fs::create_directories(folder);
  fs::create_symlink("/dev/null", folder + "/COM3");
}

}  // namespace

TEST(LibraryPortMap, FollowsTheFolderRules) {
  const PortCase cases[] = {
      {"ports_folder_link",
       [](const std::string& p, const std::string&) -> std::optional<std::string> {
         link(p);
         return p + "/COM3";
       },
       true, true},
      {"ports_folder_regular_file_does_not_count",
       [](const std::string& p, const std::string&) -> std::optional<std::string> {
         std::ofstream(p + "/COM3") << "x";
         return std::nullopt;
       },
       true, true},
      {"ports_folder_set_runtime_link_ignored",
       [](const std::string&, const std::string& r) -> std::optional<std::string> {
         link(r + "/panelcore/ports");
         return std::nullopt;
       },
       true, true},
      {"ports_folder_without_link_no_default_device",
       [](const std::string&, const std::string&) -> std::optional<std::string> { return std::nullopt; }, true, true},
      {"runtime_link",
       [](const std::string&, const std::string& r) -> std::optional<std::string> {
         link(r + "/panelcore/ports");
         return r + "/panelcore/ports/COM3";
       },
       false, true},
      {"runtime_without_link_falls_back_to_ttyS",
       [](const std::string&, const std::string&) -> std::optional<std::string> { return "/dev/ttyS2"; }, false, true},
      {"nothing_set_falls_back_to_ttyS",
       [](const std::string&, const std::string&) -> std::optional<std::string> { return "/dev/ttyS2"; }, false, false},
  };
  for (const auto& c : cases) {
    TempFolder root;
    const std::string ports = root.make("ports"), runtime = root.make("runtime");
    const auto expected = c.arrange(ports, runtime);
    ScopedEnv p("PANELCORE_PORTS", c.usePortsVariable ? ports.c_str() : nullptr);
    ScopedEnv r("XDG_RUNTIME_DIR", c.useRuntimeVariable ? runtime.c_str() : nullptr);
    EXPECT_EQ(deviceForPort(3), expected) << c.name;
  }
}

TEST(LibraryPortMap, RefusesPortNumbersOutOfRangeAndAnEmptyPortsVariable) {
  TempFolder root;
  ScopedEnv r("XDG_RUNTIME_DIR", nullptr);
  {
    ScopedEnv p("PANELCORE_PORTS", nullptr);
    EXPECT_EQ(deviceForPort(1), std::optional<std::string>("/dev/ttyS0"));
    EXPECT_EQ(deviceForPort(255), std::optional<std::string>("/dev/ttyS254"));
    for (int bad : {0, -1, 256, 1 << 30}) EXPECT_FALSE(deviceForPort(bad)) << bad;
  }
  ScopedEnv p("PANELCORE_PORTS", "");
  EXPECT_FALSE(deviceForPort(1));
}

TEST(LibraryHostClock, GivesLocalTimeToTheMillisecond) {
  const struct {
    const char* tz;
    int year, month, day, hour, minute, second;
  } cases[] = {
      {"UTC0", 2026, 12, 31, 23, 59, 59},
      {"CST-8", 2027, 1, 1, 7, 59, 59},  // eight hours east of UTC
      {"EST5", 2026, 12, 31, 18, 59, 59},
  };
  // 2026-12-31 23:59:59.987 UTC
  const auto instant = std::chrono::system_clock::from_time_t(1798761599) + std::chrono::milliseconds(987);
  for (const auto& c : cases) {
    ScopedEnv tz("TZ", c.tz);
    tzset();
    const auto clock = panelcore::localClock(instant);
    ASSERT_TRUE(clock) << c.tz;
    EXPECT_EQ(clock->year, c.year) << c.tz;
    EXPECT_EQ(clock->month, c.month) << c.tz;
    EXPECT_EQ(clock->day, c.day) << c.tz;
    EXPECT_EQ(clock->hour, c.hour) << c.tz;
    EXPECT_EQ(clock->minute, c.minute) << c.tz;
    EXPECT_EQ(clock->second, c.second) << c.tz;
    EXPECT_EQ(clock->millisecond, 987) << c.tz;
  }
  tzset();
}

TEST(LibraryHostClock, RefusesYearsTheRecordCannotHold) {
  ScopedEnv tz("TZ", "UTC0");
  tzset();
  EXPECT_FALSE(panelcore::localClock(std::chrono::system_clock::from_time_t(946684799)));  // 1999-12-31 23:59:59
  EXPECT_TRUE(panelcore::localClock(std::chrono::system_clock::from_time_t(946684800)));   // 2000-01-01 00:00:00
}

TEST(LibraryServerTableMinute, TakesAWholeNumberInRangeAndElseTheRealMinuteWithAReason) {
  const struct {
    const char* text;  // nullptr: not set
    long expected;
    bool refused;
  } cases[] = {
      {nullptr, 60000, false},
      {"", 60000, false},
      {"100", 100, false},
      {"1", 1, false},
      {"3600000", 3600000, false},
      {"60000", 60000, false},
      {"3600001", 60000, true},
      {"200000000", 60000, true},
      {"0", 60000, true},
      {"-5", 60000, true},
      {"abc", 60000, true},
      {"12ms", 60000, true},
      {" 100", 100, false},
      {"100 ", 60000, true},
      {"99999999999999999999", 60000, true},
      {"-9223372036854775808", 60000, true},
  };
  for (const auto& c : cases) {
    const std::string label = c.text ? std::string("\"") + c.text + "\"" : "unset";
    std::string refusal = "left over";
    EXPECT_EQ(panelcore::minuteMilliseconds(c.text, &refusal), c.expected) << label;
    if (c.refused) {
      EXPECT_NE(refusal.find(std::string("PANELCORE_MINUTE_MS=") + c.text + " is not"), std::string::npos)
          << label << ": " << refusal;
      EXPECT_NE(refusal.find("from 1 to 3600000"), std::string::npos) << refusal;
      EXPECT_NE(refusal.find("60000 ms"), std::string::npos) << refusal;
    } else {
      EXPECT_EQ(refusal, "") << label;
    }
  }
}
