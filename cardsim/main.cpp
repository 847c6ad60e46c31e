// SPDX-FileCopyrightText: 2026 KT5200 tool suite authors
// SPDX-License-Identifier: GPL-3.0-or-later
//
// cardsim: simulated controller cards for the stand-in controller library. See --help.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "cardsim/core/Options.h"
#include "cardsim/core/Simulator.h"
#include "cardsim/core/System.h"
#include "kt5200_version.h"

int main(int argc, char** argv) {
  cardsim::sys::useBinaryStandardStreams();  // the same bytes as on Linux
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
