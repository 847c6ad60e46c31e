#include "signbeacon/ServerTableAccess.h"

#include <cstring>

namespace signbeacon {

void walkServerTable(ServerTableAccess& table, uint8_t* buffer, std::vector<PresenceRecord>& rows) {
  if (table.findFirst(buffer, 0) == 0) return;
  do {
    PresenceRecord& row = rows.emplace_back();
    std::memcpy(row.data(), buffer, libaccess::kServerTableRecordSize);
  } while (table.findNext(buffer, 0) != 0);
}

}  // namespace signbeacon
