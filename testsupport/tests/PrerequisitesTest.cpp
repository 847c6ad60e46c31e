// SPDX-FileCopyrightText: 2026 KT5200 tool suite authors
// SPDX-License-Identifier: GPL-3.0-or-later
//
// The programs a test needs are looked up in $PATH as the shell would find
// them: one that is there is not named, one that is not is.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "testsupport/Environment.h"
#include "testsupport/Folders.h"
#include "testsupport/Prerequisites.h"

namespace {

TEST(MissingPrograms, NamesOnlyThoseNotInAFolderOfThePath) {
  const std::string path =
      "/nonexistent-kt-folder" + std::string(1, testsupport::kPathListSeparator) + testsupport::executableFolder();
  testsupport::ScopedEnv onlyHere("PATH", path.c_str());
  const std::optional<std::string> found = testsupport::findProgram("testsupport_tests");
  ASSERT_TRUE(found);
  EXPECT_EQ(std::filesystem::path(*found).parent_path(), std::filesystem::path(testsupport::executableFolder()));
  EXPECT_FALSE(testsupport::findProgram("kt-no-such-program"));
  EXPECT_EQ(testsupport::missingPrograms({"testsupport_tests"}), "");
  EXPECT_EQ(testsupport::missingPrograms({"kt-no-such-program", "testsupport_tests", "kt-nor-this-one"}),
            "kt-no-such-program kt-nor-this-one");
}

}  // namespace
