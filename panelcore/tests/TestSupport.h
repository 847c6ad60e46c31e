// SPDX-FileCopyrightText: 2026 KT5200 tool suite authors
// SPDX-License-Identifier: GPL-3.0-or-later
//
// Helpers for the library's tests: a loopback sender of datagrams, and a
// pseudo-terminal peer that plays a card at the byte level (the folders,
// environment and free port come from testsupport/).
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "panelcore/wire/Wire.h"

namespace panelcore::testing {

// A UDP socket bound to 127.0.0.1 that sends to one port on 127.0.0.1 (loopback only).
class Sender {
 public:
  explicit Sender(int port);
  ~Sender();
  Sender(const Sender&) = delete;
  Sender& operator=(const Sender&) = delete;
  // True when the whole datagram was handed to the system.
  bool send(const std::vector<uint8_t>& datagram) const;
  // The port this socket sends from (the WAN port the table records).
  uint16_t ownPort() const { return ownPort_; }

 private:
  int fd_;
  std::vector<uint8_t> to_;  // sockaddr_in of the destination
  uint16_t ownPort_ = 0;
};

// One end of a pseudo-terminal, with a link COMn to the other end in a ports
// folder. A thread reads what the library writes, decodes the frames and hands
// each to the responder, whose returned byte strings are written back in order
// (one write each, so a test can split an answer into pieces).
class PtyPeer {
 public:
  using Responder = std::function<std::vector<std::vector<uint8_t>>(const wire::Frame&)>;

  PtyPeer(const std::string& portsFolder, int port);
  ~PtyPeer();
  PtyPeer(const PtyPeer&) = delete;
  PtyPeer& operator=(const PtyPeer&) = delete;

  void setResponder(Responder responder);
  std::vector<wire::Frame> received() const;
  std::size_t receivedBytes() const;
  // Waits until at least n frames have arrived.
  bool waitForFrames(std::size_t n, std::chrono::milliseconds deadline = std::chrono::seconds(10)) const;
  const std::string& slavePath() const { return slavePath_; }
  int slaveFd() const { return slave_; }  // for reading the line settings the library made

  // An answer frame to a request: the request's address, command | 0x80, sequence.
  static std::vector<uint8_t> answer(const wire::Frame& request, std::vector<uint8_t> payload = {});
  static std::vector<uint8_t> nak(const wire::Frame& request, uint8_t reason = wire::kNakRefused);

 private:
  void run();

  int master_ = -1;
  int slave_ = -1;
  std::string slavePath_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  Responder responder_;
  std::vector<wire::Frame> received_;
  std::size_t receivedBytes_ = 0;
};

}  // namespace panelcore::testing
