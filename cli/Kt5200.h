// SPDX-FileCopyrightText: 2026 KT5200 tool suite authors
// SPDX-License-Identifier: GPL-3.0-or-later
//
// The kt5200 command: parses the command line and runs one subcommand.
//
// Exit status: 0 on success, 1 when the card, the controller library or the
// output failed (the reason in one line on stderr), 2 for a bad command line
// (nothing sent), 3 when `monitor` listed a server table that was full, so that
// controllers may be missing (said on stderr; the listing is on stdout).
#pragma once

namespace kt5200 {

enum ExitStatus { kSuccess = 0, kFailure = 1, kBadArguments = 2, kIncomplete = 3 };

int run(int argc, char** argv);

}  // namespace kt5200
