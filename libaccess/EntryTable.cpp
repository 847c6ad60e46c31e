// SPDX-FileCopyrightText: 2026 KT5200 tool suite authors
// SPDX-License-Identifier: GPL-3.0-or-later

#include "EntryTable.h"

#include <cstring>
#include <type_traits>

namespace libaccess {

static_assert(std::is_standard_layout<EntryTable>::value, "slots are addressed by offset");
static_assert(sizeof(PX_ComInitial_t) == sizeof(void*), "function pointers must be pointer-sized");

namespace {

const NameEntry kAllEntries[] = {
#define KT_ENTRY_OF(name, parameters) LIBACCESS_ENTRY(name),
    PX_BOUND_ENTRIES(KT_ENTRY_OF)
#undef KT_ENTRY_OF
};

}  // namespace

static_assert(sizeof kAllEntries / sizeof kAllEntries[0] == sizeof(EntryTable) / sizeof(void*), "one name per slot");

NameTable allEntryNames() { return NameTable::of(kAllEntries); }

void* slotAddress(const EntryTable& table, const NameEntry& entry) {
  void* address = nullptr;
  std::memcpy(&address, reinterpret_cast<const char*>(&table) + entry.offset, sizeof address);
  return address;
}

void setSlotAddress(EntryTable& table, const NameEntry& entry, void* address) {
  std::memcpy(reinterpret_cast<char*>(&table) + entry.offset, &address, sizeof address);
}

}  // namespace libaccess
