// SPDX-FileCopyrightText: 2026 KT5200 tool suite authors
// SPDX-License-Identifier: GPL-3.0-or-later

#include "BroadcastAddress.h"

#ifdef _WIN32
#ifndef _WINSOCK_DEPRECATED_NO_WARNINGS
#define _WINSOCK_DEPRECATED_NO_WARNINGS  // inet_addr is the conversion the walk is defined by
#endif
#include <winsock2.h>
#else
#include <arpa/inet.h>
#endif

namespace timecast {

uint32_t ipv4FromText(const std::string& text) { return static_cast<uint32_t>(::inet_addr(text.c_str())); }

std::string ipv4Text(uint32_t networkOrder) {
  // Network byte order: the first octet is the first byte in memory.
  const auto* bytes = reinterpret_cast<const unsigned char*>(&networkOrder);
  return std::to_string(bytes[0]) + "." + std::to_string(bytes[1]) + "." + std::to_string(bytes[2]) + "." +
         std::to_string(bytes[3]);
}

uint32_t FindBroadcastAddress(const platform::AdapterListResult& list) {
  if (!list.ok) return kNoBroadcast;
  for (const platform::Adapter& adapter : list.adapters) {
    if (adapter.type != platform::kAdapterTypeEthernet || adapter.addresses.empty()) continue;
    const platform::AdapterAddress& first = adapter.addresses.front();
    const uint32_t address = ipv4FromText(first.address);
    const uint32_t mask = ipv4FromText(first.mask);
    if (address == 0 || address == kNoBroadcast || mask == 0 || mask == kNoBroadcast) continue;
    return address | ~mask;
  }
  return kNoBroadcast;
}

}  // namespace timecast
