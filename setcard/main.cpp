// Setcard: configures a KT5200 controller card over a serial port.
#include "ControllerNames.h"
#include "FormMain.h"
#include "libaccess/Binder.h"
#include "platform/Application.h"
#include "platform/Dialogs.h"

int main(int argc, char** argv) {
  platform::Application app(argc, argv);
  QCoreApplication::setApplicationName(QStringLiteral("Setcard"));
  return app.runGuarded([&app] {
    libaccess::LibraryBinder binder(setcard::controllerNames());
    platform::QtDialogs dialogs;
    setcard::TMainForm form(binder, dialogs);
    dialogs.setParent(&form);
    form.show();
    return app.exec();
  });
}
