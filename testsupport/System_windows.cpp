// SPDX-FileCopyrightText: 2026 KT5200 tool suite authors
// SPDX-License-Identifier: GPL-3.0-or-later
//
// The module's Windows bodies.
// Winsock before windows.h, which would bring the old winsock.h otherwise.
// clang-format off
#include <winsock2.h>
#include <windows.h>
// clang-format on

#include "testsupport/System.h"

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "testsupport/Folders.h"
#include "testsupport/Prerequisites.h"
#include "testsupport/UdpPort.h"

namespace testsupport {

namespace {

std::filesystem::path ownPath() {
  wchar_t path[MAX_PATH];
  const DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) throw std::runtime_error("cannot read the program's own path");
  return std::filesystem::path(std::wstring(path, n));
}

}  // namespace

std::string executablePath() { return ownPath().string(); }

std::string executableFolder() { return ownPath().parent_path().string(); }

const char kPathListSeparator = ';';

int freeUdpPort() {
  WSADATA data;
  if (WSAStartup(MAKEWORD(2, 2), &data) != 0) throw std::runtime_error("Winsock does not start");
  const SOCKET probe = ::socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
  int port = -1;
  if (probe != INVALID_SOCKET) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    int length = sizeof address;
    if (::bind(probe, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
        ::getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length) == 0)
      port = ntohs(address.sin_port);
    closesocket(probe);
  }
  const int reason = WSAGetLastError();
  WSACleanup();
  if (port < 0)
    throw std::runtime_error("cannot find a free UDP port on 127.0.0.1 (Winsock error " + std::to_string(reason) + ")");
  return port;
}

namespace sys {

const char* const kProgramSuffix = ".exe";

bool isProgram(const std::string& path) {
  std::error_code error;
  return std::filesystem::is_regular_file(path, error);
}

// The C runtime's copy of the environment (getenv) and the process's (what
// child processes and GetEnvironmentVariable see) change together.
void setVariable(const std::string& name, const std::string& value) { _putenv_s(name.c_str(), value.c_str()); }

void removeVariable(const std::string& name) { _putenv_s(name.c_str(), ""); }

}  // namespace sys

}  // namespace testsupport
