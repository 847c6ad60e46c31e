// SPDX-FileCopyrightText: 2026 KT5200 tool suite authors
// SPDX-License-Identifier: GPL-3.0-or-later
//
// SignBeacon: the tray-resident monitor of the controllers in the library's
// server table.
#include <QCoreApplication>

#include "kt5200_version.h"
#include "platform/Application.h"
#include "platform/Dialogs.h"
#include "platform/InstanceLock.h"
#include "platform/Tray.h"
#include "platform/core/VersionOption.h"
#include "signbeacon/MainDlg.h"
#include "signbeacon/MonitorStyle.h"
#include "signbeacon/PX_DLL.h"

int main(int argc, char** argv) {
  if (platform::versionRequested(argc, argv)) return platform::printVersion(KT5200_VERSION_TEXT("SignBeacon"));
  platform::Application app(argc, argv);
  QCoreApplication::setApplicationName(QStringLiteral("SignBeacon"));
  // The window spends its life hidden; only its own close ends the program.
  QApplication::setQuitOnLastWindowClosed(false);
  signbeacon::installMonitorStyle();
  // The Dialogs seam: the window's boxes and the box of an escaping error, over the window.
  platform::QtDialogs dialogs;
  app.setDialogs(&dialogs);
  return app.runGuarded([&] {
    signbeacon::PxDllServerTable table;
    platform::QtTray tray;
    platform::InstanceLock lock(QString::fromLatin1(signbeacon::kInstanceMarkerName));
    signbeacon::TFrmMain window({table, app.dialogs(), tray, signbeacon::nativeSettingsFactory(), lock,
                                 signbeacon::execDialogRunner(), QCoreApplication::applicationDirPath()});
    dialogs.setParent(&window);
    window.show();
    const int status = app.exec();
    dialogs.setParent(nullptr);
    window.FormDestroy();
    return status;
  });
}
