// SPDX-FileCopyrightText: 2026 KT5200 tool suite authors
// SPDX-License-Identifier: GPL-3.0-or-later
//
// The sender's socket on POSIX: BSD sockets.
#include "panelcore/src/UdpSender.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace panelcore {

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

}  // namespace panelcore
