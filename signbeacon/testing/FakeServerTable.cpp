// SPDX-FileCopyrightText: 2026 KT5200 tool suite authors
// SPDX-License-Identifier: GPL-3.0-or-later

#include "signbeacon/testing/FakeServerTable.h"

#include <algorithm>
#include <cstring>

namespace signbeacon::testing {

namespace field = libaccess::tablerecord;  // the record's fields

int32_t FakeServerTable::initial(int32_t udpPort, int32_t lifeMinutes) {
  calls.push_back({"initial", udpPort, lifeMinutes});
  // As the library: a running table stops first, also when the new start fails,
  // and no port outside 1..65535 can be opened.
  running_ = false;
  cursor_ = records.size();
  int32_t result = 1;
  if (!initialResults.empty()) {
    result = initialResults.front();
    initialResults.pop_front();
  }
  if (udpPort < 1 || udpPort > 65535 || lifeMinutes < 0 || lifeMinutes > 65535) result = 0;
  running_ = result != 0;
  return result;
}

int32_t FakeServerTable::deliver(uint8_t* record, int32_t reserved, const char* op) {
  if (onFind) onFind();
  if (logFinds) calls.push_back({op, reserved, 0, record});
  // A table that is not running holds no records.
  if (!running_ || cursor_ >= records.size()) return 0;
  std::memcpy(record, records[cursor_++].data(), libaccess::kServerTableRecordSize);
  return 1;
}

int32_t FakeServerTable::findFirst(uint8_t* record, int32_t reserved) {
  cursor_ = 0;  // a new walk over the records as they are now
  return deliver(record, reserved, "findFirst");
}

int32_t FakeServerTable::findNext(uint8_t* record, int32_t reserved) { return deliver(record, reserved, "findNext"); }

int32_t FakeServerTable::close() {
  calls.push_back({"close", 0, 0});
  running_ = false;
  cursor_ = records.size();  // a walk in progress ends with the table
  return 1;
}

std::vector<std::string> FakeServerTable::startsAndCloses() const {
  std::vector<std::string> ops;
  for (const Call& c : calls)
    if (c.op == "initial" || c.op == "close") ops.push_back(c.op);
  return ops;
}

int FakeServerTable::count(const std::string& op) const {
  return static_cast<int>(std::count_if(calls.begin(), calls.end(), [&op](const Call& c) { return c.op == op; }));
}

PresenceRecord makeRecord(const std::vector<uint8_t>& mac, const std::vector<uint8_t>& lan, const std::string& name,
                          uint8_t type, const std::vector<uint8_t>& wan, uint16_t wanPort, uint8_t hour,
                          uint8_t minute) {
  PresenceRecord r{};
  std::copy_n(mac.begin(), std::min<std::size_t>(field::kMacSize, mac.size()), r.begin() + field::kMac);
  std::copy_n(lan.begin(), std::min<std::size_t>(field::kIpSize, lan.size()), r.begin() + field::kLanIp);
  std::copy_n(name.begin(), std::min<std::size_t>(field::kNameSize, name.size()), r.begin() + field::kName);
  r[field::kTypeCode] = type;
  std::copy_n(wan.begin(), std::min<std::size_t>(field::kIpSize, wan.size()), r.begin() + field::kWanIp);
  field::setWanPort(r.data(), wanPort);
  r[field::kHour] = hour;
  r[field::kMinute] = minute;
  return r;
}

}  // namespace signbeacon::testing
