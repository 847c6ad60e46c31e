// SPDX-FileCopyrightText: 2026 KT5200 tool suite authors
// SPDX-License-Identifier: GPL-3.0-or-later

#include "EntryTable.h"

#include <cstring>
#include <type_traits>

namespace libaccess {

static_assert(std::is_standard_layout<EntryTable>::value, "slots are addressed by offset");
static_assert(sizeof(PX_ComInitial_t) == sizeof(void*), "function pointers must be pointer-sized");

namespace {

#define KT_ENTRY_OF(name, parameters) LIBACCESS_ENTRY(name),
const NameEntry kBoundEntries[] = {PX_BOUND_ENTRIES(KT_ENTRY_OF)};
const NameEntry kServerTableEntries[] = {PX_SERVER_TABLE_ENTRIES(KT_ENTRY_OF)};
const NameEntry kExtraEntries[] = {PX_EXTRA_ENTRIES(KT_ENTRY_OF)};
#undef KT_ENTRY_OF

template <std::size_t N>
constexpr std::size_t countOf(const NameEntry (&)[N]) {
  return N;
}

}  // namespace

static_assert(countOf(kBoundEntries) + countOf(kServerTableEntries) + countOf(kExtraEntries) ==
                  sizeof(EntryTable) / sizeof(void*),
              "one name per slot");

NameTable boundEntryNames() { return NameTable::of(kBoundEntries); }

NameTable extraEntryNames() { return NameTable::of(kExtraEntries); }

NameTables serverTableNames() { return {NameTable::of(kServerTableEntries), {}, NameTable::of(kExtraEntries)}; }

void* slotAddress(const EntryTable& table, const NameEntry& entry) {
  void* address = nullptr;
  std::memcpy(&address, reinterpret_cast<const char*>(&table) + entry.offset, sizeof address);
  return address;
}

void setSlotAddress(EntryTable& table, const NameEntry& entry, void* address) {
  std::memcpy(reinterpret_cast<char*>(&table) + entry.offset, &address, sizeof address);
}

}  // namespace libaccess
