// SPDX-FileCopyrightText: 2026 KT5200 tool suite authors
// SPDX-License-Identifier: GPL-3.0-or-later
//
// What a test changes in its own process comes back at the end of its scope:
// a variable set, changed or removed; a sandbox's three variables; the working
// folder. A fault here would leak one test's folders into the next.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "testsupport/Environment.h"

namespace {

namespace fs = std::filesystem;
using testsupport::ExportedSandbox;
using testsupport::Sandbox;
using testsupport::ScopedEnv;
using testsupport::ScopedWorkingFolder;
using testsupport::TempFolder;

// Looks at the process while a scoped helper lives and again once its destructor has run.
// variable() keeps an unset variable (nullopt) apart from an empty one, which the checks after
// each scope depend on. The environment tests first pin known values with outer ScopedEnv objects,
// so the machine's own settings do not decide the result.
std::optional<std::string> variable(const char* name) {
  const char* value = std::getenv(name);
  return value ? std::optional<std::string>(value) : std::nullopt;
}

TEST(ScopedEnv, GivesTheVariableBackAsItWasBefore) {
  struct Case {
    const char* what;
    const char* before;  // nullptr: not set
    const char* during;  // nullptr: removed
  };
  // Set or unset before, crossed with set or removed during. In the third row the variable is
  // absent, reads "during" inside the inner scope, and must then be nullopt again, not an empty
  // string.
  const Case cases[] = {
      {"set, then changed", "before", "during"},
      {"set, then removed", "before", nullptr},
      {"not set, then set", nullptr, "during"},
      {"not set, then removed", nullptr, nullptr},
  };
  constexpr const char* kName = "KT_TESTSUPPORT_PROBE";
  for (const Case& c : cases) {
    // Plays the part of the state that was there before; it outlives `inner`, so the check after
    // the block sees only what `inner` put back.
    ScopedEnv outer(kName, c.before);
    ASSERT_EQ(variable(kName), c.before ? std::optional<std::string>(c.before) : std::nullopt) << c.what;
    {
      ScopedEnv inner(kName, c.during);
      EXPECT_EQ(variable(kName), c.during ? std::optional<std::string>(c.during) : std::nullopt) << c.what;
    }
    EXPECT_EQ(variable(kName), c.before ? std::optional<std::string>(c.before) : std::nullopt) << c.what;
  }
  // Every `outer` is gone by now, so this expects the name to have been unset when the test began.
  EXPECT_EQ(variable(kName), std::nullopt);
}

TEST(Sandbox, ExportedVariablesNameItsFoldersAndGoBackWhenItGoes) {
  // Two variables start with a value and one unset, so both kinds of restoring are seen for the
  // sandbox.
  ScopedEnv runtimeBefore("XDG_RUNTIME_DIR", "/run/user/elsewhere");
  ScopedEnv portsBefore("PANELCORE_PORTS", nullptr);
  ScopedEnv configBefore("XDG_CONFIG_HOME", "/home/someone/.config");
  // Copied out of the block because the box no longer exists when its folder is looked for.
  std::string root;
  {
    ExportedSandbox box;
    root = box.root();
    EXPECT_EQ(variable("PANELCORE_PORTS"), box.portsDir());
    EXPECT_EQ(variable("XDG_RUNTIME_DIR"), box.runtimeDir());
    EXPECT_EQ(variable("XDG_CONFIG_HOME"), box.configDir());
    for (const std::string& folder : {box.portsDir(), box.runtimeDir(), box.configDir()}) {
      EXPECT_TRUE(fs::is_directory(folder)) << folder;
      // equivalent() compares the folders themselves, not their spelling, so a symbolic link in
      // the temporary path does no harm.
      EXPECT_TRUE(fs::equivalent(fs::path(folder).parent_path(), root)) << folder;
    }
    // Vector equality also fixes the order of the entries: ports, runtime, config.
    EXPECT_EQ(box.environment(),
              (std::vector<std::string>{"PANELCORE_PORTS=" + box.portsDir(), "XDG_RUNTIME_DIR=" + box.runtimeDir(),
                                        "XDG_CONFIG_HOME=" + box.configDir()}));
  }
  EXPECT_EQ(variable("XDG_RUNTIME_DIR"), "/run/user/elsewhere");
  EXPECT_EQ(variable("PANELCORE_PORTS"), std::nullopt);
  EXPECT_EQ(variable("XDG_CONFIG_HOME"), "/home/someone/.config");
  EXPECT_FALSE(fs::exists(root));
}

TEST(Sandbox, FoldersAreSeparateAndRemoved) {
  // A known value that no sandbox would produce, so a plain Sandbox that exported its own would be
  // noticed.
  ScopedEnv portsBefore("PANELCORE_PORTS", "/somewhere/ports");
  std::string root;
  {
    Sandbox a, b;
    root = a.root();
    EXPECT_NE(a.portsDir(), b.portsDir());
    for (const std::string& dir : {a.portsDir(), a.runtimeDir(), a.configDir()}) EXPECT_TRUE(fs::is_directory(dir));
#ifndef _WIN32
    // Masking with perms::all drops the set-id and sticky bits: 02700 still compares as 0700.
    EXPECT_EQ(fs::status(a.runtimeDir()).permissions() & fs::perms::all, fs::perms::owner_all);
#endif
    const auto env = a.environment();
    EXPECT_EQ(env[0], "PANELCORE_PORTS=" + a.portsDir());
    // Unless exported, a sandbox changes nothing in this process.
    EXPECT_EQ(variable("PANELCORE_PORTS"), "/somewhere/ports");
  }
  EXPECT_FALSE(fs::exists(root));
}

TEST(ScopedWorkingFolder, RelativePathsLandInTheFolderUntilItGoes) {
  TempFolder folder;
  const fs::path before = fs::current_path();
  {
    // Ends before `folder` does, so the process has left the folder by the time it is removed.
    ScopedWorkingFolder here(folder.path());
    EXPECT_TRUE(fs::equivalent(fs::current_path(), folder.path()));
    // The unnamed stream closes at the end of this statement, so the file is complete before the
    // folder changes back.
    std::ofstream("written-here") << "x";
  }
  EXPECT_EQ(fs::current_path(), before);
  // Looked up through the folder's own path, since the relative name would now mean a file in
  // `before`.
  EXPECT_TRUE(fs::exists(folder.file("written-here")));
}

TEST(ScopedWorkingFolder, RefusesAFolderThatIsNotThereAndStaysWhereItWas) {
  TempFolder folder;
  const fs::path before = fs::current_path();
  // No destructor runs for an object whose constructor throws, so the constructor itself must
  // leave the working folder as it was.
  EXPECT_THROW(ScopedWorkingFolder(folder.file("not-there")), std::runtime_error);
  EXPECT_EQ(fs::current_path(), before);
}

}  // namespace
