// Loading a shared library and resolving names in it: dlopen/dlsym/dlclose on
// POSIX, LoadLibraryA/GetProcAddress/FreeLibrary on Windows.
#pragma once

#include <string>

namespace libaccess {

class DynamicLibrary {
 public:
  using Handle = void*;

  // Loads the controller library by its bare file name with the safe search
  // order: on Windows the standard order without the current directory; on
  // POSIX the program's own folder first, then the dynamic loader's search by
  // bare name. Never a path relative to the current directory. Null on failure.
  static Handle loadByName(const std::string& fileName);

  // Loads from the given folder only (absolute path); null on failure.
  static Handle loadFromFolder(const std::string& folder, const std::string& fileName);

  static void* resolve(Handle handle, const char* name);
  static void release(Handle handle);

  // Folder of the running executable, without a trailing separator; empty if unknown.
  static std::string executableFolder();
};

}  // namespace libaccess
