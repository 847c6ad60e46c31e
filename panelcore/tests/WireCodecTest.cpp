// SPDX-FileCopyrightText: 2026 KT5200 tool suite authors
// SPDX-License-Identifier: GPL-3.0-or-later
//
// The wire codec against fixtures: frames, clock records, picture chunks and
// the two datagrams, each decoder fed valid, damaged and hostile input.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "panelcore/wire/Wire.h"

namespace wire = panelcore::wire;
using Bytes = std::vector<uint8_t>;

namespace {

wire::Frame frame(uint8_t address, uint8_t command, uint8_t sequence, Bytes payload) {
  wire::Frame f;
  f.address = address;
  f.command = command;
  f.sequence = sequence;
  f.payload = std::move(payload);
  return f;
}

Bytes concat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

Bytes pattern(std::size_t n) {
  Bytes b(n);
  for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>(i * 7 + 3);
  return b;
}

bool sameFrame(const wire::Frame& a, const wire::Frame& b) {
  return a.address == b.address && a.command == b.command && a.sequence == b.sequence && a.payload == b.payload;
}

}  // namespace

TEST(WireCrc16, MatchesTheCcittFalseCheckValue) {
  const std::string check = "123456789";
  EXPECT_EQ(wire::crc16(reinterpret_cast<const uint8_t*>(check.data()), check.size()), 0x29B1);
  EXPECT_EQ(wire::crc16(nullptr, 0), 0xFFFF);
}

TEST(WireFrameEncoding, LaysOutHeaderPayloadAndLittleEndianCrc) {
  const Bytes bytes = wire::encodeFrame(frame(7, wire::kGetSysConfig, 0x42, {0x10, 0x20, 0x30}));
  ASSERT_EQ(bytes.size(), wire::kFrameOverhead + 3);
  EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + 9), (Bytes{0xA5, 7, 0x03, 0x42, 3, 0, 0x10, 0x20, 0x30}));
  const uint16_t crc = wire::crc16(bytes.data() + 1, 8);
  EXPECT_EQ(bytes[9], crc & 0xFF);
  EXPECT_EQ(bytes[10], crc >> 8);
}

struct StreamCase {
  const char* name;
  Bytes stream;
  std::vector<wire::Frame> frames;  // what the decoder must deliver, in order
  std::size_t discarded;            // bytes it must skip
  std::size_t leftOver;             // bytes it must still hold (an incomplete frame)
};

class FrameDecoderTable : public ::testing::TestWithParam<StreamCase> {};

std::vector<StreamCase> streamCases() {
  const wire::Frame a = frame(1, wire::kGetClock, 9, {});
  const wire::Frame b = frame(254, wire::kSetClock | wire::kAnswerBit, 200, pattern(8));
  const wire::Frame big = frame(3, wire::kPictureChunk, 1, pattern(wire::kMaxPayload));
  const Bytes ea = wire::encodeFrame(a), eb = wire::encodeFrame(b);

  Bytes badCrc = eb;
  badCrc.back() ^= 0x01;
  Bytes badPayload = eb;
  badPayload[wire::kHeaderSize + 2] ^= 0x80;
  Bytes oversize = {0xA5, 1, 1, 1, 0x01, 0x08};  // announces 2049 bytes
  Bytes truncated(eb.begin(), eb.end() - 1);
  Bytes headerOnly(eb.begin(), eb.begin() + 4);
  const Bytes garbage = {0x00, 0x13, 0xFF, 0x5A, 0x7E};
  // Sync bytes that start no frame: each announces more than kMaxPayload.
  const Bytes fakeSync = {0xA5, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xA5, 0x01, 0x02, 0x03, 0x01, 0x09};
  // A sync byte whose header announces a plausible length: the decoder has to wait for that many bytes.
  const Bytes plausibleSync = {0xA5, 0x01, 0x01, 0x01, 0x40, 0x00};

  return {
      {"valid_empty_payload", ea, {a}, 0, 0},
      {"valid_with_payload", eb, {b}, 0, 0},
      {"valid_largest_payload", wire::encodeFrame(big), {big}, 0, 0},
      {"two_frames_back_to_back", concat({ea, eb}), {a, b}, 0, 0},
      {"truncated_by_one_byte", truncated, {}, 0, truncated.size()},
      {"header_incomplete", headerOnly, {}, 0, headerOnly.size()},
      {"bad_crc", badCrc, {}, badCrc.size(), 0},
      {"bad_crc_then_valid", concat({badCrc, ea}), {a}, badCrc.size(), 0},
      {"payload_bit_flip_then_valid", concat({badPayload, ea}), {a}, badPayload.size(), 0},
      {"oversize_length_then_valid", concat({oversize, ea}), {a}, oversize.size(), 0},
      {"garbage_before_sync", concat({garbage, eb}), {b}, garbage.size(), 0},
      {"garbage_only", garbage, {}, garbage.size(), 0},
      {"false_sync_bytes_then_valid", concat({fakeSync, ea}), {a}, fakeSync.size(), 0},
      {"plausible_false_sync_holds_the_rest", concat({plausibleSync, ea}), {}, 0, plausibleSync.size() + ea.size()},
      {"garbage_between_frames", concat({ea, garbage, eb}), {a, b}, garbage.size(), 0},
  };
}

INSTANTIATE_TEST_SUITE_P(WireStreams, FrameDecoderTable, ::testing::ValuesIn(streamCases()),
                         [](const auto& info) { return std::string(info.param.name); });

void checkDecoder(wire::FrameDecoder& d, const StreamCase& c) {
  std::vector<wire::Frame> got;
  while (auto f = d.next()) got.push_back(*f);
  ASSERT_EQ(got.size(), c.frames.size());
  for (std::size_t i = 0; i < got.size(); ++i) EXPECT_TRUE(sameFrame(got[i], c.frames[i])) << "frame " << i;
  EXPECT_EQ(d.discarded(), c.discarded);
  EXPECT_EQ(d.buffered(), c.leftOver);
}

TEST_P(FrameDecoderTable, WholeStreamAtOnce) {
  wire::FrameDecoder d;
  d.feed(GetParam().stream.data(), GetParam().stream.size());
  checkDecoder(d, GetParam());
}

TEST_P(FrameDecoderTable, OneByteAtATime) {
  // The same stream cut into single bytes, polling after each: the result must not depend on the cuts.
  const StreamCase& c = GetParam();
  wire::FrameDecoder d;
  std::vector<wire::Frame> got;
  for (uint8_t byte : c.stream) {
    d.feed(&byte, 1);
    while (auto f = d.next()) got.push_back(*f);
  }
  ASSERT_EQ(got.size(), c.frames.size());
  for (std::size_t i = 0; i < got.size(); ++i) EXPECT_TRUE(sameFrame(got[i], c.frames[i])) << "frame " << i;
  EXPECT_EQ(d.discarded(), c.discarded);
  EXPECT_EQ(d.buffered(), c.leftOver);
}

TEST(WireFrameDecoder, CompletesATruncatedFrameWhenTheRestArrives) {
  const wire::Frame f = frame(5, wire::kGetSysConfig | wire::kAnswerBit, 3, pattern(80));
  const Bytes e = wire::encodeFrame(f);
  wire::FrameDecoder d;
  d.feed(e.data(), 50);
  EXPECT_FALSE(d.next());
  d.feed(e.data() + 50, e.size() - 50);
  const auto got = d.next();
  ASSERT_TRUE(got);
  EXPECT_TRUE(sameFrame(*got, f));
}

TEST(WireFrameDecoder, ResetDropsAHalfFrame) {
  const Bytes e = wire::encodeFrame(frame(5, 1, 1, pattern(20)));
  const Bytes good = wire::encodeFrame(frame(6, 2, 2, {}));
  wire::FrameDecoder d;
  d.feed(e.data(), 10);
  d.reset();
  EXPECT_EQ(d.buffered(), 0u);
  d.feed(good.data(), good.size());
  const auto got = d.next();
  ASSERT_TRUE(got);
  EXPECT_EQ(got->address, 6);
}

TEST(WireFrameDecoder, PlausibleFalseSyncIsSkippedOnceItsLengthHasArrived) {
  // A stray sync byte announcing 64 bytes: the frame behind it is held until 64 + 8 bytes are there,
  // then the stray frame fails its CRC and decoding resumes inside it.
  const Bytes stray = {0xA5, 0x01, 0x01, 0x01, 0x40, 0x00};
  const wire::Frame f = frame(2, wire::kGetClock | wire::kAnswerBit, 4, pattern(80));
  const Bytes e = wire::encodeFrame(f);
  wire::FrameDecoder d;
  d.feed(stray.data(), stray.size());
  d.feed(e.data(), e.size());
  const auto got = d.next();
  ASSERT_TRUE(got);
  EXPECT_TRUE(sameFrame(*got, f));
  EXPECT_EQ(d.discarded(), stray.size());
}

TEST(WireFrameDecoder, KeepsDecodingAcrossALongStream) {
  // Many frames through one decoder: its buffer is compacted along the way and no frame is lost.
  wire::FrameDecoder d;
  std::size_t count = 0;
  for (int i = 0; i < 2000; ++i) {
    const Bytes e = wire::encodeFrame(frame(1, 5, static_cast<uint8_t>(i), pattern(static_cast<std::size_t>(i % 97))));
    d.feed(e.data(), e.size());
    if (i % 3 == 0) {
      while (auto f = d.next()) {
        EXPECT_EQ(f->sequence, static_cast<uint8_t>(count));
        ++count;
      }
    }
  }
  while (d.next()) ++count;
  EXPECT_EQ(count, 2000u);
  EXPECT_EQ(d.buffered(), 0u);
}

// ---- Clock record -------------------------------------------------------------

struct ClockCase {
  const char* name;
  Bytes record;
  bool valid;
};

class ClockRecordTable : public ::testing::TestWithParam<ClockCase> {};

INSTANTIATE_TEST_SUITE_P(WireRecords, ClockRecordTable,
                         ::testing::Values(ClockCase{"last_moment_of_2026", {26, 12, 31, 23, 59, 59, 0xE7, 0x03}, true},
                                           ClockCase{"first_moment_of_2000", {0, 1, 1, 0, 0, 0, 0, 0}, true},
                                           ClockCase{"year_2255", {255, 6, 15, 12, 0, 0, 0, 0}, true},
                                           ClockCase{"leap_day_2028", {28, 2, 29, 0, 0, 0, 0, 0}, true},
                                           ClockCase{"leap_day_in_2027", {27, 2, 29, 0, 0, 0, 0, 0}, false},
                                           ClockCase{"april_31", {26, 4, 31, 0, 0, 0, 0, 0}, false},
                                           ClockCase{"month_0", {26, 0, 1, 0, 0, 0, 0, 0}, false},
                                           ClockCase{"month_13", {26, 13, 1, 0, 0, 0, 0, 0}, false},
                                           ClockCase{"day_0", {26, 1, 0, 0, 0, 0, 0, 0}, false},
                                           ClockCase{"day_32", {26, 1, 32, 0, 0, 0, 0, 0}, false},
                                           ClockCase{"hour_24", {26, 1, 1, 24, 0, 0, 0, 0}, false},
                                           ClockCase{"minute_60", {26, 1, 1, 0, 60, 0, 0, 0}, false},
                                           ClockCase{"second_60", {26, 1, 1, 0, 0, 60, 0, 0}, false},
                                           ClockCase{"millisecond_1000", {26, 1, 1, 0, 0, 0, 0xE8, 0x03}, false},
                                           ClockCase{
                                               "millisecond_high_byte_only", {26, 1, 1, 0, 0, 0, 0x00, 0x01}, true},
                                           ClockCase{"seven_bytes", {26, 1, 1, 0, 0, 0, 0}, false},
                                           ClockCase{"nine_bytes", {26, 1, 1, 0, 0, 0, 0, 0, 0}, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_P(ClockRecordTable, DecodesOnlyInRangeRecordsAndRoundTrips) {
  const auto& c = GetParam();
  const auto clock = wire::decodeClock(c.record.data(), c.record.size());
  ASSERT_EQ(clock.has_value(), c.valid);
  if (!clock) return;
  uint8_t again[libaccess::kClockRecordSize];
  wire::encodeClock(*clock, again);
  EXPECT_EQ(Bytes(again, again + 8), c.record);
}

TEST(WireClockRecord, FieldsLandAtTheirOffsets) {
  wire::ClockRecord c;
  c.year = 2031;
  c.month = 7;
  c.day = 4;
  c.hour = 18;
  c.minute = 5;
  c.second = 42;
  c.millisecond = 517;
  uint8_t out[8];
  wire::encodeClock(c, out);
  EXPECT_EQ(Bytes(out, out + 8), (Bytes{31, 7, 4, 18, 5, 42, 0x05, 0x02}));
  EXPECT_FALSE(wire::decodeClock(nullptr, 8));
}

// ---- Picture chunks ----------------------------------------------------------------

TEST(WirePictureChunk, RoundTripsAndRefusesChunksThatOverrunThePicture) {
  wire::PictureChunk c;
  c.number = 650;
  c.total = 1164;
  c.offset = 1000;
  c.data = pattern(164);
  const Bytes payload = wire::encodePictureChunk(c);
  EXPECT_EQ(Bytes(payload.begin(), payload.begin() + 6), (Bytes{0x8A, 0x02, 0x8C, 0x04, 0xE8, 0x03}));
  const auto back = wire::decodePictureChunk(payload);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->number, 650);
  EXPECT_EQ(back->total, 1164);
  EXPECT_EQ(back->offset, 1000);
  EXPECT_EQ(back->data, c.data);

  struct Bad {
    const char* name;
    Bytes payload;
  };
  Bytes overrun = payload;
  overrun.push_back(0);  // one byte past the announced total
  const Bad bad[] = {{"empty", {}}, {"five_header_bytes", {1, 0, 10, 0, 0}}, {"overrun", overrun}};
  for (const auto& b : bad) EXPECT_FALSE(wire::decodePictureChunk(b.payload)) << b.name;
}

// ---- Datagrams ------------------------------------------------------------------------

struct DatagramCase {
  const char* name;
  std::function<Bytes()> make;
  bool valid;
};

class ClockDatagramTable : public ::testing::TestWithParam<DatagramCase> {};

Bytes validClockDatagram() {
  wire::ClockRecord c;
  c.year = 2026;
  c.month = 12;
  c.day = 31;
  c.hour = 7;
  c.minute = 30;
  c.second = 1;
  c.millisecond = 999;
  return wire::encodeClockDatagram(c);
}

INSTANTIATE_TEST_SUITE_P(WireDatagrams, ClockDatagramTable,
                         ::testing::Values(DatagramCase{"valid", validClockDatagram, true},
                                           DatagramCase{"short",
                                                        [] {
                                                          auto d = validClockDatagram();
                                                          d.pop_back();
                                                          return d;
                                                        },
                                                        false},
                                           DatagramCase{"long",
                                                        [] {
                                                          auto d = validClockDatagram();
                                                          d.push_back(0);
                                                          return d;
                                                        },
                                                        false},
                                           DatagramCase{"wrong_magic",
                                                        [] {
                                                          auto d = validClockDatagram();
                                                          d[3] = 'R';
                                                          return d;
                                                        },
                                                        false},
                                           DatagramCase{"wrong_version",
                                                        [] {
                                                          auto d = validClockDatagram();
                                                          d[4] = 2;
                                                          return d;
                                                        },
                                                        false},
                                           DatagramCase{"presence_magic",
                                                        [] {
                                                          auto d = validClockDatagram();
                                                          d[2] = 'P';
                                                          d[3] = 'R';
                                                          return d;
                                                        },
                                                        false},
                                           DatagramCase{"bad_month_inside",
                                                        [] {
                                                          auto d = validClockDatagram();
                                                          d[6] = 13;
                                                          return d;
                                                        },
                                                        false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_P(ClockDatagramTable, Decodes) {
  const Bytes d = GetParam().make();
  const auto clock = wire::decodeClockDatagram(d.data(), d.size());
  ASSERT_EQ(clock.has_value(), GetParam().valid);
  if (clock) {
    EXPECT_EQ(Bytes(d.begin(), d.begin() + 5), (Bytes{'K', 'T', 'C', 'K', 1}));
    EXPECT_EQ(clock->year, 2026);
    EXPECT_EQ(clock->millisecond, 999);
  }
}

wire::Presence samplePresence() {
  wire::Presence p;
  const uint8_t mac[6] = {0x00, 0x1A, 0x2B, 0x03, 0x04, 0xFF};
  std::memcpy(p.mac, mac, 6);
  const uint8_t lan[4] = {192, 168, 1, 20};
  std::memcpy(p.lanIp, lan, 4);
  std::memcpy(p.name, "Hall sign 16chrs", 16);  // all 16 bytes used, no NUL
  p.typeCode = 3;
  p.hour = 9;
  p.minute = 5;
  return p;
}

class PresenceTable : public ::testing::TestWithParam<DatagramCase> {};

INSTANTIATE_TEST_SUITE_P(WireDatagrams, PresenceTable,
                         ::testing::Values(DatagramCase{"valid", [] { return wire::encodePresence(samplePresence()); },
                                                        true},
                                           DatagramCase{"short",
                                                        [] {
                                                          auto d = wire::encodePresence(samplePresence());
                                                          d.pop_back();
                                                          return d;
                                                        },
                                                        false},
                                           DatagramCase{"long",
                                                        [] {
                                                          auto d = wire::encodePresence(samplePresence());
                                                          d.push_back(0);
                                                          return d;
                                                        },
                                                        false},
                                           DatagramCase{"empty", [] { return Bytes{}; }, false},
                                           DatagramCase{"wrong_magic",
                                                        [] {
                                                          auto d = wire::encodePresence(samplePresence());
                                                          d[0] = 'k';
                                                          return d;
                                                        },
                                                        false},
                                           DatagramCase{"wrong_version",
                                                        [] {
                                                          auto d = wire::encodePresence(samplePresence());
                                                          d[4] = 0;
                                                          return d;
                                                        },
                                                        false},
                                           DatagramCase{"clock_datagram", validClockDatagram, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_P(PresenceTable, Decodes) {
  const Bytes d = GetParam().make();
  const auto p = wire::decodePresence(d.data(), d.size());
  ASSERT_EQ(p.has_value(), GetParam().valid);
  if (!p) return;
  const wire::Presence s = samplePresence();
  EXPECT_EQ(0, std::memcmp(p->mac, s.mac, 6));
  EXPECT_EQ(0, std::memcmp(p->lanIp, s.lanIp, 4));
  EXPECT_EQ(0, std::memcmp(p->name, s.name, 16));
  EXPECT_EQ(p->typeCode, 3);
  EXPECT_EQ(p->hour, 9);
  EXPECT_EQ(p->minute, 5);
}

TEST(WirePresenceDatagram, HasTheDocumentedLayout) {
  const Bytes d = wire::encodePresence(samplePresence());
  ASSERT_EQ(d.size(), wire::kPresenceDatagramSize);
  EXPECT_EQ(Bytes(d.begin(), d.begin() + 15),
            (Bytes{'K', 'T', 'P', 'R', 1, 0x00, 0x1A, 0x2B, 0x03, 0x04, 0xFF, 192, 168, 1, 20}));
  EXPECT_EQ(std::string(d.begin() + 15, d.begin() + 31), "Hall sign 16chrs");
  EXPECT_EQ(Bytes(d.begin() + 31, d.end()), (Bytes{3, 9, 5}));
}

TEST(WireServerTableRecord, PutsEveryFieldAtItsOffsetWithThePortHighByteFirst) {
  const uint8_t wan[4] = {192, 0, 2, 20};
  uint8_t r[libaccess::kServerTableRecordSize];
  std::memset(r, 0xEE, sizeof r);
  wire::encodeServerTableRecord(samplePresence(), wan, 30000, r);
  const Bytes expected = concat({{0x00, 0x1A, 0x2B, 0x03, 0x04, 0xFF},
                                 {192, 168, 1, 20},
                                 Bytes(reinterpret_cast<const uint8_t*>("Hall sign 16chrs"),
                                       reinterpret_cast<const uint8_t*>("Hall sign 16chrs") + 16),
                                 {3},
                                 {192, 0, 2, 20},
                                 {0x75, 0x30},
                                 {9, 5}});
  EXPECT_EQ(Bytes(r, r + sizeof r), expected);
}
