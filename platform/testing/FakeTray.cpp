// SPDX-FileCopyrightText: 2026 KT5200 tool suite authors
// SPDX-License-Identifier: GPL-3.0-or-later

#include "FakeTray.h"

namespace platform::testing {

void FakeTray::setAvailable(bool on) {
  if (on == available) return;
  available = on;
  emit availabilityChanged(on);
}

bool FakeTray::add(const QIcon& i, const QString& tip) {
  ++addCalls;
  if (shown_) return false;
  shown_ = true;
  ++iconsAdded;
  icon = i;
  toolTip = tip;
  return true;
}

void FakeTray::remove() {
  ++removeCalls;
  shown_ = false;
}

}  // namespace platform::testing
