// SPDX-FileCopyrightText: 2026 KT5200 tool suite authors
// SPDX-License-Identifier: GPL-3.0-or-later
//
// What the monitor needs of the controller library: its server table of
// controllers that report over UDP. Production passes PxDllServerTable (the
// library linked at load time); tests pass a fake.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "signbeacon/core/PresenceRecord.h"

namespace signbeacon {

// The monitor walks the table every 2000 ms.
constexpr int kRefreshIntervalMs = 2000;
// What the Parameters dialog offers: UDP ports 1024..65535, life cycles of 1..35 minutes.
constexpr int kMinUdpPort = 1024;
constexpr int kMaxUdpPort = 65535;
constexpr int kMinLifeMinutes = 1;
constexpr int kMaxLifeMinutes = 35;

class ServerTableAccess {
 public:
  virtual ~ServerTableAccess() = default;
  // Starts the table on a UDP port with a life cycle in minutes; non-zero: started.
  virtual int32_t initial(int32_t udpPort, int32_t lifeMinutes) = 0;
  // Writes the first (next) record into the 35-byte buffer; non-zero: written, zero: no (further) record.
  virtual int32_t findFirst(uint8_t* record, int32_t reserved) = 0;
  virtual int32_t findNext(uint8_t* record, int32_t reserved) = 0;
  // Stops the table; the result means nothing.
  virtual int32_t close() = 0;
};

// Copies the 35-byte record that the library has just written into `buffer`.
//
// The library writes a record with one memcpy, which the compiler turns into
// three stores: bytes 0..15, 16..31 and, overlapping, 31..34. A load that
// reads across two of those stores (a plain memcpy's load of bytes 16..31 does)
// cannot be served from the processor's store buffer: it waits until the
// stores have reached the cache, which took twice as long as the whole walk of
// a record on the development machine. The record is therefore read in four
// loads that each lie inside one of those stores: 0..15, 16..23, 23..30 and
// 31..34. Whatever stores the library makes, every byte is copied.
inline void copyFreshRecord(uint8_t* row, const uint8_t* buffer) {
  std::memcpy(row, buffer, 16);
  std::memcpy(row + 16, buffer + 16, 8);
  std::memcpy(row + 23, buffer + 23, 8);
  std::memcpy(row + 31, buffer + 31, 4);
  static_assert(libaccess::kServerTableRecordSize == 35, "the four loads above cover 35 bytes");
}

// One walk of the table from its first record to its last, all into the same
// 35-byte buffer (not cleared between records): appends one row per record, in
// delivery order. `Rows` is a std::vector of PresenceRecord (PresenceRows
// leaves a new row's bytes uncleared, as the copy writes all of them).
template <class Rows>
void walkServerTable(ServerTableAccess& table, uint8_t* buffer, Rows& rows) {
  if (table.findFirst(buffer, 0) == 0) return;
  do copyFreshRecord(rows.emplace_back().data(), buffer);
  while (table.findNext(buffer, 0) != 0);
}

}  // namespace signbeacon
