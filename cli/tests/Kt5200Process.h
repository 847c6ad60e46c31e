// SPDX-FileCopyrightText: 2026 KT5200 tool suite authors
// SPDX-License-Identifier: GPL-3.0-or-later
//
// Runs the kt5200 program of the build for a test: with pipes (through
// CardsimProcess, which runs any program) or with stdout on a pseudo-terminal.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace kt5200::testing {

struct Finished {
  int status = -1;               // exit status; -1 when it did not end normally in time
  std::vector<std::string> out;  // stdout lines
  std::string err;               // stderr
  double seconds = 0;            // from start to exit
  std::string diagnostics;
};

// bin/kt5200 beside the test program.
std::string kt5200Path();

// Runs kt5200 with `args`, the environment entries added, waits for its end.
Finished runKt5200(const std::vector<std::string>& args, const std::vector<std::string>& env = {},
                   std::chrono::milliseconds timeout = std::chrono::milliseconds(30000));

// The same with stdout and stderr on one pseudo-terminal; returns everything
// the terminal received (carriage returns included) in `out[0]`.
Finished runKt5200OnTerminal(const std::vector<std::string>& args, const std::vector<std::string>& env = {},
                             std::chrono::milliseconds timeout = std::chrono::milliseconds(30000));

// stderr on a pseudo-terminal (everything it received in `err`), stdout on a
// pipe (its lines in `out`); `during`, when given, runs on a thread of its own
// with the program's pid while the program runs (to signal it).
Finished runKt5200WithStderrOnTerminal(const std::vector<std::string>& args, const std::vector<std::string>& env,
                                       const std::function<void(pid_t)>& during = {},
                                       std::chrono::milliseconds timeout = std::chrono::milliseconds(30000));

}  // namespace kt5200::testing
