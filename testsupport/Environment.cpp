// SPDX-FileCopyrightText: 2026 KT5200 tool suite authors
// SPDX-License-Identifier: GPL-3.0-or-later

#include "testsupport/Environment.h"

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <system_error>

#include "testsupport/System.h"

namespace testsupport {

namespace fs = std::filesystem;

ScopedEnv::ScopedEnv(const char* name, const char* value) : name_(name) {
  if (const char* old = std::getenv(name)) old_ = old;
  if (value) {
    sys::setVariable(name_, value);
  } else {
    sys::removeVariable(name_);
  }
}

ScopedEnv::~ScopedEnv() {
  if (old_) {
    sys::setVariable(name_, *old_);
  } else {
    sys::removeVariable(name_);
  }
}

ScopedWorkingFolder::ScopedWorkingFolder(const std::string& folder) {
  std::error_code error;
  before_ = fs::current_path(error).string();
  if (!error) fs::current_path(folder, error);
  if (error) throw std::runtime_error("cannot work in " + folder + ": " + error.message());
}

ScopedWorkingFolder::~ScopedWorkingFolder() {
  std::error_code ignored;
  fs::current_path(before_, ignored);
}

Sandbox::Sandbox(const std::string& prefix)
    : folder_(prefix),
      ports_(folder_.make("ports")),
      runtime_(folder_.make("runtime")),
      config_(folder_.make("config")) {}

// The variables go back before the folders they named are removed.
Sandbox::~Sandbox() {
  while (!exported_.empty()) exported_.pop_back();
}

std::vector<std::string> Sandbox::environment() const {
  return {"PANELCORE_PORTS=" + ports_, "XDG_RUNTIME_DIR=" + runtime_, "XDG_CONFIG_HOME=" + config_};
}

void Sandbox::exportToEnvironment() {
  exported_.push_back(std::make_unique<ScopedEnv>("PANELCORE_PORTS", ports_.c_str()));
  exported_.push_back(std::make_unique<ScopedEnv>("XDG_RUNTIME_DIR", runtime_.c_str()));
  exported_.push_back(std::make_unique<ScopedEnv>("XDG_CONFIG_HOME", config_.c_str()));
}

}  // namespace testsupport
