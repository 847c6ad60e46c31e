// SPDX-FileCopyrightText: 2026 KT5200 tool suite authors
// SPDX-License-Identifier: GPL-3.0-or-later
//
// The IPv4 adapter list in the shape the broadcast-address walk reads: one
// record per adapter, in the system's order, with its type and its IPv4
// addresses (first one first) as dotted texts.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace platform {

// Adapter type values of the Windows adapter list.
constexpr int kAdapterTypeOther = 1;
constexpr int kAdapterTypeEthernet = 6;
constexpr int kAdapterTypeLoopback = 24;
constexpr int kAdapterTypeWireless = 71;

struct AdapterAddress {
  std::string address;  // "192.168.1.20"
  std::string mask;     // "255.255.255.0"
};

struct Adapter {
  std::string name;
  int type = kAdapterTypeOther;
  std::vector<AdapterAddress> addresses;  // never empty: "0.0.0.0"/"0.0.0.0" when none
};

struct AdapterListResult {
  bool ok = false;  // false: the list could not be read
  std::vector<Adapter> adapters;
};

// Windows: GetAdaptersInfo with a 640-byte first buffer and one retry on
// ERROR_BUFFER_OVERFLOW. Linux: the interfaces of the process's own network
// namespace in ascending interface index, listed as the Windows list shows
// adapters: one that is administratively down is left out, one that is up
// without carrier has the single address 0.0.0.0, any other has its IPv4
// addresses in the kernel's order (the first is the interface's first address,
// whatever label it carries).
AdapterListResult adapterList();

// The buffer protocol of the Windows adapter query, kept apart from the system
// call so that it runs (and is tested) everywhere.
//
// query(buffer, size) fills the buffer and answers 0, or answers 111 with
// *size set to the size it needs, or answers any other failure value.
// The first buffer has 640 zero bytes; on 111 a zero-filled buffer of the
// reported size is queried once more, and only once. decode turns the filled
// buffer into adapters; it runs only after a query answered 0.
using AdapterInfoQuery = std::function<uint32_t(uint8_t* buffer, uint32_t* size)>;
using AdapterInfoDecoder = std::function<std::vector<Adapter>(const uint8_t* buffer, uint32_t size)>;
constexpr uint32_t kAdapterInfoFirstBufferSize = 640;
constexpr uint32_t kAdapterInfoBufferOverflow = 111;
AdapterListResult adapterListFromQuery(const AdapterInfoQuery& query, const AdapterInfoDecoder& decode);

#ifndef _WIN32
// Linux: the adapter type from what the kernel tells of an interface in the
// process's own network namespace: its hardware type (ARPHRD_*, asked with
// SIOCGIFHWADDR) and whether it answers the wireless query SIOCGIWNAME.
// Loopback (772) is 24; an interface that answers the wireless query is 71;
// any other hardware type 1 is Ethernet, 6 (veth, bridges, taps included);
// everything else is 1.
int adapterTypeFromKernel(int hardwareType, bool wireless);
#endif

}  // namespace platform
