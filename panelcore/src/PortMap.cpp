#include "panelcore/src/PortMap.h"

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <cstdlib>

namespace panelcore {

#ifdef _WIN32

std::optional<std::string> deviceForPort(int port) {
  if (port < 1 || port > kMaxPortNumber) return std::nullopt;
  // The device namespace form also reaches COM10 and above.
  return "\\\\.\\COM" + std::to_string(port);
}

#else

namespace {

bool isLink(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

std::string linkIn(const std::string& folder, int port) { return folder + "/COM" + std::to_string(port); }

}  // namespace

std::optional<std::string> deviceForPort(int port) {
  if (port < 1 || port > kMaxPortNumber) return std::nullopt;
  if (const char* ports = std::getenv("PANELCORE_PORTS")) {
    const std::string link = linkIn(ports, port);
    if (*ports != '\0' && isLink(link)) return link;
    return std::nullopt;
  }
  if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime != nullptr && *runtime != '\0') {
    const std::string link = linkIn(std::string(runtime) + "/panelcore/ports", port);
    if (isLink(link)) return link;
  }
  return "/dev/ttyS" + std::to_string(port - 1);
}

#endif

}  // namespace panelcore
