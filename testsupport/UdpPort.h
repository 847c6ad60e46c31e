// SPDX-FileCopyrightText: 2026 KT5200 tool suite authors
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace testsupport {

// A UDP port on 127.0.0.1 that was free a moment ago: a socket bound to port 0
// there, the port the system gave it read back, the socket closed. Throws
// std::runtime_error when no socket can be made or bound.
int freeUdpPort();

}  // namespace testsupport
