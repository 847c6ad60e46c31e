// SPDX-FileCopyrightText: 2026 KT5200 tool suite authors
// SPDX-License-Identifier: GPL-3.0-or-later
//
// A simulated serial line reached over Telnet with the COM port option (RFC 2217) on loopback TCP.
// The listener takes connections from this machine only and one at a time, as a COM port has one
// user; the line's map entry (portsDir/rfc2217-COMn, "rfc2217://127.0.0.1:PORT#SIGNATURE") tells the
// library where it is and which run of the simulator it belongs to.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cardsim/core/ComPortSession.h"
#include "cardsim/core/LineEnd.h"

namespace cardsim {

// Whether `path` holds a map entry of a simulator's line (the text it would write).
bool isComPortMapEntry(const std::string& path);

class ComPortLine final : public LineEnd {
 public:
  // Listens on `host` (a loopback address) at `port` (0: any free port) and writes the map entry.
  static std::unique_ptr<ComPortLine> open(const std::string& portsDir, const std::string& portName,
                                           const std::string& host, uint16_t port, std::string& error);
  ~ComPortLine() override;

  std::string describe() const override;
  void addWaits(std::vector<sys::Wait>& waits) const override;
  Events service() override;
  uint32_t baud() const override;
  long write(const uint8_t* data, std::size_t length, std::string& reason) override;
  void removeEntry() override;

  uint16_t listeningPort() const { return listeningPort_; }

 private:
  ComPortLine() = default;
  void accept(Events& events);
  void read(Events& events);
  void flush();
  void dropClient(Events& events, const std::string& why);

  std::string portName_;
  std::string mapPath_;
  std::string entryText_;
  std::string signature_;
  std::string host_;
  uint16_t listeningPort_ = 0;
  sys::Handle listener_ = sys::kNoHandle;
  sys::Handle client_ = sys::kNoHandle;
  std::string peer_;
  std::unique_ptr<ComPortSession> session_;
  std::vector<uint8_t> out_;
};

}  // namespace cardsim
