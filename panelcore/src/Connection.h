// SPDX-FileCopyrightText: 2026 KT5200 tool suite authors
// SPDX-License-Identifier: GPL-3.0-or-later
//
// What one open connection slot holds: a serial line to a card, or a UDP
// target for clock datagrams. Each operation returns true on success.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "panelcore/src/SerialPort.h"
#include "panelcore/src/UdpSender.h"
#include "panelcore/wire/Wire.h"

namespace panelcore {

class Connection {
 public:
  virtual ~Connection() = default;
  virtual bool setClock() = 0;
  // The rest are serial-only; a UDP connection refuses them.
  virtual bool setCardAddress(int address) { return false; }
  virtual bool getClock(uint8_t* record) { return false; }
  virtual bool getSysConfig(uint8_t* block) { return false; }
  virtual bool sendSysConfig(const uint8_t* block) { return false; }
  virtual bool sendPicture(int number, const uint8_t* data, std::size_t length) { return false; }
};

struct SerialSettings {
  int baud = 38400;
  int timeoutSeconds = 1;  // 0: nothing is waited for
  int retries = 1;         // sends after the first, when no answer came
  int address = 0;         // 0..254 one card, 255 every card (none answers)
};

class SerialConnection final : public Connection {
 public:
  // Range check of the arguments of PX_ComInitial (libaccess/ControllerFacts.h).
  static bool validSettings(const SerialSettings& settings);
  // Opens and configures the line; no card needs to be there.
  static std::unique_ptr<SerialConnection> open(const std::string& device, const SerialSettings& settings);

  bool setClock() override;
  bool setCardAddress(int address) override;
  bool getClock(uint8_t* record) override;
  bool getSysConfig(uint8_t* block) override;
  bool sendSysConfig(const uint8_t* block) override;
  bool sendPicture(int number, const uint8_t* data, std::size_t length) override;

  // How long each send waits for its answer: the timeout plus the time the
  // request and its answer take on the line at the slot's rate.
  std::chrono::steady_clock::duration answerWait(std::size_t requestBytes, std::size_t answerBytes) const;

 private:
  explicit SerialConnection(const SerialSettings& settings) : settings_(settings) {}

  enum class Outcome { Answered, Sent, Refused, NoAnswer, LineFailed };
  // Sends a request (its payload made afresh for every send, so a clock set
  // carries the time of that send) and waits for the matching answer, sending
  // again up to `retries` times. For address 255 or timeout 0 the request is
  // sent once and nothing is awaited (Outcome::Sent).
  template <typename MakePayload>
  Outcome transact(uint8_t command, MakePayload makePayload, std::size_t answerPayload, wire::Frame* answer);

  SerialSettings settings_;
  SerialPort port_;
  wire::FrameDecoder decoder_;
  uint8_t sequence_ = 0;
};

class UdpConnection final : public Connection {
 public:
  // Fails for text that is not a dotted IPv4 address or a port outside 1..65535.
  static std::unique_ptr<UdpConnection> open(const char* address, int port);
  // One clock datagram with the host's local time at the moment of sending.
  bool setClock() override;

 private:
  UdpSender sender_;
};

}  // namespace panelcore
