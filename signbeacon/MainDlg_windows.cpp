// SPDX-FileCopyrightText: 2026 KT5200 tool suite authors
// SPDX-License-Identifier: GPL-3.0-or-later
//
// The monitor window on Windows: its caption and its place on the task bar.
// The window has an ordinary caption with a single fixed border, the system
// menu and the minimise button (no maximise button). While there is a
// notification area it is owned by an invisible top-level window whose
// extended style is WS_EX_TOOLWINDOW alone: an owned window gets no task bar
// button, and the tool window that owns it gets none either. Without a
// notification area the window stands alone, with a task bar button of its
// own, so that the program stays reachable.
#include "signbeacon/MainDlg.h"

#include <windows.h>

#include <QGuiApplication>

namespace signbeacon {

void TFrmMain::applyWindowKind() {
  const Qt::WindowFlags flags = Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                                Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint |
                                Qt::MSWindowsFixedSizeDialogHint;
  if (!trayAvailable_) {
    setParent(nullptr, flags);  // hides the window
    return;
  }
  if (!taskbarWindow_) {
    taskbarWindow_ = new QWidget(nullptr, Qt::Tool);
    taskbarWindow_->setObjectName(QStringLiteral("TaskbarWindow"));
    const WId owner = taskbarWindow_->winId();  // made, never shown
    // Only the windows platform's ids are window handles (the offscreen
    // platform's are numbers of its own, which may be another's handle).
    if (QGuiApplication::platformName() == QLatin1String("windows"))
      SetWindowLongPtrW(reinterpret_cast<HWND>(owner), GWL_EXSTYLE, WS_EX_TOOLWINDOW);
  }
  setParent(taskbarWindow_, flags);  // hides the window
}

bool TFrmMain::nativeEvent(const QByteArray& eventType, void* message, qintptr* result) {
  const MSG* msg = static_cast<const MSG*>(message);
  // The low four bits of a system command are the system's own (Windows
  // documents the mask); the minimise button and the system menu both send it.
  if (msg->message == WM_SYSCOMMAND && (msg->wParam & 0xFFF0) == SC_MINIMIZE && trayAvailable_) {
    SysCommandMinimize();
    *result = 0;
    return true;  // not passed on: the window is hidden, not minimised
  }
  return QMainWindow::nativeEvent(eventType, message, result);
}

}  // namespace signbeacon
