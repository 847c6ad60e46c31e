// SPDX-FileCopyrightText: 2026 KT5200 tool suite authors
// SPDX-License-Identifier: GPL-3.0-or-later

#include "Binder.h"

#include <utility>

namespace libaccess {

const char* controllerLibraryFileName() {
#ifdef _WIN32
  return "Panelcore.dll";
#else
  return "libPanelcore.so";
#endif
}

LibraryBinder::LibraryBinder(NameTables tables, std::string searchFolder)
    : tables_(tables), searchFolder_(std::move(searchFolder)) {}

bool LibraryBinder::resolveTable(NameTable names) {
  // Every name is looked up before any result is tested.
  for (std::size_t i = 0; i < names.count; ++i)
    setSlotAddress(table_, names.entries[i], DynamicLibrary::resolve(handle_, names.entries[i].name));
  bool complete = true;
  for (std::size_t i = 0; i < names.count; ++i)
    if (!slotAddress(table_, names.entries[i])) complete = false;
  return complete;
}

void LibraryBinder::unbind() {
  DynamicLibrary::release(handle_);
  handle_ = nullptr;
  table_ = EntryTable{};  // no entry stays callable after a failed bind
}

bool LibraryBinder::LoadControllerLibrary() {
  // A repeated bind loads the library again (raising its load count) and
  // keeps the earlier load: a bound library stays until the process ends.
  handle_ = searchFolder_.empty() ? DynamicLibrary::loadByName(controllerLibraryFileName())
                                  : DynamicLibrary::loadFromFolder(searchFolder_, controllerLibraryFileName());
  if (!handle_) {
    table_ = EntryTable{};
    return false;
  }
  if (!resolveTable(tables_.base)) {
    unbind();
    return false;
  }
  return true;
}

bool LibraryBinder::BindControllerLibrary() {
  if (!LoadControllerLibrary()) return false;
  if (tables_.extension.count > 0 && !resolveTable(tables_.extension)) {
    unbind();
    return false;
  }
  resolveTable(tables_.optional);  // whatever it finds; a missing name stays empty
  return true;
}

}  // namespace libaccess
