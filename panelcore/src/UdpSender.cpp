// SPDX-FileCopyrightText: 2026 KT5200 tool suite authors
// SPDX-License-Identifier: GPL-3.0-or-later
//
// What the sender does alike on every system; its socket is UdpSender_posix.cpp's
// or UdpSender_windows.cpp's.
#include "panelcore/src/UdpSender.h"

#ifdef _WIN32
#include "panelcore/src/Winsock.h"
#else
#include <arpa/inet.h>
#endif

namespace panelcore {

UdpSender::~UdpSender() { close(); }

bool UdpSender::parseAddress(const char* text, uint32_t* addressNetworkOrder) {
  if (text == nullptr) return false;
  // inet_pton takes exactly four decimal parts of 0..255, nothing around them.
  in_addr addr{};
  if (::inet_pton(AF_INET, text, &addr) != 1) return false;
  *addressNetworkOrder = addr.s_addr;
  return true;
}

}  // namespace panelcore
