// SPDX-FileCopyrightText: 2026 KT5200 tool suite authors
// SPDX-License-Identifier: GPL-3.0-or-later

#include "panelcore/wire/Wire.h"

#include <algorithm>
#include <cstring>

namespace panelcore::wire {

namespace {

constexpr uint8_t kClockMagic[4] = {'K', 'T', 'C', 'K'};
constexpr uint8_t kPresenceMagic[4] = {'K', 'T', 'P', 'R'};
constexpr uint8_t kDatagramVersion = 1;

// Once this many consumed bytes sit at the front of the decoder's buffer they are dropped.
constexpr std::size_t kCompactThreshold = 4096;

uint16_t readLe16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

void writeLe16(std::vector<uint8_t>& out, uint16_t value) {
  out.push_back(static_cast<uint8_t>(value & 0xFF));
  out.push_back(static_cast<uint8_t>(value >> 8));
}

bool isLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int daysInMonth(int year, int month) {
  static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && isLeapYear(year) ? 29 : kDays[month - 1];
}

}  // namespace

uint16_t crc16(const uint8_t* data, std::size_t length) {
  uint16_t crc = 0xFFFF;
  for (std::size_t i = 0; i < length; ++i) {
    crc ^= static_cast<uint16_t>(data[i] << 8);
    for (int bit = 0; bit < 8; ++bit) {
      crc = (crc & 0x8000) ? static_cast<uint16_t>((crc << 1) ^ 0x1021) : static_cast<uint16_t>(crc << 1);
    }
  }
  return crc;
}

std::vector<uint8_t> encodeFrame(const Frame& frame) {
  const std::size_t n = std::min(frame.payload.size(), kMaxPayload);
  std::vector<uint8_t> out;
  out.reserve(kFrameOverhead + n);
  out.push_back(kSync);
  out.push_back(frame.address);
  out.push_back(frame.command);
  out.push_back(frame.sequence);
  writeLe16(out, static_cast<uint16_t>(n));
  out.insert(out.end(), frame.payload.begin(), frame.payload.begin() + static_cast<std::ptrdiff_t>(n));
  writeLe16(out, crc16(out.data() + 1, out.size() - 1));
  return out;
}

void FrameDecoder::feed(const uint8_t* data, std::size_t length) {
  if (data == nullptr || length == 0) return;
  if (start_ >= kCompactThreshold || start_ == buffer_.size()) {
    buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(start_));
    start_ = 0;
  }
  buffer_.insert(buffer_.end(), data, data + length);
}

std::optional<Frame> FrameDecoder::next() {
  for (;;) {
    // Skip to the next sync byte.
    const auto begin = buffer_.begin() + static_cast<std::ptrdiff_t>(start_);
    const auto sync = std::find(begin, buffer_.end(), kSync);
    const auto skipped = static_cast<std::size_t>(sync - begin);
    discarded_ += skipped;
    start_ += skipped;
    const std::size_t available = buffer_.size() - start_;
    if (available < kHeaderSize) return std::nullopt;

    const uint8_t* head = buffer_.data() + start_;
    const std::size_t length = readLe16(head + 4);
    if (length > kMaxPayload) {
      // Not a frame header after all: drop this sync byte and look for the next one.
      ++discarded_;
      ++start_;
      continue;
    }
    const std::size_t total = kFrameOverhead + length;
    if (available < total) return std::nullopt;

    const uint16_t expected = readLe16(head + kHeaderSize + length);
    if (crc16(head + 1, kHeaderSize - 1 + length) != expected) {
      ++discarded_;
      ++start_;
      continue;
    }

    Frame frame;
    frame.address = head[1];
    frame.command = head[2];
    frame.sequence = head[3];
    frame.payload.assign(head + kHeaderSize, head + kHeaderSize + length);
    start_ += total;
    return frame;
  }
}

void FrameDecoder::reset() {
  buffer_.clear();
  start_ = 0;
}

void encodeClock(const ClockRecord& clock, uint8_t out[libaccess::kClockRecordSize]) {
  out[0] = static_cast<uint8_t>(clock.year - 2000);
  out[1] = static_cast<uint8_t>(clock.month);
  out[2] = static_cast<uint8_t>(clock.day);
  out[3] = static_cast<uint8_t>(clock.hour);
  out[4] = static_cast<uint8_t>(clock.minute);
  out[5] = static_cast<uint8_t>(clock.second);
  out[6] = static_cast<uint8_t>(clock.millisecond & 0xFF);
  out[7] = static_cast<uint8_t>((clock.millisecond >> 8) & 0xFF);
}

std::optional<ClockRecord> decodeClock(const uint8_t* data, std::size_t length) {
  if (data == nullptr || length != libaccess::kClockRecordSize) return std::nullopt;
  ClockRecord c;
  c.year = 2000 + data[0];
  c.month = data[1];
  c.day = data[2];
  c.hour = data[3];
  c.minute = data[4];
  c.second = data[5];
  c.millisecond = readLe16(data + 6);
  if (c.month < 1 || c.month > 12) return std::nullopt;
  if (c.day < 1 || c.day > daysInMonth(c.year, c.month)) return std::nullopt;
  if (c.hour > 23 || c.minute > 59 || c.second > 59 || c.millisecond > 999) return std::nullopt;
  return c;
}

std::vector<uint8_t> encodePictureChunk(const PictureChunk& chunk) {
  std::vector<uint8_t> out;
  out.reserve(kPictureChunkHeader + chunk.data.size());
  writeLe16(out, chunk.number);
  writeLe16(out, chunk.total);
  writeLe16(out, chunk.offset);
  out.insert(out.end(), chunk.data.begin(), chunk.data.end());
  return out;
}

std::optional<PictureChunk> decodePictureChunk(const std::vector<uint8_t>& payload) {
  if (payload.size() < kPictureChunkHeader) return std::nullopt;
  PictureChunk chunk;
  chunk.number = readLe16(payload.data());
  chunk.total = readLe16(payload.data() + 2);
  chunk.offset = readLe16(payload.data() + 4);
  const std::size_t dataSize = payload.size() - kPictureChunkHeader;
  if (static_cast<std::size_t>(chunk.offset) + dataSize > chunk.total) return std::nullopt;
  chunk.data.assign(payload.begin() + kPictureChunkHeader, payload.end());
  return chunk;
}

std::vector<uint8_t> encodeClockDatagram(const ClockRecord& clock) {
  std::vector<uint8_t> out(kClockDatagramSize);
  std::memcpy(out.data(), kClockMagic, 4);
  out[4] = kDatagramVersion;
  encodeClock(clock, out.data() + 5);
  return out;
}

std::optional<ClockRecord> decodeClockDatagram(const uint8_t* data, std::size_t length) {
  if (data == nullptr || length != kClockDatagramSize) return std::nullopt;
  if (std::memcmp(data, kClockMagic, 4) != 0 || data[4] != kDatagramVersion) return std::nullopt;
  return decodeClock(data + 5, libaccess::kClockRecordSize);
}

std::vector<uint8_t> encodePresence(const Presence& presence) {
  std::vector<uint8_t> out;
  out.reserve(kPresenceDatagramSize);
  out.insert(out.end(), kPresenceMagic, kPresenceMagic + 4);
  out.push_back(kDatagramVersion);
  out.insert(out.end(), presence.mac, presence.mac + 6);
  out.insert(out.end(), presence.lanIp, presence.lanIp + 4);
  out.insert(out.end(), presence.name, presence.name + 16);
  out.push_back(presence.typeCode);
  out.push_back(presence.hour);
  out.push_back(presence.minute);
  return out;
}

std::optional<Presence> decodePresence(const uint8_t* data, std::size_t length) {
  if (data == nullptr || length != kPresenceDatagramSize) return std::nullopt;
  if (std::memcmp(data, kPresenceMagic, 4) != 0 || data[4] != kDatagramVersion) return std::nullopt;
  Presence p;
  std::memcpy(p.mac, data + 5, 6);
  std::memcpy(p.lanIp, data + 11, 4);
  std::memcpy(p.name, data + 15, 16);
  p.typeCode = data[31];
  p.hour = data[32];
  p.minute = data[33];
  return p;
}

void encodeServerTableRecord(const Presence& presence, const uint8_t wanIp[4], uint16_t wanPort,
                             uint8_t out[libaccess::kServerTableRecordSize]) {
  namespace r = libaccess::tablerecord;
  std::memcpy(out + r::kMac, presence.mac, r::kMacSize);
  std::memcpy(out + r::kLanIp, presence.lanIp, r::kIpSize);
  std::memcpy(out + r::kName, presence.name, r::kNameSize);
  out[r::kTypeCode] = presence.typeCode;
  std::memcpy(out + r::kWanIp, wanIp, r::kIpSize);
  r::setWanPort(out, wanPort);
  out[r::kHour] = presence.hour;
  out[r::kMinute] = presence.minute;
}

}  // namespace panelcore::wire
