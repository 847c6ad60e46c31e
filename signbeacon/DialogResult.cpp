// SPDX-FileCopyrightText: 2026 KT5200 tool suite authors
// SPDX-License-Identifier: GPL-3.0-or-later

#include "signbeacon/DialogResult.h"

#include <QDialog>

namespace signbeacon {

DialogRunner execDialogRunner() {
  return [](QDialog& dialog) { return dialog.exec(); };
}

}  // namespace signbeacon
