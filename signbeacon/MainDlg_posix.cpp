// SPDX-FileCopyrightText: 2026 KT5200 tool suite authors
// SPDX-License-Identifier: GPL-3.0-or-later
//
// The monitor window on Linux and other POSIX desktops: its caption and its
// place on the task bar. While there is a notification area it is a tool
// window, which gets no task bar entry; without one that would leave the
// program unreachable, so there it is an ordinary window. The minimise command
// reaches the window as a change of its state (changeEvent), not as a native
// event.
#include "signbeacon/MainDlg.h"

namespace signbeacon {

void TFrmMain::applyWindowKind() {
  Qt::WindowFlags flags = Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint;
  flags |= trayAvailable_ ? Qt::Tool : Qt::Window;
  setWindowFlags(flags);  // hides the window
}

bool TFrmMain::nativeEvent(const QByteArray& eventType, void* message, qintptr* result) {
  return QMainWindow::nativeEvent(eventType, message, result);
}

}  // namespace signbeacon
