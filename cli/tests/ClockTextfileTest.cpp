// SPDX-FileCopyrightText: 2026 KT5200 tool suite authors
// SPDX-License-Identifier: GPL-3.0-or-later
//
// kt5200 clock --textfile: one file for node_exporter's textfile collector,
// replaced whole after each sync, carrying the other path and the last success.
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "cli/ClockTextfile.h"
#include "testsupport/Folders.h"

namespace {

using testsupport::TempFolder;

std::string readAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

bool has(const std::string& text, const std::string& line) { return text.find(line + "\n") != std::string::npos; }

std::size_t filesIn(const std::string& dir) {
  std::size_t n = 0;
  if (DIR* d = ::opendir(dir.c_str())) {
    while (dirent* e = ::readdir(d)) n += e->d_name[0] != '.';
    ::closedir(d);
  }
  return n;
}

}  // namespace

TEST(ClockTextfile, EachSyncReplacesTheFileAndKeepsTheOtherPathAndTheLastSuccess) {
  using kt5200::SyncOutcome;
  TempFolder dir;
  const std::string file = dir.path() + "/kt5200-clock.prom";
  std::string error;
  ASSERT_TRUE(kt5200::recordSync(file, "serial", SyncOutcome::Sent, 100, error)) << error;
  ASSERT_TRUE(kt5200::recordSync(file, "network", SyncOutcome::NoAdapter, 200, error)) << error;
  ASSERT_TRUE(kt5200::recordSync(file, "serial", SyncOutcome::OpenFailed, 300, error)) << error;
  const std::string text = readAll(file);
  EXPECT_TRUE(has(text, "kt5200_clock_last_attempt_timestamp_seconds{path=\"serial\"} 300.000")) << text;
  EXPECT_TRUE(has(text, "kt5200_clock_last_success_timestamp_seconds{path=\"serial\"} 100.000")) << text;
  EXPECT_TRUE(has(text, "kt5200_clock_last_outcome{path=\"serial\",outcome=\"open_failed\"} 1")) << text;
  EXPECT_TRUE(has(text, "kt5200_clock_last_outcome{path=\"serial\",outcome=\"sent\"} 0")) << text;
  EXPECT_TRUE(has(text, "kt5200_clock_last_attempt_timestamp_seconds{path=\"network\"} 200.000")) << text;
  EXPECT_TRUE(has(text, "kt5200_clock_last_success_timestamp_seconds{path=\"network\"} 0.000")) << text;
  EXPECT_TRUE(has(text, "kt5200_clock_last_outcome{path=\"network\",outcome=\"no_adapter\"} 1")) << text;
  EXPECT_EQ(filesIn(dir.path()), 1u) << "a temporary file was left beside it";
  EXPECT_EQ(kt5200::formatSyncTextfile(kt5200::parseSyncTextfile(text)), text);  // read back as written
  if (std::system("command -v promtool >/dev/null 2>&1") == 0) {
    EXPECT_EQ(std::system(("promtool check metrics <'" + file + "' >/dev/null 2>&1").c_str()), 0) << text;
  }
}

TEST(ClockTextfile, AFileThatCannotBeReplacedIsAReasonAndLeavesNothingBehind) {
  TempFolder dir;
  std::string error;
  // A missing folder, and a folder where the file should be.
  EXPECT_FALSE(kt5200::recordSync(dir.path() + "/missing/clock.prom", "serial", kt5200::SyncOutcome::Sent, 1, error));
  EXPECT_NE(error.find(dir.path() + "/missing/clock.prom"), std::string::npos) << error;
  const std::string folder = dir.path() + "/clock.prom";
  ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
  error.clear();
  EXPECT_FALSE(kt5200::recordSync(folder, "serial", kt5200::SyncOutcome::Sent, 1, error));
  EXPECT_FALSE(error.empty());
  EXPECT_EQ(filesIn(dir.path()), 1u) << "a temporary file was left behind";
  // A damaged or foreign file is not taken for ours: its lines are dropped, the sync is recorded.
  const std::string damaged = dir.path() + "/damaged.prom";
  std::ofstream(damaged)
      << "kt5200_clock_last_success_timestamp_seconds{path=\"serial\"} 12x\nother_metric 1\n\x01\xff";
  ASSERT_TRUE(kt5200::recordSync(damaged, "network", kt5200::SyncOutcome::Sent, 50, error)) << error;
  const std::string text = readAll(damaged);
  EXPECT_EQ(text.find("path=\"serial\""), std::string::npos) << text;
  EXPECT_EQ(text.find("other_metric"), std::string::npos) << text;
  EXPECT_TRUE(has(text, "kt5200_clock_last_success_timestamp_seconds{path=\"network\"} 50.000")) << text;
}
