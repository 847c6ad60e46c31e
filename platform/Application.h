// SPDX-FileCopyrightText: 2026 KT5200 tool suite authors
// SPDX-License-Identifier: GPL-3.0-or-later
//
// The application object: an error that escapes an event handler is shown in
// the exception box and the event loop goes on. runGuarded() covers window
// creation and the loop: an error there is shown and ends the program.
#pragma once

#include <QApplication>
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

// The text shown for an escaping error.
QString errorText(std::exception_ptr error);

}  // namespace platform
