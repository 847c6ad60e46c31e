// SPDX-FileCopyrightText: 2026 KT5200 tool suite authors
// SPDX-License-Identifier: GPL-3.0-or-later
//
// Timecast's sync dispatch, free of widgets: the serial path and the network
// path of one sync, each on connection slot 11 (open, PX_SetClock, close). The
// window runs both at every expiry of its schedule; the kt5200 command runs the
// one it is asked for. Both pass exactly these arguments.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "libaccess/ControllerFacts.h"
#include "libaccess/EntryTable.h"
#include "platform/core/AdapterList.h"

namespace timecast {

// The window's lists offer the ports and baud rates of libaccess/ControllerFacts.h.

// The serial path's constant arguments of PX_ComInitial: no answer awaited
// (timeout 0), one retry, every card (address 255).
constexpr int32_t kSerialTimeout = 0;
constexpr int32_t kSerialRetries = 1;
constexpr int32_t kSerialCardAddress = libaccess::kEveryCardAddress;

// Where the network path gets the adapter list from; production passes
// platform::adapterList. It is read afresh at every network sync.
using AdapterSource = std::function<platform::AdapterListResult()>;

enum class PathResult {
  NotOpened,    // the open failed: nothing sent, nothing to close
  NoAdapter,    // network path: no usable Ethernet adapter, nothing sent
  BadPortText,  // network path: the UDP port text is not an integer, nothing sent
  Sent,         // opened, PX_SetClock returned non-zero, closed
  SendFailed,   // opened, PX_SetClock returned zero, closed
};

struct PathOutcome {
  PathResult result = PathResult::NotOpened;
  std::string address;  // network path: the broadcast address sent to, dotted
  int32_t udpPort = 0;  // network path: the port sent to
};

// Serial path: PX_ComInitial(11, port, baud, 0, 1, 255); when it opened,
// PX_SetClock(11) and PX_Close(11).
PathOutcome syncSerialPath(const libaccess::EntryTable& px, int32_t port, int32_t baudRate);

// Network path: the broadcast address of the first usable Ethernet adapter;
// only when there is one, the UDP port (`udpPort` answers nothing for a text
// that does not convert); then PX_NetInitial(11, "", address, 0, 1, port) and,
// when it opened, PX_SetClock(11) and PX_Close(11).
PathOutcome syncNetworkPath(const libaccess::EntryTable& px, const AdapterSource& adapters,
                            const std::function<std::optional<int32_t>()>& udpPort);

}  // namespace timecast
