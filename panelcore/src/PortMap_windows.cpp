// SPDX-FileCopyrightText: 2026 KT5200 tool suite authors
// SPDX-License-Identifier: GPL-3.0-or-later
//
// Ports on Windows: a map entry in the user's ports folder, else the device \\.\COMn.
#include "panelcore/src/PortMap.h"

#include <windows.h>

#include <cstdlib>

namespace panelcore {

std::optional<std::string> deviceForPort(int port) {
  if (port < 1 || port > kMaxPortNumber) return std::nullopt;
  std::string folder;
  if (const char* ports = std::getenv("PANELCORE_PORTS"); ports != nullptr && *ports != '\0') {
    folder = ports;
  } else if (const char* local = std::getenv("LOCALAPPDATA"); local != nullptr && *local != '\0') {
    folder = std::string(local) + "\\panelcore\\ports";
  }
  if (!folder.empty()) {
    if (auto entry = mapEntryFor(folder, port)) return entry;
  }
  // The device namespace form also reaches COM10 and above.
  return "\\\\.\\COM" + std::to_string(port);
}

namespace {

std::string systemErrorText(int port, DWORD error) {
  // The system's words in UTF-8, whatever the ANSI code page.
  wchar_t wide[256] = {};
  const DWORD n =
      FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0, wide, 256, nullptr);
  char text[768] = {};
  const int length =
      n > 0 ? WideCharToMultiByte(CP_UTF8, 0, wide, static_cast<int>(n), text, sizeof text, nullptr, nullptr) : 0;
  std::string reason(text, length > 0 ? static_cast<std::size_t>(length) : 0);
  while (!reason.empty() && (reason.back() == '\n' || reason.back() == '\r' || reason.back() == '.')) reason.pop_back();
  return "\\\\.\\COM" + std::to_string(port) + ": " + (reason.empty() ? "error " + std::to_string(error) : reason);
}

}  // namespace

void clearSystemError() { SetLastError(0); }

std::string openFailureText(int port, const std::optional<std::string>&) {
  return systemErrorText(port, GetLastError());
}

}  // namespace panelcore
