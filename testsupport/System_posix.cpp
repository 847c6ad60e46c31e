// SPDX-FileCopyrightText: 2026 KT5200 tool suite authors
// SPDX-License-Identifier: GPL-3.0-or-later
//
// The module's POSIX bodies.
#include "testsupport/System.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "testsupport/Folders.h"
#include "testsupport/Prerequisites.h"
#include "testsupport/UdpPort.h"

namespace testsupport {

// Answers the module's system questions through /proc, a socket, access() and the C environment.
// Both path functions rest on one lookup, the target of the /proc/self/exe link, so a failed read
// throws from either. Having no link or no port raises std::runtime_error, while isProgram simply
// answers false.
std::string executablePath() {
  std::error_code error;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) throw std::runtime_error("cannot read /proc/self/exe: " + error.message());
  return self.string();
}

std::string executableFolder() { return std::filesystem::path(executablePath()).parent_path().string(); }

const char kPathListSeparator = ':';

int freeUdpPort() {
  const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) throw std::runtime_error(std::string("no UDP socket: ") + std::strerror(errno));
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = 0;
  socklen_t length = sizeof address;
  // bind() must come first: it makes the kernel pick the port, and getsockname() then writes that
  // port over the 0 in `address`.
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    // The text is taken before close(), which may change errno.
    const std::string reason = std::strerror(errno);
    ::close(fd);
    throw std::runtime_error("cannot find a free UDP port on 127.0.0.1: " + reason);
  }
  ::close(fd);
  // The port is in network byte order: the bytes 0x1F 0x90 give 8080.
  return ntohs(address.sin_port);
}

namespace sys {

const char* const kProgramSuffix = "";

bool isProgram(const std::string& path) {
  std::error_code error;
  // Folders usually carry the execute bit too, so access() alone would accept them. With `error`
  // passed, a missing path gives false instead of an exception.
  return std::filesystem::is_regular_file(path, error) && ::access(path.c_str(), X_OK) == 0;
}

// The 1 makes setenv replace a value that is already there.
void setVariable(const std::string& name, const std::string& value) { ::setenv(name.c_str(), value.c_str(), 1); }

void removeVariable(const std::string& name) { ::unsetenv(name.c_str()); }

}  // namespace sys

}  // namespace testsupport
