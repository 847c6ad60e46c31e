// SPDX-FileCopyrightText: 2026 KT5200 tool suite authors
// SPDX-License-Identifier: GPL-3.0-or-later
//
// The entry table: one slot per export name that Setcard or Timecast resolves,
// and the name tables that say which slots a bind fills. Each program owns its
// tables (setcard/core/ControllerNames.h, timecast/core/ControllerNames.h); the binder
// resolves whatever tables it is handed.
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
// extension table (count 0: none), each all or nothing.
struct NameTables {
  NameTable base;
  NameTable extension;
};

// Every slot of the entry table, in table order.
NameTable allEntryNames();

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
