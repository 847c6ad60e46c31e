// SPDX-FileCopyrightText: 2026 KT5200 tool suite authors
// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/LibraryExtras.h"

namespace kt5200 {

libaccess::NameTables withLibraryExtras(libaccess::NameTables tables) {
  tables.optional = libaccess::extraEntryNames();
  return tables;
}

std::string comInitialError(const libaccess::EntryTable& px, int32_t slot) {
  if (!px.PX_ComInitialError) return {};
  char text[512] = {};
  const int32_t length = px.PX_ComInitialError(slot, text, static_cast<int32_t>(sizeof text));
  if (length <= 0 || length >= static_cast<int32_t>(sizeof text)) return {};
  return std::string(text, static_cast<std::size_t>(length));
}

}  // namespace kt5200
