// SPDX-FileCopyrightText: 2026 KT5200 tool suite authors
// SPDX-License-Identifier: GPL-3.0-or-later

#include "cli/LibraryServerTable.h"

#include "cli/LibraryExtras.h"
#include "libaccess/Binder.h"
#include "libaccess/ControllerLayout.h"

namespace kt5200 {

LibraryServerTable::~LibraryServerTable() {
  if (started_ && close_) close_();
}

std::optional<uint64_t> LibraryServerTable::dropped() const {
  uint8_t block[libaccess::kServerTableStatsSize] = {};
  if (!stats_ || stats_(block, static_cast<int32_t>(sizeof block)) == 0) return std::nullopt;
  return libaccess::tablestats::read(block, libaccess::tablestats::kDroppedFull, 8);
}

bool LibraryServerTable::bind() {
  handle_ = libaccess::DynamicLibrary::loadByName(libaccess::controllerLibraryFileName());
  if (!handle_) return false;
  initial_ = resolveEntry<PX_ServerTableInitial_t>(handle_, "PX_ServerTableInitial");
  findFirst_ = resolveEntry<PX_ServerTableFindFirst_t>(handle_, "PX_ServerTableFindFirst");
  findNext_ = resolveEntry<PX_ServerTableFindNext_t>(handle_, "PX_ServerTableFindNext");
  close_ = resolveEntry<PX_ServerTableClose_t>(handle_, "PX_ServerTableClose");
  if (initial_ && findFirst_ && findNext_ && close_) {
    stats_ = resolveEntry<PX_ServerTableStats_t>(handle_, "PX_ServerTableStats");
    return true;
  }
  libaccess::DynamicLibrary::release(handle_);
  handle_ = nullptr;
  initial_ = nullptr;
  findFirst_ = nullptr;
  findNext_ = nullptr;
  close_ = nullptr;
  return false;
}

}  // namespace kt5200
