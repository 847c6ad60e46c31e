// SPDX-FileCopyrightText: 2026 KT5200 tool suite authors
// SPDX-License-Identifier: GPL-3.0-or-later
//
// What the receiver does alike on every system; its socket and its wait are
// UdpReceiver_posix.cpp's or UdpReceiver_windows.cpp's.
#include "panelcore/src/UdpReceiver.h"

#ifdef _WIN32
#include "panelcore/src/Winsock.h"
#else
#include <arpa/inet.h>
#include <netinet/in.h>
#endif

#include <cstring>

namespace panelcore {

UdpReceiver::~UdpReceiver() { close(); }

void UdpReceiver::takeSource(const sockaddr_in& from, Datagram& d) {
  std::memcpy(d.sourceIp, &from.sin_addr.s_addr, 4);  // network order: first octet first
  d.sourcePort = ntohs(from.sin_port);
}

}  // namespace panelcore
