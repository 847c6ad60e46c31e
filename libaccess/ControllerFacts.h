// SPDX-FileCopyrightText: 2026 KT5200 tool suite authors
// SPDX-License-Identifier: GPL-3.0-or-later
//
// What a controller card and the controller library take, stated once: the
// line rates a card speaks, the serial ports, the card addresses, and the
// timeout and retry ranges of a serial open. The library, the card simulator,
// the tools' pick lists and kt5200's option checks all take their values from
// here, so that no tool offers what the library or a card would refuse.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace libaccess {

// ---- Baud rates: the line speeds of a card, in bit/s --------------------------------
// Slowest first; a baud-rate pick list shows them in this order and maps its
// position to the rate at that index.
inline constexpr std::array<int32_t, 5> BaudRates = {9600, 19200, 38400, 57600, 115200};

constexpr bool isBaudRate(int64_t baud) {
  for (const int32_t rate : BaudRates)
    if (rate == baud) return true;
  return false;
}

// True when a system's table of line speeds (entries with a `baud` member) has
// exactly one entry for each of BaudRates and no other, so that a rate added
// here stops the build where a system names its speeds.
template <class Entry, std::size_t N>
constexpr bool coversEachBaudRateOnce(const Entry (&table)[N]) {
  if (N != BaudRates.size()) return false;
  for (const int32_t rate : BaudRates) {
    std::size_t found = 0;
    for (const Entry& entry : table) found += static_cast<int64_t>(entry.baud) == rate ? 1 : 0;
    if (found != 1) return false;
  }
  return true;
}

// ---- Serial ports: port number n is COMn -------------------------------------------------
// The tools offer COM1 .. COM<kPortCount>; the library and the card simulator
// map COM1 .. COM<kMaxPortNumber>.
inline constexpr int32_t kPortCount = 19;
inline constexpr int32_t kMaxPortNumber = 255;

// ---- Card addresses --------------------------------------------------------------------
// 0 .. kMaxCardAddress each address one card; kEveryCardAddress addresses every
// card on the line, and none of them answers.
inline constexpr int32_t kMaxCardAddress = 254;
inline constexpr int32_t kEveryCardAddress = 255;

// ---- Timeout and retries of a serial open (PX_ComInitial) ---------------------------------
// What the tools offer: a timeout of 1 .. 10 seconds, 1 .. 10 retries.
inline constexpr int32_t kMinTimeoutSeconds = 1;
inline constexpr int32_t kMaxTimeoutSeconds = 10;
inline constexpr int32_t kMinRetries = 1;
inline constexpr int32_t kMaxRetries = 10;
// What our library takes: a timeout of 0 .. 60 seconds (0: no answer is
// awaited, Timecast's broadcast) and 0 .. 100 retries, every card address
// included.
inline constexpr int32_t kOpenMaxTimeoutSeconds = 60;
inline constexpr int32_t kOpenMaxRetries = 100;

static_assert(kPortCount >= 1 && kPortCount <= kMaxPortNumber, "the tools offer ports the library maps");
static_assert(kMaxCardAddress + 1 == kEveryCardAddress, "the address of every card follows the last card's");
static_assert(kMinTimeoutSeconds >= 0 && kMaxTimeoutSeconds <= kOpenMaxTimeoutSeconds,
              "the tools offer timeouts the library takes");
static_assert(kMinRetries >= 0 && kMaxRetries <= kOpenMaxRetries, "the tools offer retries the library takes");

}  // namespace libaccess
