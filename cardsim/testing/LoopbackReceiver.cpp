// SPDX-FileCopyrightText: 2026 KT5200 tool suite authors
// SPDX-License-Identifier: GPL-3.0-or-later

#include "cardsim/testing/LoopbackReceiver.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

namespace cardsim::testing {

LoopbackReceiver::LoopbackReceiver(int receiveBufferBytes) {
  fd_ = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd_ < 0) throw std::runtime_error("cannot make a receiver socket");
  setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &receiveBufferBytes, sizeof receiveBufferBytes);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof a;
  if (bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
      getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &length) != 0) {
    close(fd_);
    throw std::runtime_error("cannot bind a receiver");
  }
  port_ = ntohs(a.sin_port);
}

LoopbackReceiver::~LoopbackReceiver() { close(fd_); }

std::string LoopbackReceiver::target() const { return "127.0.0.1:" + std::to_string(port_); }

std::optional<LoopbackReceiver::Datagram> LoopbackReceiver::receive(std::chrono::milliseconds timeout) {
  pollfd p{fd_, POLLIN, 0};
  if (poll(&p, 1, static_cast<int>(timeout.count())) <= 0) return std::nullopt;
  uint8_t buffer[2048];
  sockaddr_in from{};
  socklen_t length = sizeof from;
  const ssize_t n = recvfrom(fd_, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &length);
  if (n < 0) return std::nullopt;
  return Datagram{std::vector<uint8_t>(buffer, buffer + n), ntohs(from.sin_port)};
}

std::size_t LoopbackReceiver::drain(std::chrono::milliseconds timeout) {
  pollfd p{fd_, POLLIN, 0};
  if (poll(&p, 1, static_cast<int>(timeout.count())) <= 0) return 0;
  std::size_t taken = 0;
  char buffer[64];
  while (recv(fd_, buffer, sizeof buffer, MSG_DONTWAIT) > 0) ++taken;
  return taken;
}

}  // namespace cardsim::testing
