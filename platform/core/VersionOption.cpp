// SPDX-FileCopyrightText: 2026 KT5200 tool suite authors
// SPDX-License-Identifier: GPL-3.0-or-later
#include "VersionOption.h"

#include <cstdio>
#include <cstring>

#ifdef _WIN32
#include <windows.h>
#endif

namespace platform {

bool versionRequested(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (argv[i] && std::strcmp(argv[i], "--version") == 0) return true;
  }
  return false;
}

int printVersion(const char* text) {
#ifdef _WIN32
  // Redirected output (a file, a pipe) is inherited as the standard handle;
  // otherwise a GUI program borrows its parent's console, if there is one.
  const HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  if ((out == nullptr || out == INVALID_HANDLE_VALUE) && AttachConsole(ATTACH_PARENT_PROCESS)) {
    if (!std::freopen("CONOUT$", "w", stdout)) return 1;
  }
#endif
  if (std::fputs(text, stdout) < 0) return 1;
  return std::fflush(stdout) == 0 ? 0 : 1;
}

}  // namespace platform
