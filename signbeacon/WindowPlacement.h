// SPDX-FileCopyrightText: 2026 KT5200 tool suite authors
// SPDX-License-Identifier: GPL-3.0-or-later
//
// Where the monitor's windows stand: in the bottom-right corner of the primary
// screen's available area.
#pragma once

class QWidget;

namespace signbeacon {

// Puts a top-level window in the bottom-right corner of the primary screen's
// available area (the desktop without panels and task bars).
void placeBottomRight(QWidget& window);

// Places `window` again when its frame changes size while it is shown (a
// window manager adds its frame only after the first show), so the outer
// edges stay in the corner. Moves by the user are left alone.
void keepInBottomRightCorner(QWidget& window);

}  // namespace signbeacon
