// SPDX-FileCopyrightText: 2026 KT5200 tool suite authors
// SPDX-License-Identifier: GPL-3.0-or-later
//
// The adapter list on Windows: GetAdaptersInfo.
// winsock2.h must come before windows.h, and both before iphlpapi.h.
// clang-format off
#include <winsock2.h>
#include <windows.h>
#include <iphlpapi.h>
// clang-format on

#include "AdapterList.h"

#include <utility>

namespace platform {

namespace {

std::vector<Adapter> decodeAdapterInfo(const uint8_t* buffer, uint32_t) {
  std::vector<Adapter> adapters;
  for (auto* info = reinterpret_cast<const IP_ADAPTER_INFO*>(buffer); info; info = info->Next) {
    Adapter adapter;
    adapter.name = info->AdapterName;
    adapter.type = static_cast<int>(info->Type);
    for (const IP_ADDR_STRING* a = &info->IpAddressList; a; a = a->Next)
      adapter.addresses.push_back({a->IpAddress.String, a->IpMask.String});
    adapters.push_back(std::move(adapter));
  }
  return adapters;
}

}  // namespace

AdapterListResult adapterList() {
  return adapterListFromQuery(
      [](uint8_t* buffer, uint32_t* size) {
        ULONG length = *size;
        const DWORD answer = GetAdaptersInfo(reinterpret_cast<IP_ADAPTER_INFO*>(buffer), &length);
        *size = length;
        return static_cast<uint32_t>(answer);
      },
      decodeAdapterInfo);
}

}  // namespace platform
