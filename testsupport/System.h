// SPDX-FileCopyrightText: 2026 KT5200 tool suite authors
// SPDX-License-Identifier: GPL-3.0-or-later
//
// What differs by system inside the module: one body per system, in
// System_posix.cpp and System_windows.cpp (CMake picks one). The
// functions and constants of the public headers with a system body
// (executablePath, executableFolder, freeUdpPort, kPathListSeparator) are defined there too.
#pragma once

#include <string>

namespace testsupport::sys {

// The ending of a program's file name, and whether `path` is a program this
// process may start.
extern const char* const kProgramSuffix;
bool isProgram(const std::string& path);

void setVariable(const std::string& name, const std::string& value);
void removeVariable(const std::string& name);

}  // namespace testsupport::sys
