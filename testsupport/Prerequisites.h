// SPDX-FileCopyrightText: 2026 KT5200 tool suite authors
// SPDX-License-Identifier: GPL-3.0-or-later
//
// What a test needs of the machine. A test whose prerequisites are missing is
// skipped with the reason, never failed and never left out: GoogleTest cases
// with GTEST_SKIP(), whole programs and scripts with the exit status
// kSkipExitCode, which CTest takes as "skipped" (SKIP_RETURN_CODE 77).
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace testsupport {

constexpr int kSkipExitCode = 77;

// What separates the folders in $PATH (':', on Windows ';').
extern const char kPathListSeparator;

// The path of the program `name` in the first folder of $PATH that holds it,
// as the shell would find it; nothing when none does.
std::optional<std::string> findProgram(const std::string& name);

// The programs of `names` that are not in a folder of $PATH, separated by
// spaces; empty when all are there.
std::string missingPrograms(const std::vector<std::string>& names);

}  // namespace testsupport
