// Which device a serial port number stands for.
#pragma once

#include <optional>
#include <string>

namespace panelcore {

// Port n is the device that a link named "COMn" points to in the ports folder.
// With $PANELCORE_PORTS set, that folder is the only place looked at. Otherwise
// the folder is $XDG_RUNTIME_DIR/panelcore/ports and, when no link is there,
// the device is /dev/ttyS<n-1>. Empty for a port number below 1 or above
// kMaxPortNumber, or when $PANELCORE_PORTS holds no link for the port.
// On Windows port n is the device \\.\COMn (under Wine, the prefix's
// dosdevices link comn), for every n in range.
constexpr int kMaxPortNumber = 255;
std::optional<std::string> deviceForPort(int port);

#ifndef _WIN32
// Why port n could not be opened: its device as deviceForPort gave it (none:
// no link for it) and the system's error number of the failed open, in one
// line that names the link, where it leads and the reason ("COM1 -> /dev/pts/9:
// the link leads to nothing that exists").
std::string openFailureText(int port, const std::optional<std::string>& device, int error);
#endif

}  // namespace panelcore
