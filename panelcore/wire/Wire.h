// SPDX-FileCopyrightText: 2026 KT5200 tool suite authors
// SPDX-License-Identifier: GPL-3.0-or-later
//
// The wire protocol between the controller library and the cards: serial
// frames, the UDP clock datagram and the UDP presence datagram. Linked by the
// library and by cardsim, so both sides speak one definition. No Qt, no I/O.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "libaccess/ControllerFacts.h"
#include "libaccess/ControllerLayout.h"

namespace panelcore::wire {

// ---- Serial frames -------------------------------------------------------
//
//   offset 0  sync 0xA5
//          1  card address (0..254; 255 = every card, none answers)
//          2  command
//          3  sequence number (echoed in the answer)
//          4  payload length, 16-bit little-endian (at most kMaxPayload)
//          6  payload
//   6 + n     CRC-16/CCITT-FALSE of bytes 1 .. 5+n, little-endian
//
// An answer carries the answering card's address, the request's command with
// bit 7 set (or kNak), and the request's sequence number.

constexpr uint8_t kSync = 0xA5;
constexpr std::size_t kHeaderSize = 6;
constexpr std::size_t kCrcSize = 2;
constexpr std::size_t kFrameOverhead = kHeaderSize + kCrcSize;
constexpr std::size_t kMaxPayload = 2048;
constexpr uint8_t kBroadcastAddress = libaccess::kEveryCardAddress;
constexpr uint8_t kAnswerBit = 0x80;

enum Command : uint8_t {
  kGetClock = 0x01,       // payload empty; answer: 8-byte clock record
  kSetClock = 0x02,       // payload: 8-byte clock record; answer empty (none for address 255)
  kGetSysConfig = 0x03,   // payload empty; answer: 80-byte block
  kSendSysConfig = 0x04,  // payload: 80-byte block; answer empty = written
  kPictureChunk = 0x05,   // payload: PictureChunk header + data; answer empty = accepted
  kNak = 0xFF,            // answer: refused; payload 1 byte, a NakReason
};

enum NakReason : uint8_t { kNakRefused = 1, kNakBadLength = 2, kNakUnknownCommand = 3, kNakBadSequence = 4 };

struct Frame {
  uint8_t address = 0;
  uint8_t command = 0;
  uint8_t sequence = 0;
  std::vector<uint8_t> payload;
};

uint16_t crc16(const uint8_t* data, std::size_t length);

// Encodes a frame; the payload must not exceed kMaxPayload.
std::vector<uint8_t> encodeFrame(const Frame& frame);

// Incremental decoder for a byte stream. Bytes before a sync byte, frames with a
// bad CRC and headers announcing more than kMaxPayload are skipped; decoding
// resumes at the byte after the rejected sync byte, so a frame starting inside a
// rejected one is still found. discarded() counts the skipped bytes. A stray
// sync byte whose header announces a plausible length holds decoding until that
// many bytes are there; a reader that starts a new exchange calls reset().
class FrameDecoder {
 public:
  void feed(const uint8_t* data, std::size_t length);
  // The next complete, valid frame, if any.
  std::optional<Frame> next();
  void reset();
  std::size_t buffered() const { return buffer_.size() - start_; }
  std::size_t discarded() const { return discarded_; }

 private:
  std::vector<uint8_t> buffer_;
  std::size_t start_ = 0;
  std::size_t discarded_ = 0;
};

// ---- Clock record (libaccess::kClockRecordSize bytes) -----------------------
//   0 year - 2000, 1 month 1..12, 2 day 1..31, 3 hour 0..23, 4 minute 0..59,
//   5 second 0..59, 6 milliseconds 0..999 little-endian 16-bit

struct ClockRecord {
  int year = 2000, month = 1, day = 1, hour = 0, minute = 0, second = 0, millisecond = 0;
};

void encodeClock(const ClockRecord& clock, uint8_t out[libaccess::kClockRecordSize]);
// Refuses out-of-range fields (a month of 13, a millisecond of 1000, ...).
std::optional<ClockRecord> decodeClock(const uint8_t* data, std::size_t length);

// ---- Picture chunks ----------------------------------------------------------
//   payload: picture number (16-bit LE), total length (16-bit LE),
//            offset of this chunk (16-bit LE), then the chunk's bytes.
// A picture is complete when its chunks have covered 0 .. total-1 in order.

constexpr std::size_t kPictureChunkHeader = 6;
constexpr std::size_t kMaxChunkData = kMaxPayload - kPictureChunkHeader;

struct PictureChunk {
  uint16_t number = 0;
  uint16_t total = 0;
  uint16_t offset = 0;
  std::vector<uint8_t> data;
};

std::vector<uint8_t> encodePictureChunk(const PictureChunk& chunk);
std::optional<PictureChunk> decodePictureChunk(const std::vector<uint8_t>& payload);

// ---- UDP clock datagram (13 bytes) ---------------------------------------------
//   "KTCK", version 1, 8-byte clock record

constexpr std::size_t kClockDatagramSize = 13;
std::vector<uint8_t> encodeClockDatagram(const ClockRecord& clock);
std::optional<ClockRecord> decodeClockDatagram(const uint8_t* data, std::size_t length);

// ---- UDP presence datagram (34 bytes), controller -> server table ---------------
//   "KTPR", version 1, MAC (6), LAN IPv4 (4, first octet first),
//   name (16, NUL-padded 8-bit text), type code (1), hour (1), minute (1)

constexpr std::size_t kPresenceDatagramSize = 34;

struct Presence {
  uint8_t mac[6] = {};
  uint8_t lanIp[4] = {};
  uint8_t name[16] = {};
  uint8_t typeCode = 0;
  uint8_t hour = 0;
  uint8_t minute = 0;
};

std::vector<uint8_t> encodePresence(const Presence& presence);
// Exactly kPresenceDatagramSize bytes with the right magic and version.
std::optional<Presence> decodePresence(const uint8_t* data, std::size_t length);

// ---- Server-table record, as PX_ServerTableFindFirst/Next write it -------------
// Its layout is libaccess::tablerecord.

void encodeServerTableRecord(const Presence& presence, const uint8_t wanIp[4], uint16_t wanPort,
                             uint8_t out[libaccess::kServerTableRecordSize]);

}  // namespace panelcore::wire
