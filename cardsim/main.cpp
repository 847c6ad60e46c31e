// SPDX-FileCopyrightText: 2026 KT5200 tool suite authors
// SPDX-License-Identifier: GPL-3.0-or-later
//
// cardsim: simulated controller cards for the stand-in controller library. See --help.
#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "cardsim/core/Options.h"
#include "cardsim/core/Simulator.h"
#include "kt5200_version.h"

int main(int argc, char** argv) {
#ifdef _WIN32
  // The same bytes as on Linux, one "\n" a line, whether the output goes to a console, a pipe or
  // a file (a console shows a bare line feed as a new line).
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
#endif
  const std::vector<std::string> args(argv + 1, argv + argc);
  const auto parsed = cardsim::parseOptions(args, [](const char* name) { return std::getenv(name); });
  if (!parsed.options) {
    std::fprintf(stderr, "cardsim: %s\n", parsed.error.c_str());
    return 2;
  }
  if (parsed.options->help) {
    std::fputs(cardsim::usage().c_str(), stdout);
    return 0;
  }
  if (parsed.options->version) {
    std::fputs(KT5200_VERSION_TEXT("cardsim"), stdout);
    return 0;
  }
  cardsim::Simulator simulator(*parsed.options, stdout, stderr);
  if (!simulator.setUp()) return 1;
  return simulator.run();
}
