// SPDX-FileCopyrightText: 2026 KT5200 tool suite authors
// SPDX-License-Identifier: GPL-3.0-or-later

#include "cli/Kt5200.h"

#include <CLI/CLI.hpp>
#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include "cli/CardCommand.h"
#include "cli/ClockCommand.h"
#include "cli/Output.h"
#include "kt5200_version.h"
#ifdef KT5200_WITH_QT
#include "cli/ExporterCommand.h"
#include "cli/MonitorCommand.h"
#endif
#ifdef KT5200_WITH_PICTURES
#include "cli/PicturesCommand.h"
#endif
#ifdef KT5200_PICTURES_HELPER
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "libaccess/DynamicLibrary.h"
#endif

namespace kt5200 {

namespace {

// "unknown option --por; not expected: COM1" for what the parse left over,
// on the main command and the chosen subcommand; empty when nothing was.
std::string unknownArguments(const CLI::App& app) {
  std::vector<std::string> left = app.remaining();
  for (const CLI::App* sub : app.get_subcommands())
    for (const std::string& a : sub->remaining()) left.push_back(a);
  std::string options, others;
  for (const std::string& a : left) {
    std::string& list = (a.size() > 1 && a[0] == '-') ? options : others;
    list += (list.empty() ? "" : " ") + a;
  }
  std::string text;
  if (!options.empty())
    text = "unknown option" + std::string(options.find(' ') != std::string::npos ? "s " : " ") + options;
  if (!others.empty()) text += (text.empty() ? "" : "; ") + std::string("not expected: ") + others;
  return text;
}

// Help and the version go to stdout: a failed write of them is a failure too.
int helpShown(int status) {
  std::cout.flush();
  if (std::cout) return status;
  return fail("", "the output could not be written", kFailure);
}

#ifdef KT5200_PICTURES_HELPER
// `kt5200 pictures ...` is the helper program's to run, with the same command
// line: beside this program in the build tree, in lib/kt5200 once installed.
// Returns only when it could not be started.
int runPicturesHelper(int argc, char** argv) {
  const std::string folder = libaccess::DynamicLibrary::executableFolder();
  for (const std::string& path :
       {folder + "/" KT5200_PICTURES_HELPER, folder + "/../lib/kt5200/" KT5200_PICTURES_HELPER}) {
    if (::access(path.c_str(), X_OK) != 0) continue;
    std::vector<char*> args(argv, argv + argc);
    args.push_back(nullptr);
    ::execv(path.c_str(), args.data());
    return fail("pictures", path + " could not be started: " + std::strerror(errno), kFailure);
  }
  return fail("pictures",
              "this installation has no " KT5200_PICTURES_HELPER
              ", which sends the pictures (it needs Qt Gui and comes with the package kt5200-tools)",
              kFailure);
}
#endif

}  // namespace

int run(int argc, char** argv) {
  CLI::App app(
      "kt5200: the KT5200 tools' jobs from the command line, over the same controller library as Setcard, "
      "Timecast and SignBeacon.\nExit status: 0 success, 1 card, library or output failure, 2 bad command line, "
      "3 monitor found the server table full.",
      "kt5200");
  app.require_subcommand(1);
  // CLI11 ends the text with a line break of its own.
  std::string versionText = KT5200_VERSION_TEXT("kt5200");
  versionText.pop_back();
  app.set_version_flag("--version", versionText, "print the version and the licence, and exit");
  app.fallthrough(false);

  CardOptions card;
  CLI::App* cardCommand = addCardCommand(app, card);
  ClockOptions clock;
  CLI::App* clockCommand = addClockCommand(app, clock);
#ifdef KT5200_WITH_QT
  MonitorOptions monitor;
  CLI::App* monitorCommand = addMonitorCommand(app, monitor);
#ifdef KT5200_WITH_PICTURES
  PicturesOptions pictures;
  CLI::App* picturesCommand = addPicturesCommand(app, pictures);
#else
  CLI::App* picturesCommand =
      app.add_subcommand("pictures",
                         "Send every *.bmp file of FOLDER to a card as Setcard's test page does (see "
                         "kt5200 pictures --help)")
          ->allow_extras();
#endif
  ExporterOptions exporter;
  CLI::App* exporterCommand = addExporterCommand(app, exporter);
#else
  // Without Qt these two are not built; they say so rather than being unknown.
  CLI::App* monitorCommand = app.add_subcommand("monitor", "(not in this build: it needs Qt)")->allow_extras();
  CLI::App* picturesCommand = app.add_subcommand("pictures", "(not in this build: it needs Qt)")->allow_extras();
  CLI::App* exporterCommand = app.add_subcommand("exporter", "(not in this build: it needs Qt)")->allow_extras();
#endif

  const auto chosenName = [&app]() -> std::string {
    return app.get_subcommands().empty() ? std::string() : app.get_subcommands().front()->get_name();
  };
#ifdef KT5200_PICTURES_HELPER
  if (argc > 1 && std::string(argv[1]) == "pictures") return runPicturesHelper(argc, argv);
#endif
  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp& e) {
    return helpShown(app.exit(e));
  } catch (const CLI::CallForAllHelp& e) {
    return helpShown(app.exit(e));
  } catch (const CLI::CallForVersion& e) {
    return helpShown(app.exit(e));
  } catch (const CLI::ParseError& e) {
    // An option that is not known is the fault to name, not what its absence
    // left missing ("--por COM1" lacks --port only because --por is a typo).
    const std::string unknown = unknownArguments(app);
    const std::string reason = unknown.empty() ? std::string(e.what()) : unknown;
    return fail(chosenName().c_str(), reason + " (see --help)", kBadArguments);
  }

  try {
    if (cardCommand->parsed()) return runCard(card);
    if (clockCommand->parsed()) return runClock(clock);
#ifdef KT5200_WITH_QT
    if (monitorCommand->parsed()) return runMonitor(monitor);
#ifdef KT5200_WITH_PICTURES
    if (picturesCommand->parsed()) return runPictures(pictures);
#else
    if (picturesCommand->parsed()) return fail("pictures", "not available in this build of kt5200", kFailure);
#endif
    if (exporterCommand->parsed()) return runExporter(exporter);
#else
    if (monitorCommand->parsed() || picturesCommand->parsed() || exporterCommand->parsed())
      return fail(app.get_subcommands().front()->get_name().c_str(),
                  "not available in this build of kt5200, which was made without Qt", kFailure);
#endif
  } catch (const std::exception& e) {
    // OutputFailed included: the reason is the failed write.
    return fail(chosenName().c_str(), e.what(), kFailure);
  }
  return fail("", "no subcommand", kBadArguments);
}

}  // namespace kt5200
