// SPDX-FileCopyrightText: 2026 KT5200 tool suite authors
// SPDX-License-Identifier: GPL-3.0-or-later
//
// The library's end of one simulated serial line, as the simulator drives it: a pseudo-terminal
// behind a link (POSIX), or a Telnet COM port listener on loopback (every system).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "cardsim/core/System.h"

namespace cardsim {

class LineEnd {
 public:
  virtual ~LineEnd() = default;

  // What the log line "line COMn ..." says of it: "device=... link=..." or "rfc2217=... map=...".
  virtual std::string describe() const = 0;
  // Handles to wait on.
  virtual void addWaits(std::vector<sys::Wait>& waits) const = 0;

  struct Piece {
    std::vector<uint8_t> data;
    uint32_t baud = 0;  // the rate a card hears the bytes at; 0 when none does
  };
  struct Events {
    std::vector<Piece> pieces;
    std::vector<std::string> log;  // lines for the simulator's log
    bool dropped = false;          // the library's side went away: what it sent last is cut off
    bool purgeReceive = false;
    bool purgeTransmit = false;
  };
  // Takes whatever has come, without waiting.
  virtual Events service() = 0;
  // The rate the line is set to now.
  virtual uint32_t baud() const = 0;
  // Hands bytes to the library's side: how many were taken (0: try again later), or -1 when nobody
  // reads the line, with the reason.
  virtual long write(const uint8_t* data, std::size_t length, std::string& reason) = 0;
  // Removes the link or the map entry, if it is still this line's.
  virtual void removeEntry() = 0;
};

}  // namespace cardsim
