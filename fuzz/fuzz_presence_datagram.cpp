// SPDX-FileCopyrightText: 2026 KT5200 tool suite authors
// SPDX-License-Identifier: GPL-3.0-or-later
//
// The presence datagram decoder: anything it accepts re-encodes to the same bytes.
#include <cstdlib>
#include <cstring>

#include "panelcore/wire/Wire.h"

using namespace panelcore::wire;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto presence = decodePresence(data, size);
  if (!presence) return 0;
  if (size != kPresenceDatagramSize) std::abort();
  const std::vector<uint8_t> bytes = encodePresence(*presence);
  if (bytes.size() != size || std::memcmp(bytes.data(), data, size) != 0) std::abort();
  uint8_t record[libaccess::kServerTableRecordSize];
  const uint8_t wan[4] = {127, 0, 0, 1};
  encodeServerTableRecord(*presence, wan, 30000, record);
  if (std::memcmp(record, presence->mac, 6) != 0 || record[31] != 0x75 || record[32] != 0x30) std::abort();
  return 0;
}
