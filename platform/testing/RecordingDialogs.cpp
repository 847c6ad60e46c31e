#include "RecordingDialogs.h"

namespace platform::testing {

void RecordingDialogs::messageBox(const QString& text, const QString& caption, BoxIcon icon) {
  boxes.append({text, caption, icon, false});
  if (whileOpen) whileOpen(boxes.back());
}

void RecordingDialogs::exceptionBox(const QString& message) {
  boxes.append({message, QString(), BoxIcon::Warning, true});
  if (whileOpen) whileOpen(boxes.back());
}

}  // namespace platform::testing
