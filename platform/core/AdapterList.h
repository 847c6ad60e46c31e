// The IPv4 adapter list in the shape the broadcast-address walk reads: one
// record per adapter, in the system's order, with its type and its IPv4
// addresses (first one first) as dotted texts.
#pragma once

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
// ERROR_BUFFER_OVERFLOW. Linux: getifaddrs plus /sys/class/net, in ascending
// interface index.
AdapterListResult adapterList();

}  // namespace platform
