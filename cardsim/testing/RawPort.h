// SPDX-FileCopyrightText: 2026 KT5200 tool suite authors
// SPDX-License-Identifier: GPL-3.0-or-later
//
// A minimal serial client for tests and benchmarks of the simulator: opens a COMn link, sets raw mode and a speed,
// sends frames and reads answers, with the wire codec and nothing of the controller library.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "panelcore/wire/Wire.h"

namespace cardsim::testing {

class RawPort {
 public:
  RawPort(const std::string& path, uint32_t baud);  // throws std::runtime_error when it cannot open
  ~RawPort();
  RawPort(const RawPort&) = delete;
  RawPort& operator=(const RawPort&) = delete;

  void setBaud(uint32_t baud);
  void send(const panelcore::wire::Frame& frame);
  void sendBytes(const std::vector<uint8_t>& bytes);
  // The next valid frame within `timeout`, or nothing.
  std::optional<panelcore::wire::Frame> receive(std::chrono::milliseconds timeout);
  // Everything that arrives within `window` (for checking that nothing, or something damaged, comes).
  std::vector<uint8_t> collect(std::chrono::milliseconds window);

  // A request frame, numbered by this port.
  panelcore::wire::Frame request(uint8_t address, uint8_t command, std::vector<uint8_t> payload = {});

 private:
  int fd_ = -1;
  uint8_t sequence_ = 0;
  panelcore::wire::FrameDecoder decoder_;
};

}  // namespace cardsim::testing
