// SPDX-FileCopyrightText: 2026 KT5200 tool suite authors
// SPDX-License-Identifier: GPL-3.0-or-later
#include "VersionOption.h"

#include <windows.h>

#include <cstdio>

namespace platform {

bool reachStandardOutput() {
  // Redirected output (a file, a pipe) is inherited as the standard handle;
  // otherwise a GUI program borrows its parent's console, if there is one.
  const HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  if ((out == nullptr || out == INVALID_HANDLE_VALUE) && AttachConsole(ATTACH_PARENT_PROCESS)) {
    if (!std::freopen("CONOUT$", "w", stdout)) return false;
  }
  return true;
}

}  // namespace platform
