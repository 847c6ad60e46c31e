// SPDX-FileCopyrightText: 2026 KT5200 tool suite authors
// SPDX-License-Identifier: GPL-3.0-or-later
//
// A temporary folder is new, private and goes with everything in it; the
// program's folder is the one that holds the running program.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "testsupport/Folders.h"

namespace {

namespace fs = std::filesystem;
using testsupport::TempFolder;

TEST(TempFolder, IsNewAndEmptyAndGoesWithEverythingInIt) {
  std::string kept;
  {
    TempFolder a("kt-probe"), b("kt-probe");
    EXPECT_NE(a.path(), b.path());
    EXPECT_TRUE(fs::is_directory(a.path()));
    EXPECT_TRUE(fs::is_empty(a.path()));
    const std::string nested = a.make("one/two");
    EXPECT_TRUE(fs::is_directory(nested));
    std::ofstream(fs::path(nested) / "file.txt") << "content";
    std::ofstream(a.file("top.txt")) << "content";
    kept = a.path();
  }
  EXPECT_FALSE(fs::exists(kept));
}

#ifndef _WIN32
// A runtime folder others can read is refused by Qt and the library alike.
TEST(TempFolder, ItAndTheFoldersMadeInItAreTheOwnersOnly) {
  TempFolder folder;
  for (const std::string& path : {folder.path(), folder.make("runtime")}) {
    const fs::perms perms = fs::status(path).permissions();
    EXPECT_EQ(perms & (fs::perms::group_all | fs::perms::others_all), fs::perms::none) << path;
    EXPECT_EQ(perms & fs::perms::owner_all, fs::perms::owner_all) << path;
  }
}
#endif

TEST(ExecutableFolder, HoldsTheRunningProgramThatExecutablePathNames) {
#ifdef _WIN32
  const char* name = "testsupport_tests.exe";
#else
  const char* name = "testsupport_tests";
#endif
  EXPECT_TRUE(fs::is_regular_file(fs::path(testsupport::executableFolder()) / name)) << testsupport::executableFolder();
  EXPECT_EQ(fs::path(testsupport::executablePath()), fs::path(testsupport::executableFolder()) / name);
}

}  // namespace
