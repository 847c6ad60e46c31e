// What the monitor needs of the controller library: its server table of
// controllers that report over UDP. Production passes PxDllServerTable (the
// library linked at load time); tests pass a fake.
#pragma once

#include <cstdint>
#include <vector>

#include "signbeacon/PresenceRecord.h"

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

// One walk of the table from its first record to its last, all into the same
// 35-byte buffer (not cleared between records): appends one row per record, in
// delivery order.
void walkServerTable(ServerTableAccess& table, uint8_t* buffer, std::vector<PresenceRecord>& rows);

}  // namespace signbeacon
