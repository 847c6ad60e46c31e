// SPDX-FileCopyrightText: 2026 KT5200 tool suite authors
// SPDX-License-Identifier: GPL-3.0-or-later
//
// Timecast: sets the clocks of KT5200 cards from the tray, over one serial port
// and by UDP broadcast on the local subnet.
#include <QApplication>

#include "MainForm.h"
#include "TickSource.h"
#include "kt5200_version.h"
#include "libaccess/Binder.h"
#include "platform/Application.h"
#include "platform/Dialogs.h"
#include "platform/Session.h"
#include "platform/Tray.h"
#include "platform/WindowFont.h"
#include "platform/core/AdapterList.h"
#include "platform/core/VersionOption.h"
#include "timecast/core/ControllerNames.h"

int main(int argc, char** argv) {
  if (platform::versionRequested(argc, argv)) return platform::printVersion(KT5200_VERSION_TEXT("Timecast"));
  platform::Application app(argc, argv);
  QCoreApplication::setApplicationName(QStringLiteral("Timecast"));
  // The window lives hidden in the tray; closing a box must not end the program.
  app.setQuitOnLastWindowClosed(false);
  // The Dialogs seam: the window's boxes and the box of an escaping error, over the window.
  platform::QtDialogs dialogs;
  app.setDialogs(&dialogs);
  return app.runGuarded([&] {
    QApplication::setFont(platform::tahomaWindowFont());  // the window's, for every text (WindowFont.h)
    libaccess::LibraryBinder binder(timecast::controllerNames());
    platform::QtTray tray;
    platform::QtSession session;
    timecast::TimerTickSource ticks;
    timecast::TFormMain window({binder, app.dialogs(), tray, &platform::adapterList, ticks, session});
    dialogs.setParent(&window);
    window.show();
    return app.exec();
  });
}
