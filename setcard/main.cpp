// SPDX-FileCopyrightText: 2026 KT5200 tool suite authors
// SPDX-License-Identifier: GPL-3.0-or-later
//
// Setcard: configures a KT5200 controller card over a serial port.
#include <QApplication>

#include "FormMain.h"
#include "kt5200_version.h"
#include "libaccess/Binder.h"
#include "platform/Application.h"
#include "platform/Dialogs.h"
#include "platform/WindowFont.h"
#include "platform/core/VersionOption.h"
#include "setcard/core/ControllerNames.h"

int main(int argc, char** argv) {
  if (platform::versionRequested(argc, argv)) return platform::printVersion(KT5200_VERSION_TEXT("Setcard"));
  platform::Application app(argc, argv);
  QCoreApplication::setApplicationName(QStringLiteral("Setcard"));
  // The Dialogs seam: the window's boxes and the box of an escaping error, over the window.
  platform::QtDialogs dialogs;
  app.setDialogs(&dialogs);
  return app.runGuarded([&] {
    QApplication::setFont(platform::tahomaWindowFont());  // the window's, for every text (WindowFont.h)
    libaccess::LibraryBinder binder(setcard::controllerNames());
    setcard::TMainForm form({binder, app.dialogs()});
    dialogs.setParent(&form);
    form.show();
    return app.exec();
  });
}
