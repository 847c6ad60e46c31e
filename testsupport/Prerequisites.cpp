// SPDX-FileCopyrightText: 2026 KT5200 tool suite authors
// SPDX-License-Identifier: GPL-3.0-or-later

#include "testsupport/Prerequisites.h"

#include <cstdlib>
#include <filesystem>

#include "testsupport/System.h"

namespace testsupport {

namespace {

std::vector<std::string> programFolders() {
  std::vector<std::string> folders;
  const char* path = std::getenv("PATH");
  std::string rest = path ? path : "";
  while (!rest.empty()) {
    const std::size_t end = rest.find(kPathListSeparator);
    if (end != 0) folders.push_back(rest.substr(0, end));
    rest.erase(0, end == std::string::npos ? rest.size() : end + 1);
  }
  return folders;
}

}  // namespace

std::optional<std::string> findProgram(const std::string& name) {
  for (const std::string& folder : programFolders()) {
    const std::string path = (std::filesystem::path(folder) / (name + sys::kProgramSuffix)).string();
    if (sys::isProgram(path)) return path;
  }
  return std::nullopt;
}

std::string missingPrograms(const std::vector<std::string>& names) {
  std::string missing;
  for (const std::string& name : names) {
    if (!findProgram(name)) missing += (missing.empty() ? "" : " ") + name;
  }
  return missing;
}

}  // namespace testsupport
