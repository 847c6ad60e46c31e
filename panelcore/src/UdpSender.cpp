// SPDX-FileCopyrightText: 2026 KT5200 tool suite authors
// SPDX-License-Identifier: GPL-3.0-or-later

#include "panelcore/src/UdpSender.h"

#ifdef _WIN32
#include "panelcore/src/Winsock.h"
#else
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#endif

#include <cstring>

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

#ifdef _WIN32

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

#else

bool UdpSender::open(uint32_t addressNetworkOrder, int port) {
  close();
  if (port < 1 || port > 65535) return false;
  const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  const int on = 1;
  if (::setsockopt(fd, SOL_SOCKET, SO_BROADCAST, &on, sizeof on) != 0) {
    ::close(fd);
    return false;
  }
  fd_ = fd;
  address_ = addressNetworkOrder;
  port_ = static_cast<uint16_t>(port);
  return true;
}

void UdpSender::close() {
  if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
  }
}

bool UdpSender::send(const uint8_t* data, std::size_t length) {
  if (fd_ < 0) return false;
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_addr.s_addr = address_;
  to.sin_port = htons(port_);
  ssize_t n;
  do {
    n = ::sendto(fd_, data, length, 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
  } while (n < 0 && errno == EINTR);
  return n == static_cast<ssize_t>(length);
}

#endif

}  // namespace panelcore
