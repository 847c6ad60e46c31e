// SPDX-FileCopyrightText: 2026 KT5200 tool suite authors
// SPDX-License-Identifier: GPL-3.0-or-later
#include "VersionOption.h"

namespace platform {

// A POSIX program's standard output is whatever it was started with.
bool reachStandardOutput() { return true; }

}  // namespace platform
