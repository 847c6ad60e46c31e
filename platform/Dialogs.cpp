// SPDX-FileCopyrightText: 2026 KT5200 tool suite authors
// SPDX-License-Identifier: GPL-3.0-or-later

#include "Dialogs.h"

#include <QApplication>
#include <QMessageBox>
#include <QThread>
#include <QTimer>

namespace platform {

void QtDialogs::messageBox(const QString& text, const QString& caption, BoxIcon icon) {
  QMessageBox box(parent_);
  box.setWindowTitle(caption);
  box.setText(text);
  box.setIcon(icon == BoxIcon::Warning       ? QMessageBox::Warning
              : icon == BoxIcon::Information ? QMessageBox::Information
                                             : QMessageBox::NoIcon);
  box.setStandardButtons(QMessageBox::Ok);
  box.exec();
}

void QtDialogs::exceptionBox(const QString& message) {
  QMessageBox box(parent_);
  box.setWindowTitle(QCoreApplication::applicationName());
  box.setText(message);
  box.setIcon(QMessageBox::Critical);
  box.setStandardButtons(QMessageBox::Ok);
  box.exec();
}

void QtDialogs::pause(int milliseconds) { QThread::msleep(static_cast<unsigned long>(milliseconds)); }

void QtDialogs::requestExit() {
  // After the current event: the loop may not be running yet (show event).
  QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
}

}  // namespace platform
