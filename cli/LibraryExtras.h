// SPDX-FileCopyrightText: 2026 KT5200 tool suite authors
// SPDX-License-Identifier: GPL-3.0-or-later
//
// The stand-in library's own exports (PX_EXTRA_ENTRIES, docs/protocol.md),
// bound by the binder beside a program's tables: the maker's library has none
// of them, so each is optional and its absence only means less is said.
#pragma once

#include <cstdint>
#include <string>

#include "libaccess/EntryTable.h"

namespace kt5200 {

// A program's name tables with our library's own exports as optional names.
libaccess::NameTables withLibraryExtras(libaccess::NameTables tables);

// Why the last PX_ComInitial on the slot failed (PX_ComInitialError); empty
// when the library cannot tell.
std::string comInitialError(const libaccess::EntryTable& px, int32_t slot);

}  // namespace kt5200
