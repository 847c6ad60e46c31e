// SPDX-FileCopyrightText: 2026 KT5200 tool suite authors
// SPDX-License-Identifier: GPL-3.0-or-later
//
// Ports on POSIX: a link or a map entry in the ports folder, else /dev/ttyS<n-1>.
#include "panelcore/src/PortMap.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace panelcore {

namespace {

std::string linkIn(const std::string& folder, int port) { return folder + "/COM" + std::to_string(port); }

bool isLink(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

// The link COMn, else the map entry rfc2217-COMn.
std::optional<std::string> entryFor(const std::string& folder, int port) {
  if (const std::string link = linkIn(folder, port); isLink(link)) return link;
  return mapEntryFor(folder, port);
}

}  // namespace

std::optional<std::string> deviceForPort(int port) {
  if (port < 1 || port > kMaxPortNumber) return std::nullopt;
  if (const char* ports = std::getenv("PANELCORE_PORTS")) {
    if (*ports == '\0') return std::nullopt;
    return entryFor(ports, port);
  }
  if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime != nullptr && *runtime != '\0') {
    if (auto entry = entryFor(std::string(runtime) + "/panelcore/ports", port)) return entry;
  }
  return "/dev/ttyS" + std::to_string(port - 1);
}

void clearSystemError() { errno = 0; }

std::string openFailureText(int port, const std::optional<std::string>& device) {
  const int error = errno;
  const std::string name = "COM" + std::to_string(port);
  if (!device) {
    const char* ports = std::getenv("PANELCORE_PORTS");
    if (port < 1 || port > kMaxPortNumber) return name + ": no such port (1 to " + std::to_string(kMaxPortNumber) + ")";
    if (ports != nullptr && *ports == '\0') return name + ": PANELCORE_PORTS is set but empty";
    return name + ": no link " + name + " in " + (ports ? std::string(ports) : std::string("the ports folder"));
  }
  std::string where = *device;
  if (isLink(*device)) {
    char target[4096];
    const ssize_t n = ::readlink(device->c_str(), target, sizeof target - 1);
    where = name + " -> " + (n > 0 ? std::string(target, static_cast<std::size_t>(n)) : std::string("?"));
    struct stat st {};
    if (::stat(device->c_str(), &st) != 0 && errno == ENOENT) return where + ": the link leads to nothing that exists";
  }
  switch (error) {
    case ENOTTY:
    case EINVAL:
      return where + ": not a terminal (" + std::strerror(error) + ")";
    case EWOULDBLOCK:
      return where + ": in use by another program";
    case 0:
      return where + ": could not be opened";
    default:
      return where + ": " + std::strerror(error);
  }
}

}  // namespace panelcore
