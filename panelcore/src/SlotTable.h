// SPDX-FileCopyrightText: 2026 KT5200 tool suite authors
// SPDX-License-Identifier: GPL-3.0-or-later
//
// The fixed set of connection slots. Each slot holds at most one connection
// and has a lock of its own, so calls on different slots do not wait for each
// other and calls on one slot run one at a time.
#pragma once

#include <array>
#include <memory>
#include <mutex>

#include "panelcore/src/Connection.h"

namespace panelcore {

class SlotTable {
 public:
  static constexpr int kSlotCount = 32;
  static SlotTable& instance();

  static bool inRange(int slot) { return slot >= 0 && slot < kSlotCount; }

  // Closes what the slot held, then opens a new connection with makeConnection
  // (which returns null when the open fails, leaving the slot empty). The old
  // connection goes first, so a slot can be opened again on the same port.
  // False for a slot out of range or a failed open.
  template <typename MakeConnection>
  bool open(int slot, MakeConnection makeConnection) {
    if (!inRange(slot)) return false;
    Slot& s = slots_[static_cast<std::size_t>(slot)];
    std::lock_guard<std::mutex> lock(s.mutex);
    s.connection.reset();
    s.connection = makeConnection();
    return s.connection != nullptr;
  }
  // Closes the slot's connection if it has one; nothing for an empty slot.
  void close(int slot);
  // Runs op on the slot's connection under the slot's lock; false when the
  // slot is out of range or empty.
  template <typename Op>
  bool with(int slot, Op op) {
    if (!inRange(slot)) return false;
    Slot& s = slots_[static_cast<std::size_t>(slot)];
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.connection != nullptr && op(*s.connection);
  }

 private:
  struct Slot {
    std::mutex mutex;
    std::unique_ptr<Connection> connection;
  };
  std::array<Slot, kSlotCount> slots_;
};

}  // namespace panelcore
