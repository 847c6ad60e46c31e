// SPDX-FileCopyrightText: 2026 KT5200 tool suite authors
// SPDX-License-Identifier: GPL-3.0-or-later
//
// The broadcast-address walk over arbitrary adapter lists: any types, any
// number of addresses (none included), address texts that are not addresses.
// The result is none or the broadcast of the first Ethernet adapter whose first
// address and mask both convert to usable values.
#include <cstdlib>
#include <string>

#include "timecast/core/BroadcastAddress.h"

namespace {

struct Reader {
  const uint8_t* data;
  size_t size;
  size_t pos = 0;
  bool more() const { return pos < size; }
  uint8_t byte() { return pos < size ? data[pos++] : 0; }
  std::string text() {
    // Either four octets in dotted form or raw bytes, chosen by the input.
    const uint8_t kind = byte();
    if (kind & 1) {
      std::string s;
      for (int i = 0; i < 4; ++i) s += (i ? "." : "") + std::to_string(byte());
      return s;
    }
    std::string s;
    for (uint8_t n = static_cast<uint8_t>(kind >> 3); n > 0 && more(); --n) s.push_back(static_cast<char>(byte()));
    return s;
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Reader in{data, size};
  platform::AdapterListResult list;
  list.ok = (in.byte() & 0x0F) != 0;
  while (in.more() && list.adapters.size() < 64) {
    platform::Adapter adapter;
    const uint8_t type = in.byte();
    adapter.type = (type & 0x80) ? platform::kAdapterTypeEthernet : type;
    for (uint8_t n = in.byte() % 4; n > 0; --n) adapter.addresses.push_back({in.text(), in.text()});
    list.adapters.push_back(adapter);
  }
  const uint32_t result = timecast::FindBroadcastAddress(list);

  uint32_t expected = timecast::kNoBroadcast;
  if (list.ok) {
    for (const platform::Adapter& a : list.adapters) {
      if (a.type != platform::kAdapterTypeEthernet || a.addresses.empty()) continue;
      const uint32_t address = timecast::ipv4FromText(a.addresses.front().address);
      const uint32_t mask = timecast::ipv4FromText(a.addresses.front().mask);
      if (address == 0 || address == 0xFFFFFFFFu || mask == 0 || mask == 0xFFFFFFFFu) continue;
      expected = address | ~mask;
      break;
    }
  }
  if (result != expected) std::abort();
  if (result != timecast::kNoBroadcast && timecast::ipv4FromText(timecast::ipv4Text(result)) != result) std::abort();
  return 0;
}
