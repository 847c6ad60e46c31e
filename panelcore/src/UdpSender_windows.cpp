// SPDX-FileCopyrightText: 2026 KT5200 tool suite authors
// SPDX-License-Identifier: GPL-3.0-or-later
//
// The sender's socket on Windows: Winsock.
#include "panelcore/src/UdpSender.h"

#include "panelcore/src/Winsock.h"

namespace panelcore {

bool UdpSender::open(uint32_t addressNetworkOrder, int port) {
  close();
  if (port < 1 || port > 65535 || !winsockReady()) return false;
  const SOCKET s = ::socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
  if (s == INVALID_SOCKET) return false;
  const BOOL on = TRUE;
  if (::setsockopt(s, SOL_SOCKET, SO_BROADCAST, reinterpret_cast<const char*>(&on), sizeof on) != 0) {
    ::closesocket(s);
    return false;
  }
  fd_ = s;
  address_ = addressNetworkOrder;
  port_ = static_cast<uint16_t>(port);
  return true;
}

void UdpSender::close() {
  if (fd_ != INVALID_SOCKET) {
    ::closesocket(fd_);
    fd_ = INVALID_SOCKET;
  }
}

bool UdpSender::send(const uint8_t* data, std::size_t length) {
  if (fd_ == INVALID_SOCKET) return false;
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_addr.s_addr = address_;
  to.sin_port = htons(port_);
  const int n = ::sendto(fd_, reinterpret_cast<const char*>(data), static_cast<int>(length), 0,
                         reinterpret_cast<const sockaddr*>(&to), sizeof to);
  return n == static_cast<int>(length);
}

}  // namespace panelcore
