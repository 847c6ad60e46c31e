// SPDX-FileCopyrightText: 2026 KT5200 tool suite authors
// SPDX-License-Identifier: GPL-3.0-or-later
//
// The clock datagram decoder: accepted clocks are in range and round-trip.
#include <cstdlib>
#include <cstring>

#include "panelcore/wire/Wire.h"

using namespace panelcore::wire;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto clock = decodeClockDatagram(data, size);
  if (!clock) return 0;
  if (clock->month < 1 || clock->month > 12 || clock->day < 1 || clock->day > 31 || clock->hour > 23 ||
      clock->minute > 59 || clock->second > 59 || clock->millisecond > 999)
    std::abort();
  const std::vector<uint8_t> bytes = encodeClockDatagram(*clock);
  auto back = decodeClockDatagram(bytes.data(), bytes.size());
  if (!back || back->year != clock->year || back->month != clock->month || back->day != clock->day ||
      back->hour != clock->hour || back->minute != clock->minute || back->second != clock->second ||
      back->millisecond != clock->millisecond)
    std::abort();
  return 0;
}
