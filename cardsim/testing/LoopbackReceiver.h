// SPDX-FileCopyrightText: 2026 KT5200 tool suite authors
// SPDX-License-Identifier: GPL-3.0-or-later
//
// A UDP socket bound to 127.0.0.1 on a free port, for receiving what cardsim
// sends (presence announcements, floods) in tests and benchmarks.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace cardsim::testing {

class LoopbackReceiver {
 public:
  // Throws std::runtime_error when no socket can be bound.
  explicit LoopbackReceiver(int receiveBufferBytes = 4 << 20);
  ~LoopbackReceiver();
  LoopbackReceiver(const LoopbackReceiver&) = delete;
  LoopbackReceiver& operator=(const LoopbackReceiver&) = delete;

  int port() const { return port_; }
  // "127.0.0.1:PORT", as cardsim's --announce takes it.
  std::string target() const;

  struct Datagram {
    std::vector<uint8_t> bytes;
    uint16_t fromPort = 0;
  };
  // The next datagram within `timeout`.
  std::optional<Datagram> receive(std::chrono::milliseconds timeout);
  // Waits up to `timeout` for a datagram, then takes every one waiting without
  // keeping it; returns how many were taken.
  std::size_t drain(std::chrono::milliseconds timeout);

 private:
  int fd_ = -1;
  int port_ = 0;
};

}  // namespace cardsim::testing
