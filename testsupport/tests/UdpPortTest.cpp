// SPDX-FileCopyrightText: 2026 KT5200 tool suite authors
// SPDX-License-Identifier: GPL-3.0-or-later
//
// The port handed out is free: a socket binds to it on 127.0.0.1 right after.
#include <gtest/gtest.h>

#ifdef _WIN32
#include <winsock2.h>
#else
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

#include "testsupport/UdpPort.h"

namespace {

// Whether a UDP socket binds to 127.0.0.1:port.
bool bindsOnLoopback(int port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<unsigned short>(port));
#ifdef _WIN32
  WSADATA data;
  if (WSAStartup(MAKEWORD(2, 2), &data) != 0) return false;
  const SOCKET fd = ::socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
  const bool bound =
      fd != INVALID_SOCKET && ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  if (fd != INVALID_SOCKET) closesocket(fd);
  WSACleanup();
#else
  const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
  const bool bound = fd >= 0 && ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  if (fd >= 0) ::close(fd);
#endif
  return bound;
}

TEST(FreeUdpPort, CanBeBound) {
  const int port = testsupport::freeUdpPort();
  ASSERT_GT(port, 0);
  ASSERT_LE(port, 65535);
  EXPECT_TRUE(bindsOnLoopback(port)) << port;
}

}  // namespace
