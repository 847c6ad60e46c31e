// SPDX-FileCopyrightText: 2026 KT5200 tool suite authors
// SPDX-License-Identifier: GPL-3.0-or-later
#include "cardsim/core/ComPortSession.h"

#include <array>

namespace cardsim {

namespace telnet = panelcore::wire::telnet;

namespace {

constexpr std::array<uint32_t, 11> kLineRates = {1200,  2400,   4800,   9600,   19200, 38400,
                                                 57600, 115200, 230400, 460800, 921600};

}  // namespace

bool isLineRate(uint32_t baud) {
  for (const uint32_t rate : kLineRates) {
    if (rate == baud) return true;
  }
  return false;
}

uint32_t LineSettings::effectiveBaud() const {
  return dataBits == 8 && parity == telnet::kParityNone && stopBits == telnet::kStopOne ? baud : 0;
}

std::string LineSettings::text() const {
  static const char kParity[] = "?NOEMS";
  const char parityLetter = parity < sizeof kParity - 1 ? kParity[parity] : '?';
  const std::string stop = stopBits == 1 ? "1" : stopBits == 2 ? "2" : stopBits == 3 ? "1.5" : "?";
  return std::to_string(baud) + " " + std::to_string(dataBits) + parityLetter + stop;
}

ComPortSession::ComPortSession(std::string signature)
    : signature_(std::move(signature)),
      negotiation_({telnet::kBinary, telnet::kSuppressGoAhead},
                   {telnet::kBinary, telnet::kSuppressGoAhead, telnet::kComPortOption}) {}

ComPortSession::Fed ComPortSession::feed(const uint8_t* data, std::size_t length) {
  Fed fed;
  std::size_t done = 0;
  while (done < length) {
    std::vector<uint8_t> bytes;
    std::vector<telnet::Command> commands;
    done += reader_.feed(data + done, length - done, bytes, commands);
    if (!bytes.empty()) fed.pieces.push_back({std::move(bytes), settings_});
    for (const telnet::Command& c : commands) {
      if (c.verb == telnet::kSb) {
        subnegotiate(c, fed);
      } else {
        negotiation_.handle(c, fed.reply);
      }
    }
  }
  return fed;
}

void ComPortSession::subnegotiate(const telnet::Command& c, Fed& fed) {
  if (c.option != telnet::kComPortOption || !comPortAgreed() || c.value.empty()) return;
  const uint8_t command = c.value[0];
  const std::vector<uint8_t> value(c.value.begin() + 1, c.value.end());
  const uint8_t one = value.size() == 1 ? value[0] : 0;
  auto answer = [&](const std::vector<uint8_t>& v) {
    telnet::appendComCommand(static_cast<uint8_t>(command + telnet::kServerOffset), v, fed.reply);
  };
  const LineSettings before = settings_;
  switch (command) {
    case telnet::kSignature:
      // An empty value asks for ours; a text is the client's own, which needs no answer.
      if (value.empty()) answer(std::vector<uint8_t>(signature_.begin(), signature_.end()));
      return;
    case telnet::kSetBaudRate:
      if (const auto baud = telnet::baudOf(value); baud && isLineRate(*baud)) settings_.baud = *baud;
      answer(telnet::baudValue(settings_.baud));
      break;
    case telnet::kSetDataSize:
      if (one >= 5 && one <= 8) settings_.dataBits = one;
      answer({settings_.dataBits});
      break;
    case telnet::kSetParity:
      if (one >= 1 && one <= 5) settings_.parity = one;
      answer({settings_.parity});
      break;
    case telnet::kSetStopSize:
      if (one >= 1 && one <= 3) settings_.stopBits = one;
      answer({settings_.stopBits});
      break;
    case telnet::kSetControl:
      // Flow control (1..3, 14..19), DTR (8, 9) and RTS (11, 12) are taken as asked; the queries
      // (0, 4, 7, 10, 13) are answered with the state in force. No card looks at them.
      if (one == 0 || one == 13) {
        answer({control_});
      } else if (one == 7) {
        answer({static_cast<uint8_t>(dtr_ ? 8 : 9)});
      } else if (one == 10) {
        answer({static_cast<uint8_t>(rts_ ? 11 : 12)});
      } else if (one == 4) {
        answer({6});  // BREAK off
      } else {
        if (one == 8 || one == 9) dtr_ = one == 8;
        if (one == 11 || one == 12) rts_ = one == 11;
        if ((one >= 1 && one <= 3) || (one >= 14 && one <= 19)) control_ = one;
        answer({one});
      }
      return;
    case telnet::kSetLineStateMask:
      lineMask_ = one;
      answer({lineMask_});
      return;
    case telnet::kSetModemStateMask:
      modemMask_ = one;
      answer({modemMask_});
      return;
    case telnet::kPurgeData:
      fed.purgeReceive = one == telnet::kPurgeReceive || one == telnet::kPurgeBoth;
      fed.purgeTransmit = one == telnet::kPurgeTransmit || one == telnet::kPurgeBoth;
      answer({one});
      return;
    default:
      return;  // flow control suspend/resume and the server's own notifications need no answer
  }
  fed.settingsChanged |= before.baud != settings_.baud || before.dataBits != settings_.dataBits ||
                         before.parity != settings_.parity || before.stopBits != settings_.stopBits;
}

}  // namespace cardsim
