// SPDX-FileCopyrightText: 2026 KT5200 tool suite authors
// SPDX-License-Identifier: GPL-3.0-or-later
//
// A server table in test code: delivers the records it is given, in order,
// and records the starts and closes made on it. Like the library's table, it
// delivers records only while a start succeeded and no close came after it,
// and a start on a port outside 1..65535 fails.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "signbeacon/core/PresenceRecord.h"
#include "signbeacon/core/ServerTableAccess.h"

namespace signbeacon::testing {

class FakeServerTable final : public ServerTableAccess {
 public:
  struct Call {
    std::string op;  // "initial", "close", "findFirst", "findNext"
    int32_t a = 0;
    int32_t b = 0;
    const uint8_t* buffer = nullptr;  // the finds' record buffer
  };

  std::vector<PresenceRecord> records;  // delivered by every walk
  std::deque<int32_t> initialResults;   // results of the next starts; 1 when empty
  bool logFinds = true;                 // log findFirst/findNext too
  std::vector<Call> calls;
  std::function<void()> onFind;  // runs at every find, before it delivers

  int32_t initial(int32_t udpPort, int32_t lifeMinutes) override;
  int32_t findFirst(uint8_t* record, int32_t reserved) override;
  int32_t findNext(uint8_t* record, int32_t reserved) override;
  int32_t close() override;

  // The ops in order ("initial", "close", ...), without the finds.
  std::vector<std::string> startsAndCloses() const;
  int count(const std::string& op) const;

 private:
  int32_t deliver(uint8_t* record, int32_t reserved, const char* op);
  std::size_t cursor_ = 0;
  bool running_ = false;
};

// A record with the given fields (name up to 16 bytes, not NUL-terminated when 16).
PresenceRecord makeRecord(const std::vector<uint8_t>& mac, const std::vector<uint8_t>& lan, const std::string& name,
                          uint8_t type, const std::vector<uint8_t>& wan, uint16_t wanPort, uint8_t hour,
                          uint8_t minute);

}  // namespace signbeacon::testing
