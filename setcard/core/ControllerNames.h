// SPDX-FileCopyrightText: 2026 KT5200 tool suite authors
// SPDX-License-Identifier: GPL-3.0-or-later
//
// Setcard's name tables for the controller library's binder: a base table of
// 26 names and an extension table of 8, resolved in this order.
#pragma once

#include "libaccess/EntryTable.h"

namespace setcard {

libaccess::NameTables controllerNames();

}  // namespace setcard
