// SPDX-FileCopyrightText: 2026 KT5200 tool suite authors
// SPDX-License-Identifier: GPL-3.0-or-later
//
// The server's side of one connection to a simulated serial line over Telnet with the COM port
// option (RFC 2217): what the client sends is split into the line's data and the settings it asks
// for, and the session answers every setting with the value now in force, as an access server does.
// Pure logic; the line's socket feeds it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "panelcore/wire/ComPortOption.h"

namespace cardsim {

struct LineSettings {
  uint32_t baud = 0;  // 0 until the client sets one: no card answers a line at no rate
  uint8_t dataBits = 8;
  uint8_t parity = panelcore::wire::telnet::kParityNone;
  uint8_t stopBits = panelcore::wire::telnet::kStopOne;
  // The rate a card hears: the line's rate when it carries 8 data bits, no parity and one stop
  // bit, as every card does; 0 (nothing understood) otherwise.
  uint32_t effectiveBaud() const;
  std::string text() const;  // "19200 8N1"
};

// Rates a simulated line takes; a SET-BAUDRATE to any other keeps the rate it had.
bool isLineRate(uint32_t baud);

class ComPortSession {
 public:
  explicit ComPortSession(std::string signature);

  // The line's bytes from the client, each run at the settings in force when it came.
  struct Piece {
    std::vector<uint8_t> data;
    LineSettings settings;
  };
  struct Fed {
    std::vector<Piece> pieces;
    std::vector<uint8_t> reply;  // Telnet answers to send back
    bool settingsChanged = false;
    bool purgeReceive = false;   // the client asked to drop what the line holds
    bool purgeTransmit = false;  // ... and what is still to be sent to it
  };
  Fed feed(const uint8_t* data, std::size_t length);

  const LineSettings& settings() const { return settings_; }
  // True once the client has offered the COM port option and it was taken.
  bool comPortAgreed() const { return negotiation_.theyDo(panelcore::wire::telnet::kComPortOption); }

 private:
  void subnegotiate(const panelcore::wire::telnet::Command& command, Fed& fed);

  std::string signature_;
  panelcore::wire::telnet::Reader reader_;
  // This side does binary and suppresses go-ahead; the client may do those and the COM port option.
  panelcore::wire::telnet::Negotiation negotiation_;
  LineSettings settings_;
  uint8_t control_ = panelcore::wire::telnet::kControlNoFlow;
  bool dtr_ = true, rts_ = true;
  uint8_t lineMask_ = 0, modemMask_ = 0;
};

}  // namespace cardsim
