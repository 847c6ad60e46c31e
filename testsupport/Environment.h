// SPDX-FileCopyrightText: 2026 KT5200 tool suite authors
// SPDX-License-Identifier: GPL-3.0-or-later
//
// A test's own environment: variables and working folder changed for a scope
// and given back at its end, and the private folders every test that starts a
// program or loads the controller library needs (tests run in parallel and
// never touch the user's own settings, runtime folder or ports).
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "testsupport/Folders.h"

namespace testsupport {

// Sets (with nullptr: removes) an environment variable of this process for the
// lifetime of the object; then the variable is as it was before, set or not.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value);
  ~ScopedEnv();
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  std::string name_;
  std::optional<std::string> old_;
};

// Makes `folder` this process's working folder for the lifetime of the object,
// then goes back to the one before. Throws std::runtime_error when it cannot.
class ScopedWorkingFolder {
 public:
  explicit ScopedWorkingFolder(const std::string& folder);
  ~ScopedWorkingFolder();
  ScopedWorkingFolder(const ScopedWorkingFolder&) = delete;
  ScopedWorkingFolder& operator=(const ScopedWorkingFolder&) = delete;

 private:
  std::string before_;
};

// A temporary folder with the private folders of one test: ports/ (for
// PANELCORE_PORTS), runtime/ (XDG_RUNTIME_DIR, for the owner only) and config/
// (XDG_CONFIG_HOME).
class Sandbox {
 public:
  explicit Sandbox(const std::string& prefix = "kt-sandbox");
  ~Sandbox();
  Sandbox(const Sandbox&) = delete;
  Sandbox& operator=(const Sandbox&) = delete;

  const std::string& root() const { return folder_.path(); }
  const TempFolder& folder() const { return folder_; }
  const std::string& portsDir() const { return ports_; }
  const std::string& runtimeDir() const { return runtime_; }
  const std::string& configDir() const { return config_; }
  // The three variables as "NAME=value" entries, for a child process.
  std::vector<std::string> environment() const;
  // Sets the three variables in this process (for the controller library a
  // test loads) until the sandbox goes; they are then as they were before.
  void exportToEnvironment();

 private:
  TempFolder folder_;
  std::string ports_, runtime_, config_;
  std::vector<std::unique_ptr<ScopedEnv>> exported_;
};

// A sandbox whose variables are set in this process from the start.
class ExportedSandbox : public Sandbox {
 public:
  ExportedSandbox() { exportToEnvironment(); }
};

}  // namespace testsupport
