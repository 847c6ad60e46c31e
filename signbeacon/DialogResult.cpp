#include "signbeacon/DialogResult.h"

#include <QDialog>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace signbeacon {

DialogRunner execDialogRunner() {
  return [](QDialog& dialog) { return dialog.exec(); };
}

void placeBottomRight(QWidget& window) {
  const QScreen* screen = QGuiApplication::primaryScreen();
  if (!screen) return;
  const QRect area = screen->availableGeometry();
  const QRect frame = window.frameGeometry();
  // Outer edges flush with the area's right and bottom edges.
  window.move(area.x() + area.width() - frame.width(), area.y() + area.height() - frame.height());
}

}  // namespace signbeacon
