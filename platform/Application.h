// SPDX-FileCopyrightText: 2026 KT5200 tool suite authors
// SPDX-License-Identifier: GPL-3.0-or-later
//
// The application object: an error that escapes an event handler is shown in
// the exception box and the event loop goes on. runGuarded() covers window
// creation and the loop: an error there is shown and ends the program.
#pragma once

#include <QApplication>
#include <QString>
#include <functional>
#include <memory>

#include "Dialogs.h"

namespace platform {

class Application : public QApplication {
 public:
  Application(int& argc, char** argv);
  ~Application() override;

  bool notify(QObject* receiver, QEvent* event) override;

  // The Dialogs seam of the program: the one set by setDialogs (each main sets
  // the one it hands its window), else a QtDialogs of the application's own.
  // It also shows the errors that escape.
  Dialogs& dialogs() { return external_ ? *external_ : *dialogs_; }
  // nullptr: back to the application's own.
  void setDialogs(Dialogs* dialogs) { external_ = dialogs; }

  // Runs body (create the window, run the loop); an escaping error is shown
  // and gives exit status 1.
  int runGuarded(const std::function<int()>& body);

 private:
  void showError(const QString& message);

  std::unique_ptr<Dialogs> dialogs_;
  Dialogs* external_ = nullptr;
};

// Reads the pictures that style (or the style a proxy style wraps) draws its
// frames from (Fusion: the group box's) with Qt's own readers and leaves them
// in QPixmapCache, where the style looks first, so that drawing them loads no
// image plugin. The application object does it when a group box is polished,
// before it is first shown.
void preloadStylePictures(const QStyle* style);

// The QPixmapCache key under which QPixmap(fileName) looks for, and keeps, the
// picture of that file.
QString pixmapFileCacheKey(const QString& fileName);

// The text shown for an escaping error.
QString errorText(std::exception_ptr error);

}  // namespace platform
