// SPDX-FileCopyrightText: 2026 KT5200 tool suite authors
// SPDX-License-Identifier: GPL-3.0-or-later
//
// Byte layouts that both sides of the controller library's C interface share:
// the buffers the tools hand over, the sizes they pass with them, and the
// fields inside. The library, the card simulator and the tools all take them
// from here, so a changed size or offset changes every side at once (or stops
// the build where a side relied on the old one).
#pragma once

#include <cstdint>

namespace libaccess {

// ---- Clock record: written by PX_GetClock ----------------------------------------
inline constexpr int kClockRecordSize = 8;

// ---- System configuration block: PX_GetSysConfig / PX_SendSysConfig ------------
// The tools pass kSysConfigBlockSize as the length; the library refuses any other.
inline constexpr int kSysConfigBlockSize = 80;

namespace sysconfig {
inline constexpr int kCardAddress = 21;  // 1 byte
inline constexpr int kBaudRate = 28;     // 4 bytes, little-endian, in bit/s
inline constexpr int kBaudRateSize = 4;
static_assert(kCardAddress < kSysConfigBlockSize && kBaudRate + kBaudRateSize <= kSysConfigBlockSize);

inline uint8_t cardAddress(const uint8_t* block) { return block[kCardAddress]; }
inline void setCardAddress(uint8_t* block, uint8_t address) { block[kCardAddress] = address; }

inline uint32_t baudRate(const uint8_t* block) {
  uint32_t baud = 0;
  for (int i = kBaudRateSize - 1; i >= 0; --i) baud = (baud << 8) | block[kBaudRate + i];
  return baud;
}
inline void setBaudRate(uint8_t* block, uint32_t baud) {
  for (int i = 0; i < kBaudRateSize; ++i) block[kBaudRate + i] = static_cast<uint8_t>(baud >> (8 * i));
}
}  // namespace sysconfig

// ---- Picture: PX_SendPicture's total bytes ---------------------------------------
inline constexpr int kMaxPictureBytes = 65535;

// ---- Server-table record: PX_ServerTableFindFirst / PX_ServerTableFindNext -------
inline constexpr int kServerTableRecordSize = 35;

namespace tablerecord {
inline constexpr int kMac = 0;  // 6 bytes, in the order shown
inline constexpr int kMacSize = 6;
inline constexpr int kLanIp = 6;  // 4 bytes, first octet first
inline constexpr int kIpSize = 4;
inline constexpr int kName = 10;  // 16 bytes, up to the first NUL (none when all 16 are used)
inline constexpr int kNameSize = 16;
inline constexpr int kTypeCode = 26;  // 1 byte
inline constexpr int kWanIp = 27;     // 4 bytes, first octet first
inline constexpr int kWanPort = 31;   // 2 bytes, high byte first
inline constexpr int kHour = 33;      // 1 byte
inline constexpr int kMinute = 34;    // 1 byte
static_assert(kMinute + 1 == kServerTableRecordSize, "the record ends with the minute");

inline uint16_t wanPort(const uint8_t* record) {
  return static_cast<uint16_t>((record[kWanPort] << 8) | record[kWanPort + 1]);
}
inline void setWanPort(uint8_t* record, uint16_t port) {
  record[kWanPort] = static_cast<uint8_t>(port >> 8);
  record[kWanPort + 1] = static_cast<uint8_t>(port & 0xFF);
}
}  // namespace tablerecord

// ---- Server-table counters: PX_ServerTableStats (our stand-in library only) ------
// Little-endian fields, counted since the last PX_ServerTableInitial.
inline constexpr int kServerTableStatsSize = 36;

namespace tablestats {
inline constexpr int kDatagrams = 0;     // 8 bytes: presence datagrams applied to the table
inline constexpr int kMalformed = 8;     // 8 bytes: datagrams that were not presence datagrams
inline constexpr int kDroppedFull = 16;  // 8 bytes: datagrams of new MACs turned away, the table full
inline constexpr int kEntries = 24;      // 4 bytes: controllers held now (expired ones may still count)
inline constexpr int kCapacity = 28;     // 4 bytes: controllers the table can hold
inline constexpr int kRunning = 32;      // 4 bytes: 1 while the table runs, else 0
static_assert(kRunning + 4 == kServerTableStatsSize, "the block ends with the running flag");

inline uint64_t read(const uint8_t* block, int offset, int size) {
  uint64_t value = 0;
  for (int i = size - 1; i >= 0; --i) value = (value << 8) | block[offset + i];
  return value;
}
inline void write(uint8_t* block, int offset, int size, uint64_t value) {
  for (int i = 0; i < size; ++i) block[offset + i] = static_cast<uint8_t>(value >> (8 * i));
}
}  // namespace tablestats

}  // namespace libaccess
