// SPDX-FileCopyrightText: 2026 KT5200 tool suite authors
// SPDX-License-Identifier: GPL-3.0-or-later
//
// A UDP socket that sends to one IPv4 address and port, broadcast allowed.
#pragma once

#include <cstddef>
#include <cstdint>

namespace panelcore {

class UdpSender {
 public:
  UdpSender() = default;
  UdpSender(const UdpSender&) = delete;
  UdpSender& operator=(const UdpSender&) = delete;
  ~UdpSender();

  // Parses strict dotted-decimal text ("192.168.1.255"); false on anything else.
  static bool parseAddress(const char* text, uint32_t* addressNetworkOrder);

  // port must be 1..65535.
  bool open(uint32_t addressNetworkOrder, int port);
  void close();
  // True when the whole datagram went out.
  bool send(const uint8_t* data, std::size_t length);

 private:
#ifdef _WIN32
  std::uintptr_t fd_ = ~std::uintptr_t{0};  // a SOCKET; INVALID_SOCKET when closed
#else
  int fd_ = -1;
#endif
  uint32_t address_ = 0;
  uint16_t port_ = 0;
};

}  // namespace panelcore
