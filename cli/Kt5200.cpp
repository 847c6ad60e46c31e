#include "cli/Kt5200.h"

#include <CLI/CLI.hpp>
#include <exception>
#include <string>

#include "cli/CardCommand.h"
#include "cli/ClockCommand.h"
#include "cli/Output.h"
#include "kt5200_version.h"
#ifdef KT5200_WITH_QT
#include "cli/MonitorCommand.h"
#include "cli/PicturesCommand.h"
#endif

namespace kt5200 {

int run(int argc, char** argv) {
  CLI::App app("kt5200: the KT5200 tools' jobs from the command line, over the same controller library as Setcard, "
               "Timecast and SignBeacon.\nExit status: 0 success, 1 card or library failure, 2 bad command line.",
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
  PicturesOptions pictures;
  CLI::App* picturesCommand = addPicturesCommand(app, pictures);
#else
  // Without Qt these two are not built; they say so rather than being unknown.
  CLI::App* monitorCommand = app.add_subcommand("monitor", "(not in this build: it needs Qt)")->allow_extras();
  CLI::App* picturesCommand = app.add_subcommand("pictures", "(not in this build: it needs Qt)")->allow_extras();
#endif

  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp& e) {
    return app.exit(e);
  } catch (const CLI::CallForAllHelp& e) {
    return app.exit(e);
  } catch (const CLI::CallForVersion& e) {
    return app.exit(e);
  } catch (const CLI::ParseError& e) {
    const CLI::App* chosen = app.get_subcommands().empty() ? nullptr : app.get_subcommands().front();
    return fail(chosen ? chosen->get_name().c_str() : "", std::string(e.what()) + " (see --help)", kBadArguments);
  }

  try {
    if (cardCommand->parsed()) return runCard(card);
    if (clockCommand->parsed()) return runClock(clock);
#ifdef KT5200_WITH_QT
    if (monitorCommand->parsed()) return runMonitor(monitor);
    if (picturesCommand->parsed()) return runPictures(pictures);
#else
    if (monitorCommand->parsed() || picturesCommand->parsed())
      return fail(app.get_subcommands().front()->get_name().c_str(),
                  "not available in this build of kt5200, which was made without Qt", kFailure);
#endif
  } catch (const std::exception& e) {
    return fail(app.get_subcommands().front()->get_name().c_str(), e.what(), kFailure);
  }
  return fail("", "no subcommand", kBadArguments);
}

}  // namespace kt5200
