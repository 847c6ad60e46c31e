// SPDX-FileCopyrightText: 2026 KT5200 tool suite authors
// SPDX-License-Identifier: GPL-3.0-or-later
//
// Loading a shared library and resolving names in it: dlopen/dlsym/dlclose on
// POSIX, LoadLibraryExW/GetProcAddress/FreeLibrary on Windows. Paths are
// UTF-8 (on Windows passed to the system in UTF-16).
#pragma once

#include <string>

namespace libaccess {

class DynamicLibrary {
 public:
  using Handle = void*;

  // Loads the controller library by its bare file name with the safe search
  // order: the program's own folder first; then on Windows the system's safe
  // search (System32 and added folders, no PATH), on POSIX the dynamic
  // loader's search by bare name. A library that only the current directory
  // holds is never loaded, nor is a name with a path. Null on failure.
  static Handle loadByName(const std::string& fileName);

  // Loads from the given folder only (an absolute path); null on failure or
  // for a relative folder.
  static Handle loadFromFolder(const std::string& folder, const std::string& fileName);

  static void* resolve(Handle handle, const char* name);
  static void release(Handle handle);

  // Folder of the running executable, without a trailing separator; empty if unknown.
  static std::string executableFolder();
};

}  // namespace libaccess
