// SPDX-FileCopyrightText: 2026 KT5200 tool suite authors
// SPDX-License-Identifier: GPL-3.0-or-later
//
// Which device a serial port number stands for.
#pragma once

#include <optional>
#include <string>

#include "libaccess/ControllerFacts.h"

namespace panelcore {

// The ports folder holds, for port n, a link named "COMn" to a device (a
// pseudo-terminal of cardsim on Linux), or a file "rfc2217-COMn" holding the
// map entry "rfc2217://127.0.0.1:PORT#SIGNATURE" of a cardsim line reached
// over Telnet with the COM port option (see SerialPort.h); the link first.
// The answer is the link, or the entry's text, for SerialPort::open.
// On Linux, with $PANELCORE_PORTS set, that folder is the only place looked
// at. Otherwise the folder is $XDG_RUNTIME_DIR/panelcore/ports and, when no
// entry is there, the device is /dev/ttyS<n-1>.
// On Windows the folder is %PANELCORE_PORTS%, else
// %LOCALAPPDATA%\panelcore\ports (each user's own), and only a map entry is
// taken from it; without one, port n is the device \\.\COMn (under Wine, the
// prefix's dosdevices link comn).
// Empty for a port number below 1 or above kMaxPortNumber, or when
// $PANELCORE_PORTS holds no entry for the port (Linux).
constexpr int kMaxPortNumber = libaccess::kMaxPortNumber;
std::optional<std::string> deviceForPort(int port);

// The map entry rfc2217-COMn that `folder` holds for port n, if it holds one.
std::optional<std::string> mapEntryFor(const std::string& folder, int port);

// Empties the system's record of the last failure (errno; on Windows the
// thread's last error) before an open, so that openFailureText tells that
// open's failure.
void clearSystemError();
// Why port n could not be opened, from the system's record right after the
// failed open. POSIX (PortMap_posix.cpp): its device as deviceForPort gave it
// (none: no link for it) and errno, in one line that names the link, where it
// leads and the reason ("COM1 -> /dev/pts/9: the link leads to nothing that
// exists"). Windows (PortMap_windows.cpp): "\\.\COMn: " and the system's message.
std::string openFailureText(int port, const std::optional<std::string>& device);

}  // namespace panelcore
