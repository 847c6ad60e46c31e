// SPDX-FileCopyrightText: 2026 KT5200 tool suite authors
// SPDX-License-Identifier: GPL-3.0-or-later

#include "cli/LibraryServerTable.h"

#include "libaccess/ControllerLayout.h"

namespace kt5200 {

LibraryServerTable::LibraryServerTable() : binder_(libaccess::serverTableNames()) {}

LibraryServerTable::~LibraryServerTable() {
  if (started_ && binder_.entries().PX_ServerTableClose) binder_.entries().PX_ServerTableClose();
}

std::optional<uint64_t> LibraryServerTable::dropped() const {
  uint8_t block[libaccess::kServerTableStatsSize] = {};
  if (!stats(block, static_cast<int32_t>(sizeof block))) return std::nullopt;
  return libaccess::tablestats::read(block, libaccess::tablestats::kDroppedFull, 8);
}

}  // namespace kt5200
