// SPDX-FileCopyrightText: 2026 KT5200 tool suite authors
// SPDX-License-Identifier: GPL-3.0-or-later
//
// The Dialogs seam: modal message boxes, the application's exception box, a
// blocking pause and the request to end the application. Windows reach these
// only through this interface; tests pass platform::testing::RecordingDialogs.
#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

namespace platform {

enum class BoxIcon { None, Warning, Information };

class Dialogs {
 public:
  virtual ~Dialogs() = default;
  // A modal box with one OK button; returns when the operator has closed it.
  virtual void messageBox(const QString& text, const QString& caption, BoxIcon icon) = 0;
  // The application's standard exception box: the message of an error that
  // escaped an event handler. Modal; the event loop goes on afterwards.
  virtual void exceptionBox(const QString& message) = 0;
  // Blocks the calling thread for the given time.
  virtual void pause(int milliseconds) = 0;
  // Ends the application after the current event.
  virtual void requestExit() = 0;
};

// The real implementation over QMessageBox, QThread and QCoreApplication.
// Boxes open over the parent window while it exists, and without one after it
// has gone.
class QtDialogs final : public Dialogs {
 public:
  explicit QtDialogs(QWidget* parent = nullptr) : parent_(parent) {}
  void setParent(QWidget* parent) { parent_ = parent; }
  void messageBox(const QString& text, const QString& caption, BoxIcon icon) override;
  void exceptionBox(const QString& message) override;
  void pause(int milliseconds) override;
  void requestExit() override;

 private:
  QPointer<QWidget> parent_;
};

}  // namespace platform
