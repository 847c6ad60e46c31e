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
