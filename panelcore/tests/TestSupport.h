// SPDX-FileCopyrightText: 2026 KT5200 tool suite authors
// SPDX-License-Identifier: GPL-3.0-or-later
//
// Helpers for the library's tests: private folders and environment, a free
// UDP port, and a pseudo-terminal peer that plays a card at the byte level.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "panelcore/wire/Wire.h"

namespace panelcore::testing {

// A fresh folder under $TMPDIR or /tmp, removed with its contents at the end.
class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  const std::string& path() const { return path_; }
  std::string make(const std::string& name) const;  // creates path()/name

 private:
  std::string path_;
};

// Sets (or with nullptr unsets) an environment variable for the lifetime of the object.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value);
  ~ScopedEnv();
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  std::string name_;
  std::optional<std::string> old_;
};

// Private PANELCORE_PORTS, XDG_RUNTIME_DIR and XDG_CONFIG_HOME for one test.
class Sandbox {
 public:
  Sandbox();
  const std::string& ports() const { return ports_; }
  const std::string& runtime() const { return runtime_; }

 private:
  TempFolder root_;
  std::string ports_, runtime_, config_;
  ScopedEnv portsEnv_, runtimeEnv_, configEnv_;
};

// A UDP port on 127.0.0.1 that was free a moment ago.
int freeUdpPort();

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

// Waits (polling) until pred() holds or the deadline passes; returns pred().
bool waitUntil(const std::function<bool()>& pred, std::chrono::milliseconds deadline = std::chrono::seconds(10));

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
