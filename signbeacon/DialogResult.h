// SPDX-FileCopyrightText: 2026 KT5200 tool suite authors
// SPDX-License-Identifier: GPL-3.0-or-later
//
// How the monitor's dialogs end, and how they are run.
#pragma once

#include <functional>

class QDialog;

namespace signbeacon {

// Dialog results: OK 1, cancel 2 (a close box or Escape also gives cancel).
enum DialogResult { kResultOk = 1, kResultCancel = 2 };

// Runs a dialog modally and returns its result. Production: QDialog::exec();
// tests answer the real dialog from inside its modal loop.
using DialogRunner = std::function<int(QDialog&)>;
DialogRunner execDialogRunner();

}  // namespace signbeacon
