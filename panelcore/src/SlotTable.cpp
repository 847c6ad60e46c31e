// SPDX-FileCopyrightText: 2026 KT5200 tool suite authors
// SPDX-License-Identifier: GPL-3.0-or-later

#include "panelcore/src/SlotTable.h"

namespace panelcore {

SlotTable& SlotTable::instance() {
  static SlotTable table;
  return table;
}

void SlotTable::close(int slot) {
  if (!inRange(slot)) return;
  Slot& s = slots_[static_cast<std::size_t>(slot)];
  std::lock_guard<std::mutex> lock(s.mutex);
  s.connection.reset();
}

}  // namespace panelcore
