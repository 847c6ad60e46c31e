// SPDX-FileCopyrightText: 2026 KT5200 tool suite authors
// SPDX-License-Identifier: GPL-3.0-or-later
//
// The directed broadcast address of the first usable Ethernet adapter.
#pragma once

#include <cstdint>
#include <string>

#include "platform/core/AdapterList.h"

namespace timecast {

// All-ones: no usable adapter, or the list could not be read. A broadcast that
// works out to 255.255.255.255 cannot be told apart from it and means none too.
constexpr uint32_t kNoBroadcast = 0xFFFFFFFFu;

// Dotted IPv4 text to a 32-bit address in network byte order, as the
// platform's inet_addr converts it: malformed text gives all-ones.
uint32_t ipv4FromText(const std::string& text);

// A 32-bit address in network byte order as dotted-decimal text.
std::string ipv4Text(uint32_t networkOrder);

// Walks the list in order: only Ethernet adapters (type 6), judged by their
// first IPv4 address alone; the first whose address and mask are neither 0 nor
// all-ones gives address | ~mask. kNoBroadcast when none qualifies or the list
// could not be read.
uint32_t FindBroadcastAddress(const platform::AdapterListResult& list);

}  // namespace timecast
