// SPDX-FileCopyrightText: 2026 KT5200 tool suite authors
// SPDX-License-Identifier: GPL-3.0-or-later
//
// The entry table: one slot per export name of the controller library (the
// 38 that Setcard and Timecast resolve, the four of the server table, and the
// two of our own stand-in library), and the name tables that say which slots a
// bind fills. Each program owns its tables (setcard/core/ControllerNames.h,
// timecast/core/ControllerNames.h; serverTableNames() below for kt5200's
// server table); the binder resolves whatever tables it is handed.
//
// Each slot has the function type of its operation (ControllerApi.h); every
// slot is pointer-sized, so the binder fills slots by their offset in the
// table.
#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>

#include "ControllerApi.h"

namespace libaccess {

struct EntryTable {
#define LIBACCESS_SLOT(name, parameters) name##_t name = nullptr;
  PX_BOUND_ENTRIES(LIBACCESS_SLOT)
  PX_SERVER_TABLE_ENTRIES(LIBACCESS_SLOT)
  PX_EXTRA_ENTRIES(LIBACCESS_SLOT)
#undef LIBACCESS_SLOT
};

// One name of a name table and the slot that receives its address.
struct NameEntry {
  const char* name;
  std::size_t offset;
};

// The entry of one export name for a name table: {"PX_Close", offset of its slot}.
#define LIBACCESS_ENTRY(name) \
  ::libaccess::NameEntry { #name, offsetof(::libaccess::EntryTable, name) }

struct NameTable {
  const NameEntry* entries = nullptr;
  std::size_t count = 0;

  template <std::size_t N>
  static constexpr NameTable of(const NameEntry (&list)[N]) {
    return {list, N};
  }
};

// What a program binds: a base table resolved first, then an optional
// extension table (count 0: none), each all or nothing; then, once both are
// bound, the optional names (count 0: none), each on its own: a name the
// library lacks leaves its slot empty.
struct NameTables {
  NameTable base;
  NameTable extension;
  NameTable optional;
};

// The slots of the 38 operations that Setcard and Timecast resolve, in table order.
NameTable boundEntryNames();
// The slots of our own stand-in library's exports (PX_EXTRA_ENTRIES), which the
// maker's library does not have.
NameTable extraEntryNames();

// What kt5200 binds to read the server table: the four server-table
// operations, all or nothing, and our own exports where the library has them.
NameTables serverTableNames();

// The entry to call. One that is not bound (the bind failed, or has not run)
// is an error of the caller, thrown as std::runtime_error ("Controller library
// entry PX_Close is not bound") and reported like any other escaping error,
// never a call through a null address. Call as LIBACCESS_CALL(table, PX_Close)(slot).
template <class Fn>
Fn requireEntry(Fn entry, const char* name) {
  if (!entry) throw std::runtime_error(std::string("Controller library entry ") + name + " is not bound");
  return entry;
}
#define LIBACCESS_CALL(table, name) ::libaccess::requireEntry((table).name, #name)

// Reads or writes the slot of one name-table entry.
void* slotAddress(const EntryTable& table, const NameEntry& entry);
void setSlotAddress(EntryTable& table, const NameEntry& entry, void* address);

}  // namespace libaccess
