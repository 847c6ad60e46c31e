#include "signbeacon/DialogResult.h"

#include <QDialog>

namespace signbeacon {

DialogRunner execDialogRunner() {
  return [](QDialog& dialog) { return dialog.exec(); };
}

}  // namespace signbeacon
