// SPDX-FileCopyrightText: 2026 KT5200 tool suite authors
// SPDX-License-Identifier: GPL-3.0-or-later
//
// What differs by system inside the module: one body per system, in
// posix/SystemPosix.cpp and windows/SystemWindows.cpp (CMake picks one). The
// functions of the public headers with a system body (executableFolder,
// freeUdpPort) are defined there too.
#pragma once

#include <string>

namespace testsupport::sys {

void setVariable(const std::string& name, const std::string& value);
void removeVariable(const std::string& name);

}  // namespace testsupport::sys
