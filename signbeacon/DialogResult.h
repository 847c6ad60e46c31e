// How the monitor's dialogs end, and how they are run.
#pragma once

#include <functional>

class QDialog;
class QWidget;

namespace signbeacon {

// Dialog results: OK 1, cancel 2 (a close box or Escape also gives cancel).
enum DialogResult { kResultOk = 1, kResultCancel = 2 };

// Runs a dialog modally and returns its result. Production: QDialog::exec();
// tests answer the real dialog from inside its modal loop.
using DialogRunner = std::function<int(QDialog&)>;
DialogRunner execDialogRunner();

// Puts a top-level window in the bottom-right corner of the primary screen's
// available area (the desktop without panels and task bars).
void placeBottomRight(QWidget& window);

// Places `window` again when its frame changes size while it is shown (a
// window manager adds its frame only after the first show), so the outer
// edges stay in the corner. Moves by the user are left alone.
void keepInBottomRightCorner(QWidget& window);

}  // namespace signbeacon
