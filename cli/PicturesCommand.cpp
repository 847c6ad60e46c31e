// SPDX-FileCopyrightText: 2026 KT5200 tool suite authors
// SPDX-License-Identifier: GPL-3.0-or-later

#include "cli/PicturesCommand.h"

#include <QString>
#include <algorithm>
#include <cstdio>
#include <exception>

#include "cli/Arguments.h"
#include "cli/Kt5200.h"
#include "cli/LibraryExtras.h"
#include "cli/Output.h"
#include "cli/Progress.h"
#include "cli/StopRequest.h"
#include "libaccess/Binder.h"
#include "libaccess/ControllerFacts.h"
#include "setcard/core/ControllerNames.h"
#include "setcard/pictures/PictureDownload.h"

namespace kt5200 {

namespace {

// SIGINT or SIGTERM between two pictures: the download ends there.
struct Stopped {};

class ShowProgress final : public setcard::DownloadObserver {
 public:
  explicit ShowProgress(Progress& progress) : progress_(progress) {}
  // Called before each picture is sent: a stop asked for so far ends the
  // download before it, never in the middle of one.
  const QImage& loaded(const QImage& picture) override {
    if (stopRequested()) throw Stopped{};
    return picture;
  }
  void sent(int32_t number, int32_t, bool accepted) override {
    if (accepted) progress_.accepted(number);
  }

 private:
  Progress& progress_;
};

// The folder as the system names it. The command line is UTF-8 on Windows (the
// Windows entry, main_windows.cpp, makes it from the system's UTF-16 one); on
// POSIX it is the argument's bytes as given, which need not be UTF-8.
setcard::TestFolder testFolder(const std::string& folder) {
#ifdef _WIN32
  return setcard::TestFolder::fromText(QString::fromUtf8(folder.c_str()));
#else
  return setcard::TestFolder::fromBytes(QByteArray::fromStdString(folder));
#endif
}

// "pictures 4 to 9 reached the card", "no picture reached the card".
std::string reachedText(const Progress& progress) {
  if (progress.done() == 0) return "no picture reached the card";
  if (progress.done() == 1) return "picture " + std::to_string(progress.firstNumber()) + " reached the card";
  return "pictures " + std::to_string(progress.firstNumber()) + " to " + std::to_string(progress.lastNumber()) +
         " reached the card";
}

}  // namespace

CLI::App* addPicturesCommand(CLI::App& app, PicturesOptions& options) {
  CLI::App* pictures = app.add_subcommand(
      "pictures",
      "Send every *.bmp file of FOLDER to a card as Setcard's test page does: pictures 4 to 650 in the "
      "folder's order, packed into the card's red and green planes; stops at the first refusal");
  addLinkOptions(*pictures, options.link, 115200);
  pictures->add_option("FOLDER", options.folder, "folder of *.bmp files")
      ->required()
      ->check(CLI::Validator(
          [](std::string& folder) -> std::string {
            if (setcard::testFolderReadable(testFolder(folder))) return {};
            return "'" + folder + "' is not a folder that can be read";
          },
          "FOLDER", "readable folder"));
  return pictures;
}

int runPictures(const PicturesOptions& options) {
  LinkOptions link = options.link;
  link.link.port = *portNumberFromText(link.port, libaccess::kPortCount);
  // The list is taken once: files added while the download runs are not sent,
  // and the count shown is the count sent at most.
  const setcard::TestPictureList list = setcard::listTestPictures(testFolder(options.folder));
  const int found = static_cast<int>(list.entries.size());
  const int total = std::min(found, setcard::kMaxPicturesPerDownload);

  libaccess::LibraryBinder binder(withLibraryExtras(setcard::controllerNames()));
  if (const int status = connectAsSetcard("pictures", binder, link, nullptr)) return status;
  const libaccess::EntryTable& px = binder.entries();

  // The bar on stderr when that is a terminal; a plain line per picture on
  // stdout when that is not one (a log keeps them).
  catchStopSignals();
  Progress progress(isTerminal(stderr) ? stderr : nullptr, !isTerminal(stdout), total);
  ShowProgress observer(progress);
  setcard::PictureBuffer buffer{};
  setcard::DownloadResult result;
  std::string loadError;
  bool stopped = false;
  try {
    result = setcard::downloadTestPictures(px, list, buffer, observer);
  } catch (const Stopped&) {
    stopped = true;
  } catch (const OutputFailed&) {
    progress.finish();
    LIBACCESS_CALL(px, PX_Close)(setcard::kSlot);
    throw;
  } catch (const std::exception& e) {
    loadError = e.what();
  }
  progress.finish();
  LIBACCESS_CALL(px, PX_Close)(setcard::kSlot);

  const double seconds = progress.elapsedSeconds();
  char summary[160];
  std::snprintf(summary, sizeof summary, "%d of %d pictures sent in %.1f s", progress.done(), total, seconds);
  if (stopped)
    return fail("pictures",
                "stopped by a signal before picture " + std::to_string(setcard::kFirstPictureNumber + progress.done()) +
                    ": " + reachedText(progress) + "; " + summary,
                kFailure);
  if (!loadError.empty()) return fail("pictures", loadError + "; " + summary + " before it", kFailure);
  switch (result.outcome) {
    case setcard::DownloadResult::Finished:
      printLine(std::string(summary) + " to " + linkText(link) +
                (result.accepted > 0 ? " (numbers " + std::to_string(setcard::kFirstPictureNumber) + " to " +
                                           std::to_string(setcard::kFirstPictureNumber + result.accepted - 1) + ")"
                                     : "") +
                (found > total ? "; " + std::to_string(found - total) + " more files not sent: " +
                                     std::to_string(setcard::kLastPictureNumber) + " is the last picture number"
                               : ""));
      return kSuccess;
    case setcard::DownloadResult::Refused:
      return fail("pictures",
                  "the card refused or did not answer picture " + std::to_string(result.refusedNumber) + "; " +
                      summary + " before it",
                  kFailure);
    case setcard::DownloadResult::FolderUnreadable:
      break;
  }
  return fail("pictures", "'" + options.folder + "' could not be read; nothing sent", kFailure);
}

}  // namespace kt5200
