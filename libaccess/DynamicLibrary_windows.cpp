// SPDX-FileCopyrightText: 2026 KT5200 tool suite authors
// SPDX-License-Identifier: GPL-3.0-or-later
//
// Loading a library on Windows: LoadLibraryExW, GetProcAddress, FreeLibrary.
#include "DynamicLibrary.h"

#include <windows.h>

#include <cctype>

namespace libaccess {

// Paths are UTF-8 on this side and UTF-16 towards the system, so a folder
// whose name the ANSI code page cannot hold (C:\新建文件夹 on an English
// system) is still found, and compared, as it is.

namespace {

std::wstring wide(const std::string& text) {
  if (text.empty()) return {};
  const int n =
      MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), static_cast<int>(text.size()), nullptr, 0);
  if (n <= 0) return {};
  std::wstring out(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), static_cast<int>(text.size()), out.data(), n);
  return out;
}

std::string utf8(const std::wstring& text) {
  if (text.empty()) return {};
  const int n = WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text.data(), static_cast<int>(text.size()), nullptr,
                                    0, nullptr, nullptr);
  if (n <= 0) return {};
  std::string out(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text.data(), static_cast<int>(text.size()), out.data(), n, nullptr,
                      nullptr);
  return out;
}

bool isFile(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// "C:\x" or "\\server\share\x"; never relative to the current directory or drive.
bool isAbsolute(const std::string& path) {
  const auto separator = [](char c) { return c == '\\' || c == '/'; };
  if (path.size() >= 3 && std::isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':' && separator(path[2]))
    return true;
  return path.size() >= 3 && separator(path[0]) && separator(path[1]);
}

std::wstring withoutTrailingSeparator(std::wstring path) {
  while (path.size() > 3 && (path.back() == L'\\' || path.back() == L'/')) path.pop_back();
  return path;
}

std::wstring folderOf(const std::wstring& path) {
  const auto cut = path.find_last_of(L"\\/");
  return cut == std::wstring::npos ? std::wstring() : path.substr(0, cut);
}

// A module's file name, however long (a path may pass MAX_PATH).
std::wstring moduleFile(HMODULE module) {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = GetModuleFileNameW(module, path.data(), static_cast<DWORD>(path.size()));
    if (n == 0) return {};
    if (n < path.size()) return path.substr(0, n);
    if (path.size() >= 32768) return {};
    path.resize(path.size() * 2);
  }
}

std::wstring currentFolder() {
  const DWORD size = GetCurrentDirectoryW(0, nullptr);
  if (size == 0) return {};
  std::wstring path(size, L'\0');
  const DWORD n = GetCurrentDirectoryW(size, path.data());
  return n == 0 || n >= size ? std::wstring() : path.substr(0, n);
}

bool sameFolder(const std::wstring& a, const std::wstring& b) {
  if (a.empty() || b.empty()) return false;
  const std::wstring x = withoutTrailingSeparator(a), y = withoutTrailingSeparator(b);
  return CompareStringOrdinal(x.c_str(), -1, y.c_str(), -1, TRUE) == CSTR_EQUAL;
}

std::wstring programFolder() { return folderOf(moduleFile(nullptr)); }

HMODULE loadFrom(const std::wstring& folder, const std::wstring& fileName) {
  // The library's own imports are looked for in its folder first.
  return LoadLibraryExW((withoutTrailingSeparator(folder) + L"\\" + fileName).c_str(), nullptr,
                        LOAD_WITH_ALTERED_SEARCH_PATH);
}

}  // namespace

DynamicLibrary::Handle DynamicLibrary::loadByName(const std::string& fileName) {
  if (fileName.empty() || fileName.find_first_of("\\/:") != std::string::npos) return nullptr;
  const std::wstring name = wide(fileName);
  if (name.empty()) return nullptr;
  const std::wstring program = programFolder();
  if (!program.empty() && isFile(program + L"\\" + name)) return reinterpret_cast<Handle>(loadFrom(program, name));

  // Not beside the program: the system's safe search (the program's folder,
  // System32, folders the program added), which leaves out the current
  // directory and PATH.
  HMODULE module = LoadLibraryExW(name.c_str(), nullptr, LOAD_LIBRARY_SEARCH_DEFAULT_DIRS);
  if (!module && GetLastError() == ERROR_INVALID_PARAMETER) {
    // A system without the search flags: the standard order, from which an
    // empty DLL directory removes the current directory.
    SetDllDirectoryW(L"");
    module = LoadLibraryW(name.c_str());
  }
  // Whatever the loader did, a library found in the current directory is
  // refused (Wine, for one, keeps the current directory in the standard order).
  const std::wstring moduleFolder = module ? folderOf(moduleFile(module)) : std::wstring();
  if (module && sameFolder(moduleFolder, currentFolder()) && !sameFolder(moduleFolder, program)) {
    FreeLibrary(module);
    return nullptr;
  }
  return reinterpret_cast<Handle>(module);
}

DynamicLibrary::Handle DynamicLibrary::loadFromFolder(const std::string& folder, const std::string& fileName) {
  if (!isAbsolute(folder)) return nullptr;
  const std::wstring wideFolder = wide(folder), name = wide(fileName);
  if (wideFolder.empty() || name.empty()) return nullptr;
  return reinterpret_cast<Handle>(loadFrom(wideFolder, name));
}

void* DynamicLibrary::resolve(Handle handle, const char* name) {
  return handle ? reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(handle), name)) : nullptr;
}

void DynamicLibrary::release(Handle handle) {
  if (handle) FreeLibrary(static_cast<HMODULE>(handle));
}

std::string DynamicLibrary::executableFolder() { return utf8(programFolder()); }

}  // namespace libaccess
