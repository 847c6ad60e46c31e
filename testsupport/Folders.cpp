// SPDX-FileCopyrightText: 2026 KT5200 tool suite authors
// SPDX-License-Identifier: GPL-3.0-or-later

#include "testsupport/Folders.h"

#include <cstdint>
#include <filesystem>
#include <random>
#include <stdexcept>
#include <system_error>

namespace testsupport {

namespace fs = std::filesystem;

TempFolder::TempFolder(const std::string& prefix) {
  std::error_code error;
  const fs::path base = fs::temp_directory_path(error);
  if (error) throw std::runtime_error("no temporary folder: " + error.message());
  // create_directory makes the folder or reports that it is there, in one
  // step, so two tests never get the same one.
  std::random_device seed;
  std::mt19937_64 draw((static_cast<std::uint64_t>(seed()) << 32) ^ seed());
  for (int attempt = 0; attempt < 100; ++attempt) {
    // Six letters or digits, as mkdtemp takes: the paths stay as short.
    std::string name = prefix + "-";
    for (std::uint64_t bits = draw(), i = 0; i < 6; ++i, bits /= 36)
      name += "0123456789abcdefghijklmnopqrstuvwxyz"[bits % 36];
    const fs::path candidate = base / name;
    if (fs::create_directory(candidate, error)) {
      fs::permissions(candidate, fs::perms::owner_all, error);
      path_ = candidate.string();
      return;
    }
    if (error) throw std::runtime_error("cannot make a folder in " + base.string() + ": " + error.message());
  }
  throw std::runtime_error("cannot find an unused folder name in " + base.string());
}

TempFolder::~TempFolder() {
  std::error_code ignored;
  fs::remove_all(path_, ignored);
}

std::string TempFolder::make(const std::string& name) const {
  const fs::path folder = fs::path(path_) / name;
  std::error_code error;
  fs::create_directories(folder, error);
  if (!error) fs::permissions(folder, fs::perms::owner_all, error);
  if (error) throw std::runtime_error("cannot make " + folder.string() + ": " + error.message());
  return folder.string();
}

std::string TempFolder::file(const std::string& name) const { return (fs::path(path_) / name).string(); }

}  // namespace testsupport
