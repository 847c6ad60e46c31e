// SPDX-FileCopyrightText: 2026 KT5200 tool suite authors
// SPDX-License-Identifier: GPL-3.0-or-later
//
// Folders of a test: a fresh temporary folder, removed with everything in it,
// and the folder of the running test program (where the build puts the
// programs and the controller library beside it).
#pragma once

#include <string>

namespace testsupport {

// A fresh folder in the system's temporary folder ($TMPDIR or /tmp; %TEMP% on
// Windows), named after `prefix`, removed with its contents when the object
// goes. Throws std::runtime_error when no folder can be made.
class TempFolder {
 public:
  explicit TempFolder(const std::string& prefix = "kt-test");
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::string& path() const { return path_; }
  // path()/name, made (with its parents) if it is not there, for the owner only.
  std::string make(const std::string& name) const;
  // path()/name, not made.
  std::string file(const std::string& name) const;

 private:
  std::string path_;
};

// The running executable's own file, and its folder (without a trailing
// separator).
std::string executablePath();
std::string executableFolder();

}  // namespace testsupport
