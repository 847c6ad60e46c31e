// SPDX-FileCopyrightText: 2026 KT5200 tool suite authors
// SPDX-License-Identifier: GPL-3.0-or-later
//
// Loading a library on POSIX: dlopen, dlsym, dlclose.
#include "DynamicLibrary.h"

#include <dlfcn.h>
#include <unistd.h>

#include <climits>

namespace libaccess {

namespace {
bool isFile(const std::string& path) { return access(path.c_str(), F_OK) == 0; }
}  // namespace

DynamicLibrary::Handle DynamicLibrary::loadByName(const std::string& fileName) {
  const std::string folder = executableFolder();
  if (!folder.empty() && isFile(folder + "/" + fileName)) return loadFromFolder(folder, fileName);
  // A bare name (no slash) makes the loader search its own path list, never
  // the current directory.
  if (fileName.find('/') != std::string::npos) return nullptr;
  return dlopen(fileName.c_str(), RTLD_NOW | RTLD_LOCAL);
}

DynamicLibrary::Handle DynamicLibrary::loadFromFolder(const std::string& folder, const std::string& fileName) {
  if (folder.empty() || folder.front() != '/') return nullptr;
  const std::string path = folder + "/" + fileName;
  return dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
}

void* DynamicLibrary::resolve(Handle handle, const char* name) { return handle ? dlsym(handle, name) : nullptr; }

void DynamicLibrary::release(Handle handle) {
  if (handle) dlclose(handle);
}

std::string DynamicLibrary::executableFolder() {
  char path[PATH_MAX];
  const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0) return {};
  std::string s(path, static_cast<size_t>(n));
  const auto cut = s.find_last_of('/');
  return cut == std::string::npos ? std::string() : s.substr(0, cut == 0 ? 1 : cut);
}

}  // namespace libaccess
