#include "cli/LibraryServerTable.h"

#include <cstring>

#include "libaccess/Binder.h"

namespace kt5200 {

namespace {

template <class Fn>
Fn resolve(libaccess::DynamicLibrary::Handle handle, const char* name) {
  void* address = libaccess::DynamicLibrary::resolve(handle, name);
  Fn entry = nullptr;
  static_assert(sizeof entry == sizeof address, "function pointers must be pointer-sized");
  std::memcpy(&entry, &address, sizeof entry);
  return entry;
}

}  // namespace

bool LibraryServerTable::bind() {
  handle_ = libaccess::DynamicLibrary::loadByName(libaccess::controllerLibraryFileName());
  if (!handle_) return false;
  initial_ = resolve<PX_ServerTableInitial_t>(handle_, "PX_ServerTableInitial");
  findFirst_ = resolve<PX_ServerTableFindFirst_t>(handle_, "PX_ServerTableFindFirst");
  findNext_ = resolve<PX_ServerTableFindNext_t>(handle_, "PX_ServerTableFindNext");
  close_ = resolve<PX_ServerTableClose_t>(handle_, "PX_ServerTableClose");
  if (initial_ && findFirst_ && findNext_ && close_) return true;
  libaccess::DynamicLibrary::release(handle_);
  handle_ = nullptr;
  initial_ = nullptr;
  findFirst_ = nullptr;
  findNext_ = nullptr;
  close_ = nullptr;
  return false;
}

}  // namespace kt5200
