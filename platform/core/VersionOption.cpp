// SPDX-FileCopyrightText: 2026 KT5200 tool suite authors
// SPDX-License-Identifier: GPL-3.0-or-later
#include "VersionOption.h"

#include <cstdio>
#include <cstring>

namespace platform {

bool versionRequested(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (argv[i] && std::strcmp(argv[i], "--version") == 0) return true;
  }
  return false;
}

int printVersion(const char* text) {
  if (!reachStandardOutput()) return 1;
  if (std::fputs(text, stdout) < 0) return 1;
  return std::fflush(stdout) == 0 ? 0 : 1;
}

}  // namespace platform
