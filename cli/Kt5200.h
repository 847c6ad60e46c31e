// The kt5200 command: parses the command line and runs one subcommand.
//
// Exit status: 0 on success, 1 when the card or the controller library failed
// (the reason in one line on stderr), 2 for a bad command line (nothing sent).
#pragma once

namespace kt5200 {

enum ExitStatus { kSuccess = 0, kFailure = 1, kBadArguments = 2 };

int run(int argc, char** argv);

}  // namespace kt5200
