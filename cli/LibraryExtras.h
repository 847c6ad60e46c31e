// SPDX-FileCopyrightText: 2026 KT5200 tool suite authors
// SPDX-License-Identifier: GPL-3.0-or-later
//
// The stand-in library's own exports (PX_EXTRA_ENTRIES, docs/protocol.md),
// looked up by name in a bound library: the maker's library has none of them,
// so each is optional and its absence only means less is said.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>

#include "libaccess/DynamicLibrary.h"

namespace kt5200 {

// A function of the library by name; null when it has none of that name.
template <class Fn>
Fn resolveEntry(libaccess::DynamicLibrary::Handle handle, const char* name) {
  void* address = handle ? libaccess::DynamicLibrary::resolve(handle, name) : nullptr;
  Fn entry = nullptr;
  static_assert(sizeof entry == sizeof address, "function pointers must be pointer-sized");
  std::memcpy(&entry, &address, sizeof entry);
  return entry;
}

// Why the last PX_ComInitial on the slot failed (PX_ComInitialError); empty
// when the library cannot tell.
std::string comInitialError(libaccess::DynamicLibrary::Handle handle, int32_t slot);

}  // namespace kt5200
