#include "DynamicLibrary.h"

#ifdef _WIN32
#include <windows.h>

#include <cctype>
#else
#include <dlfcn.h>
#include <unistd.h>

#include <climits>
#endif

namespace libaccess {

#ifdef _WIN32

namespace {

bool isFile(const std::string& path) {
  const DWORD attributes = GetFileAttributesA(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// "C:\x" or "\\server\share\x"; never relative to the current directory or drive.
bool isAbsolute(const std::string& path) {
  const auto separator = [](char c) { return c == '\\' || c == '/'; };
  if (path.size() >= 3 && std::isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':' && separator(path[2]))
    return true;
  return path.size() >= 3 && separator(path[0]) && separator(path[1]);
}

std::string withoutTrailingSeparator(std::string path) {
  while (path.size() > 3 && (path.back() == '\\' || path.back() == '/')) path.pop_back();
  return path;
}

std::string folderOf(const std::string& path) {
  const auto cut = path.find_last_of("\\/");
  return cut == std::string::npos ? std::string() : path.substr(0, cut);
}

std::string moduleFolder(HMODULE module) {
  char path[MAX_PATH];
  const DWORD n = GetModuleFileNameA(module, path, MAX_PATH);
  return n == 0 || n >= MAX_PATH ? std::string() : folderOf(std::string(path, n));
}

std::string currentFolder() {
  char path[MAX_PATH];
  const DWORD n = GetCurrentDirectoryA(MAX_PATH, path);
  return n == 0 || n >= MAX_PATH ? std::string() : std::string(path, n);
}

bool sameFolder(const std::string& a, const std::string& b) {
  return !a.empty() && !b.empty() &&
         lstrcmpiA(withoutTrailingSeparator(a).c_str(), withoutTrailingSeparator(b).c_str()) == 0;
}

}  // namespace

DynamicLibrary::Handle DynamicLibrary::loadByName(const std::string& fileName) {
  if (fileName.empty() || fileName.find_first_of("\\/:") != std::string::npos) return nullptr;
  const std::string programFolder = executableFolder();
  if (!programFolder.empty() && isFile(programFolder + "\\" + fileName)) return loadFromFolder(programFolder, fileName);

  // Not beside the program: the system's safe search (the program's folder,
  // System32, folders the program added), which leaves out the current
  // directory and PATH.
  HMODULE module = LoadLibraryExA(fileName.c_str(), nullptr, LOAD_LIBRARY_SEARCH_DEFAULT_DIRS);
  if (!module && GetLastError() == ERROR_INVALID_PARAMETER) {
    // A system without the search flags: the standard order, from which an
    // empty DLL directory removes the current directory.
    SetDllDirectoryA("");
    module = LoadLibraryA(fileName.c_str());
  }
  // Whatever the loader did, a library found in the current directory is
  // refused (Wine, for one, keeps the current directory in the standard order).
  if (module && sameFolder(moduleFolder(module), currentFolder()) && !sameFolder(moduleFolder(module), programFolder)) {
    FreeLibrary(module);
    return nullptr;
  }
  return reinterpret_cast<Handle>(module);
}

DynamicLibrary::Handle DynamicLibrary::loadFromFolder(const std::string& folder, const std::string& fileName) {
  if (!isAbsolute(folder)) return nullptr;
  const std::string path = withoutTrailingSeparator(folder) + "\\" + fileName;
  // The library's own imports are looked for in its folder first.
  return reinterpret_cast<Handle>(LoadLibraryExA(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH));
}

void* DynamicLibrary::resolve(Handle handle, const char* name) {
  return handle ? reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(handle), name)) : nullptr;
}

void DynamicLibrary::release(Handle handle) {
  if (handle) FreeLibrary(static_cast<HMODULE>(handle));
}

std::string DynamicLibrary::executableFolder() {
  char path[MAX_PATH];
  const DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) return {};
  return folderOf(std::string(path, n));
}

#else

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

#endif

}  // namespace libaccess
