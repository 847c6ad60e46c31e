// SPDX-FileCopyrightText: 2026 KT5200 tool suite authors
// SPDX-License-Identifier: GPL-3.0-or-later
//
// Timecast's name table for the controller library's binder: one table of 29
// names, resolved in this order, and no extension.
#pragma once

#include "libaccess/EntryTable.h"

namespace timecast {

libaccess::NameTables controllerNames();

}  // namespace timecast
