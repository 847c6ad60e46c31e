// SPDX-FileCopyrightText: 2026 KT5200 tool suite authors
// SPDX-License-Identifier: GPL-3.0-or-later

#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include "CaseName.h"
#include "cardsim/core/Card.h"

namespace cardsim {
namespace {

namespace wire = panelcore::wire;
using namespace std::chrono;

const WallTime kNow = WallClock::from_time_t(1767225600) + milliseconds(250);  // a fixed instant

wire::Frame request(uint8_t address, uint8_t command, std::vector<uint8_t> payload = {}, uint8_t sequence = 7) {
  wire::Frame f;
  f.address = address;
  f.command = command;
  f.sequence = sequence;
  f.payload = std::move(payload);
  return f;
}

// Decodes exactly one frame from a reply's bytes.
std::optional<wire::Frame> decodeReply(const Reply& reply) {
  wire::FrameDecoder decoder;
  decoder.feed(reply.bytes.data(), reply.bytes.size());
  return decoder.next();
}

std::vector<uint8_t> configBlock(uint8_t address, uint32_t baud, uint8_t filler = 0x11) {
  std::vector<uint8_t> block(libaccess::kSysConfigBlockSize, filler);
  libaccess::sysconfig::setCardAddress(block.data(), address);
  libaccess::sysconfig::setBaudRate(block.data(), baud);
  return block;
}

std::vector<uint8_t> chunk(uint16_t number, uint16_t total, uint16_t offset, std::vector<uint8_t> data) {
  return wire::encodePictureChunk({number, total, offset, std::move(data)});
}

std::vector<uint8_t> clockPayload(WallTime t) {
  std::vector<uint8_t> out(libaccess::kClockRecordSize);
  wire::encodeClock(toClockRecord(t), out.data());
  return out;
}

CardSetup setup(uint8_t address = 0, uint32_t baud = 38400, Faults faults = {}) {
  CardSetup s;
  s.port = "COM1";
  s.address = address;
  s.baud = baud;
  s.faults = faults;
  return s;
}

// ---- Requests and their answers ------------------------------------------------

struct RequestCase {
  const char* name;
  uint8_t command;
  std::vector<uint8_t> payload;
  uint8_t answerCommand;      // kNak for a refusal
  std::size_t answerPayload;  // payload size of the answer
  uint8_t nakReason;          // when refused
};

class CardRequests : public ::testing::TestWithParam<RequestCase> {};

TEST_P(CardRequests, AnswersWithTheRequestsCommandAndSequenceOrRefuses) {
  const RequestCase& c = GetParam();
  Card card(setup(5));
  const Handled h = card.handle(request(5, c.command, c.payload, 42), 38400, kNow);
  ASSERT_TRUE(h.reply) << c.name;
  const auto answer = decodeReply(*h.reply);
  ASSERT_TRUE(answer) << c.name;
  EXPECT_EQ(answer->address, 5);
  EXPECT_EQ(answer->sequence, 42);
  EXPECT_EQ(answer->command, c.answerCommand);
  EXPECT_EQ(answer->payload.size(), c.answerPayload);
  if (c.answerCommand == wire::kNak) {
    ASSERT_EQ(answer->payload.size(), 1u);
    EXPECT_EQ(answer->payload[0], c.nakReason);
  }
  ASSERT_FALSE(h.log.empty());
  EXPECT_NE(h.log[0].find(std::string("card COM1 addr=5 ") + commandName(c.command)), std::string::npos) << h.log[0];
}

INSTANTIATE_TEST_SUITE_P(
    Table, CardRequests,
    ::testing::Values(
        RequestCase{"get clock", wire::kGetClock, {}, 0x81, 8, 0},
        RequestCase{"get clock with payload", wire::kGetClock, {1}, wire::kNak, 1, wire::kNakBadLength},
        RequestCase{"set clock", wire::kSetClock, clockPayload(kNow), 0x82, 0, 0},
        RequestCase{"set clock short", wire::kSetClock, {1, 2, 3}, wire::kNak, 1, wire::kNakBadLength},
        RequestCase{
            "set clock month 13", wire::kSetClock, {26, 13, 1, 0, 0, 0, 0, 0}, wire::kNak, 1, wire::kNakRefused},
        RequestCase{"get config", wire::kGetSysConfig, {}, 0x83, 80, 0},
        RequestCase{"get config with payload", wire::kGetSysConfig, {0}, wire::kNak, 1, wire::kNakBadLength},
        RequestCase{"send config", wire::kSendSysConfig, configBlock(6, 9600), 0x84, 0, 0},
        RequestCase{"send config of 79 bytes", wire::kSendSysConfig, std::vector<uint8_t>(79, 0), wire::kNak, 1,
                    wire::kNakBadLength},
        RequestCase{"send config address 255", wire::kSendSysConfig, configBlock(255, 9600), wire::kNak, 1,
                    wire::kNakRefused},
        RequestCase{"send config baud 4800", wire::kSendSysConfig, configBlock(1, 4800), wire::kNak, 1,
                    wire::kNakRefused},
        RequestCase{"picture chunk", wire::kPictureChunk, chunk(4, 3, 0, {1, 2, 3}), 0x85, 0, 0},
        RequestCase{"picture chunk header only", wire::kPictureChunk, {4, 0, 3}, wire::kNak, 1, wire::kNakBadLength},
        RequestCase{"picture chunk past its total", wire::kPictureChunk, chunk(4, 2, 0, {1, 2, 3}), wire::kNak, 1,
                    wire::kNakBadLength},
        RequestCase{"unknown command", 0x33, {}, wire::kNak, 1, wire::kNakUnknownCommand}),
    CaseName());

TEST(Card, ConfigBlockCarriesAddressAndBaudAndAStablePattern) {
  Card card(setup(254, 115200));
  const auto block = card.configBlock();
  EXPECT_EQ(block[21], 0xFE);
  EXPECT_EQ(block[28], 0x00);
  EXPECT_EQ(block[29], 0xC2);
  EXPECT_EQ(block[30], 0x01);
  EXPECT_EQ(block[31], 0x00);
  Card other(setup(1, 9600));
  for (std::size_t i = 0; i < libaccess::kSysConfigBlockSize; ++i) {
    if (i == 21 || (i >= 28 && i < 32)) continue;
    EXPECT_EQ(block[i], other.configBlock()[i]) << "byte " << i << " differs between cards";
    EXPECT_NE(block[i], 0xFF) << "byte " << i << " looks untouched";
  }
  const Handled h = card.handle(request(254, wire::kGetSysConfig), 115200, kNow);
  const auto answer = decodeReply(*h.reply);
  ASSERT_TRUE(answer);
  EXPECT_TRUE(std::equal(block.begin(), block.end(), answer->payload.begin()));
}

TEST(Card, ConfigWriteTakesEffectOnlyAfterItsAcknowledgementIsSent) {
  Card card(setup(0, 38400));
  const auto block = configBlock(9, 115200, 0x22);
  const Handled h = card.handle(request(0, wire::kSendSysConfig, block), 38400, kNow);
  ASSERT_TRUE(h.reply);
  EXPECT_TRUE(h.reply->commitsConfig);
  // Until the acknowledgement has left, the card is still at its old address and speed.
  EXPECT_EQ(card.address(), 0);
  EXPECT_EQ(card.baud(), 38400u);
  EXPECT_TRUE(card.isAddressedBy(0));
  EXPECT_EQ(decodeReply(*h.reply)->address, 0);

  const auto log = card.replySent();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0], "card COM1 CONFIG address=9 baud=115200");
  EXPECT_EQ(card.address(), 9);
  EXPECT_EQ(card.baud(), 115200u);
  EXPECT_FALSE(card.isAddressedBy(0));
  EXPECT_TRUE(card.isAddressedBy(9));
  // The rest of the written block is kept and read back.
  const auto stored = card.configBlock();
  EXPECT_TRUE(std::equal(block.begin(), block.end(), stored.begin()));
  // A second replySent has nothing more to apply.
  EXPECT_TRUE(card.replySent().empty());
  // From now on it answers at its new speed only.
  EXPECT_FALSE(card.handle(request(9, wire::kGetClock), 38400, kNow).reply);
  EXPECT_TRUE(card.handle(request(9, wire::kGetClock), 115200, kNow).reply);
}

TEST(Card, RefusedConfigWriteKeepsEverything) {
  Card card(setup(3, 19200));
  const auto before = card.configBlock();
  const Handled h = card.handle(request(3, wire::kSendSysConfig, configBlock(7, 4800)), 19200, kNow);
  ASSERT_TRUE(h.reply);
  EXPECT_FALSE(h.reply->commitsConfig);
  EXPECT_TRUE(card.replySent().empty());
  EXPECT_EQ(card.configBlock(), before);
  EXPECT_NE(h.log[0].find("baud 4800 not supported"), std::string::npos) << h.log[0];
}

// ---- Address and line speed ------------------------------------------------------

struct FilterCase {
  const char* name;
  uint8_t frameAddress;
  uint32_t lineBaud;
  bool anyBaud;
  bool addressed;  // the card takes the frame at all
  bool answered;   // and puts an answer on the line
  const char* logged;
};

class CardFiltering : public ::testing::TestWithParam<FilterCase> {};

TEST_P(CardFiltering, TakesOnlyItsAddressAndLineSpeed) {
  const FilterCase& c = GetParam();
  Faults faults;
  faults.anyBaud = c.anyBaud;
  Card card(setup(4, 57600, faults));
  EXPECT_EQ(card.isAddressedBy(c.frameAddress), c.addressed) << c.name;
  if (!c.addressed) return;
  const Handled h = card.handle(request(c.frameAddress, wire::kGetClock), c.lineBaud, kNow);
  EXPECT_EQ(h.reply.has_value(), c.answered) << c.name;
  ASSERT_FALSE(h.log.empty());
  EXPECT_NE(h.log.back().find(c.logged), std::string::npos) << c.name << ": " << h.log.back();
}

INSTANTIATE_TEST_SUITE_P(
    Table, CardFiltering,
    ::testing::Values(FilterCase{"own address and speed", 4, 57600, false, true, true, "-> answered"},
                      FilterCase{"other address", 5, 57600, false, false, false, ""},
                      FilterCase{"wrong speed", 4, 9600, false, true, false,
                                 "-> ignored (line at 9600 baud, card at 57600)"},
                      FilterCase{"unknown speed", 4, 0, false, true, false, "-> ignored (line at 0 baud"},
                      FilterCase{"wrong speed, any-baud fault", 4, 9600, true, true, true, "-> answered"},
                      FilterCase{"broadcast", 255, 57600, false, true, false, "-> broadcast, not answered"},
                      FilterCase{"broadcast at wrong speed", 255, 38400, false, true, false, "-> ignored"}),
    CaseName());

TEST(Card, BroadcastClockSetIsAppliedWithoutAnswer) {
  Card card(setup(0));
  const Handled h = card.handle(request(255, wire::kSetClock, clockPayload(kNow + seconds(90))), 38400, kNow);
  EXPECT_FALSE(h.reply);
  EXPECT_EQ(duration_cast<seconds>(card.clockOffset()).count(), 90);
  ASSERT_EQ(h.log.size(), 2u);
  EXPECT_EQ(h.log[1], "clock COM1 addr=0 offset_ms=90000.000");
}

TEST(Card, ClockSetMovesTheCardClockAndGetClockReadsIt) {
  Card card(setup(2));
  const WallTime cardTime = kNow - minutes(30) + milliseconds(125);
  const Handled set = card.handle(request(2, wire::kSetClock, clockPayload(cardTime)), 38400, kNow);
  ASSERT_TRUE(set.reply);
  EXPECT_EQ(card.clockOffset(), duration_cast<microseconds>(cardTime - kNow));
  ASSERT_EQ(set.log.size(), 2u);
  EXPECT_EQ(set.log[1], "clock COM1 addr=2 offset_ms=-1799875.000");

  const WallTime later = kNow + seconds(10);
  const auto answer = decodeReply(*card.handle(request(2, wire::kGetClock), 38400, later).reply);
  ASSERT_TRUE(answer);
  const auto record = wire::decodeClock(answer->payload.data(), answer->payload.size());
  ASSERT_TRUE(record);
  const auto expected = toClockRecord(cardTime + seconds(10));
  EXPECT_EQ(record->hour, expected.hour);
  EXPECT_EQ(record->minute, expected.minute);
  EXPECT_EQ(record->second, expected.second);
  EXPECT_EQ(record->millisecond, expected.millisecond);
}

std::vector<uint8_t> recordPayload(const wire::ClockRecord& r) {
  std::vector<uint8_t> out(libaccess::kClockRecordSize);
  wire::encodeClock(r, out.data());
  return out;
}

// The clock record the card answers a GET_CLOCK with at `when`.
std::optional<wire::ClockRecord> readCardClock(Card& card, WallTime when) {
  const Handled h = card.handle(request(0, wire::kGetClock), 38400, when);
  if (!h.reply) return std::nullopt;
  const auto answer = decodeReply(*h.reply);
  if (!answer) return std::nullopt;
  return wire::decodeClock(answer->payload.data(), answer->payload.size());
}

TEST(Card, ClockCarriesTheYearChangeForward) {
  Card card(setup(0));
  const Handled set =
      card.handle(request(0, wire::kSetClock, recordPayload({2026, 12, 31, 23, 59, 59, 0})), 38400, kNow);
  ASSERT_TRUE(set.reply);
  EXPECT_EQ(decodeReply(*set.reply)->command, 0x82);
  const struct {
    milliseconds after;
    wire::ClockRecord expected;
  } reads[] = {
      {milliseconds(999), {2026, 12, 31, 23, 59, 59, 999}},
      {milliseconds(1000), {2027, 1, 1, 0, 0, 0, 0}},
      {milliseconds(1500), {2027, 1, 1, 0, 0, 0, 500}},
      {hours(24) + milliseconds(1000), {2027, 1, 2, 0, 0, 0, 0}},
  };
  for (const auto& r : reads) {
    const auto got = readCardClock(card, kNow + r.after);
    ASSERT_TRUE(got) << r.after.count();
    EXPECT_EQ(
        std::vector<int>({got->year, got->month, got->day, got->hour, got->minute, got->second, got->millisecond}),
        std::vector<int>({r.expected.year, r.expected.month, r.expected.day, r.expected.hour, r.expected.minute,
                          r.expected.second, r.expected.millisecond}))
        << r.after.count() << " ms after the set";
  }
}

TEST(Card, AClockItCouldNotCarryPastTheYearsEndIsRefused) {
  // The record's year ends at 2255: a clock in that year could not be carried into the next.
  const wire::ClockRecord refused[] = {{2255, 12, 31, 23, 59, 59, 999}, {2255, 1, 1, 0, 0, 0, 0}};
  for (const wire::ClockRecord& r : refused) {
    Card card(setup(0));
    const Handled h = card.handle(request(0, wire::kSetClock, recordPayload(r)), 38400, kNow);
    ASSERT_TRUE(h.reply);
    const auto answer = decodeReply(*h.reply);
    EXPECT_EQ(answer->command, wire::kNak) << r.month;
    EXPECT_EQ(answer->payload, std::vector<uint8_t>{wire::kNakRefused});
    EXPECT_NE(h.log.back().find("cannot be carried past the end of 2255"), std::string::npos) << h.log.back();
    EXPECT_EQ(card.clockOffset(), microseconds(0)) << "the clock moved";
  }
  // The last year the card carries forward.
  Card card(setup(0));
  const Handled h =
      card.handle(request(0, wire::kSetClock, recordPayload({2254, 12, 31, 23, 59, 59, 999})), 38400, kNow);
  EXPECT_EQ(decodeReply(*h.reply)->command, 0x82);
  const auto next = readCardClock(card, kNow + milliseconds(1));
  ASSERT_TRUE(next);
  EXPECT_EQ(next->year, 2255);
  EXPECT_EQ(next->month, 1);
  EXPECT_EQ(next->day, 1);
}

// ---- Faults ----------------------------------------------------------------------

struct FaultCase {
  const char* name;
  Faults faults;
  uint8_t command;
  std::vector<uint8_t> payload;
  // What the card must do.
  bool reply;      // puts bytes on the line
  bool decodable;  // and they decode as one frame
  uint8_t answerCommand;
  uint8_t answerAddress;
  int delayMs;
  int perByteMs;
  bool configApplied;  // the configuration (address 8) is in force after the reply went out
  const char* logged;
};

Faults make(std::function<void(Faults&)> set) {
  Faults f;
  set(f);
  return f;
}

class CardFaults : public ::testing::TestWithParam<FaultCase> {};

TEST_P(CardFaults, ShowTheirEffectOnTheAnswer) {
  const FaultCase& c = GetParam();
  Card card(setup(1, 38400, c.faults));
  const Handled h = card.handle(request(1, c.command, c.payload), 38400, kNow);
  ASSERT_EQ(h.reply.has_value(), c.reply) << c.name;
  if (h.reply) {
    const auto frame = decodeReply(*h.reply);
    EXPECT_EQ(frame.has_value(), c.decodable) << c.name;
    if (frame) {
      EXPECT_EQ(frame->command, c.answerCommand) << c.name;
      EXPECT_EQ(frame->address, c.answerAddress) << c.name;
    }
    EXPECT_EQ(h.reply->delay.count(), c.delayMs) << c.name;
    EXPECT_EQ(h.reply->perByte.count(), c.perByteMs) << c.name;
    card.replySent();
  }
  EXPECT_EQ(card.address() == 8, c.configApplied) << c.name;
  std::string all;
  for (const auto& l : h.log) all += l + "\n";
  EXPECT_NE(all.find(c.logged), std::string::npos) << c.name << ":\n" << all;
}

const std::vector<uint8_t> kBlock8 = configBlock(8, 38400);

INSTANTIATE_TEST_SUITE_P(
    Table, CardFaults,
    ::testing::Values(
        FaultCase{"none", make([](Faults&) {}), wire::kGetClock, {}, true, true, 0x81, 1, 0, 0, false, "-> answered"},
        FaultCase{"no answer", make([](Faults& f) { f.noAnswer = true; }), wire::kSendSysConfig, kBlock8, false, false,
                  0, 0, 0, 0, false, "-> not answered (fault no-answer)"},
        FaultCase{"delay",
                  make([](Faults& f) { f.delay = milliseconds(1500); }),
                  wire::kGetClock,
                  {},
                  true,
                  true,
                  0x81,
                  1,
                  1500,
                  0,
                  false,
                  "(fault delay=1500)"},
        FaultCase{"slow bytes",
                  make([](Faults& f) { f.slowBytes = milliseconds(100); }),
                  wire::kGetClock,
                  {},
                  true,
                  true,
                  0x81,
                  1,
                  0,
                  100,
                  false,
                  "(fault slow-bytes=100)"},
        FaultCase{"bad checksum",
                  make([](Faults& f) { f.badCrc = true; }),
                  wire::kGetClock,
                  {},
                  true,
                  false,
                  0,
                  0,
                  0,
                  0,
                  false,
                  "(fault bad-crc)"},
        FaultCase{"truncated",
                  make([](Faults& f) { f.truncate = true; }),
                  wire::kGetSysConfig,
                  {},
                  true,
                  false,
                  0,
                  0,
                  0,
                  0,
                  false,
                  "(fault truncate)"},
        FaultCase{"other address",
                  make([](Faults& f) { f.otherAddress = true; }),
                  wire::kGetClock,
                  {},
                  true,
                  true,
                  0x81,
                  2,
                  0,
                  0,
                  false,
                  "(fault other-address)"},
        FaultCase{"refuse config", make([](Faults& f) { f.refuseConfig = true; }), wire::kSendSysConfig, kBlock8, true,
                  true, wire::kNak, 1, 0, 0, false, "-> nak refused (fault refuse-config)"},
        FaultCase{"silent config", make([](Faults& f) { f.silentConfig = true; }), wire::kSendSysConfig, kBlock8, false,
                  false, 0, 0, 0, 0, true, "card COM1 CONFIG address=8 baud=38400"},
        FaultCase{"config acknowledged", make([](Faults&) {}), wire::kSendSysConfig, kBlock8, true, true, 0x84, 1, 0, 0,
                  true, "SEND_SYSCONFIG address=8 baud=38400 -> answered"},
        FaultCase{"refused picture", make([](Faults& f) { f.refusePictures = {6}; }), wire::kPictureChunk,
                  chunk(6, 1, 0, {9}), true, true, wire::kNak, 1, 0, 0, false, "-> nak refused"},
        FaultCase{"other picture of a refusing card", make([](Faults& f) { f.refusePictures = {6}; }),
                  wire::kPictureChunk, chunk(5, 1, 0, {9}), true, true, 0x85, 1, 0, 0, false,
                  "PICTURE number=5 bytes=1"}),
    CaseName());

TEST(Card, TruncatedAnswerIsTheFirstHalfOfTheRealOne) {
  Faults faults;
  faults.truncate = true;
  Card damaged(setup(1, 38400, faults));
  Card healthy(setup(1, 38400));
  const auto cut = damaged.handle(request(1, wire::kGetSysConfig), 38400, kNow).reply->bytes;
  const auto whole = healthy.handle(request(1, wire::kGetSysConfig), 38400, kNow).reply->bytes;
  ASSERT_EQ(cut.size(), whole.size() / 2);
  EXPECT_TRUE(std::equal(cut.begin(), cut.end(), whole.begin()));
}

TEST(Card, FaultDescriptionNamesEachFault) {
  Faults f;
  EXPECT_EQ(f.describe(), "");
  EXPECT_FALSE(f.any());
  f.badCrc = true;
  f.delay = milliseconds(20);
  f.refusePictures = {4, 9};
  EXPECT_EQ(f.describe(), "delay=20,bad-crc,refuse-picture=4,refuse-picture=9");
  EXPECT_TRUE(f.any());
}

// ---- Pictures ----------------------------------------------------------------------

TEST(Card, PictureIsAssembledFromChunksInOrder) {
  Card card(setup(0));
  std::vector<uint8_t> picture(5000);
  for (std::size_t i = 0; i < picture.size(); ++i) picture[i] = static_cast<uint8_t>(i * 31 + 7);
  std::optional<StoredPicture> stored;
  for (std::size_t offset = 0; offset < picture.size(); offset += wire::kMaxChunkData) {
    const std::size_t n = std::min(wire::kMaxChunkData, picture.size() - offset);
    std::vector<uint8_t> data(picture.begin() + static_cast<std::ptrdiff_t>(offset),
                              picture.begin() + static_cast<std::ptrdiff_t>(offset + n));
    const Handled h =
        card.handle(request(0, wire::kPictureChunk,
                            chunk(12, static_cast<uint16_t>(picture.size()), static_cast<uint16_t>(offset), data)),
                    38400, kNow);
    ASSERT_TRUE(h.reply);
    EXPECT_EQ(decodeReply(*h.reply)->command, 0x85);
    EXPECT_EQ(h.picture.has_value(), offset + n == picture.size());
    if (h.picture) {
      stored = h.picture;
      EXPECT_EQ(
          h.log.back(), "card COM1 PICTURE number=12 bytes=5000 crc32=" + [&] {
            char text[9];
            std::snprintf(text, sizeof text, "%08x", crc32(picture));
            return std::string(text);
          }());
    }
  }
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->number, 12);
  EXPECT_EQ(stored->bytes, picture);
  ASSERT_EQ(card.pictures().count(12), 1u);
  EXPECT_EQ(card.pictures().at(12), picture);
}

struct SequenceCase {
  const char* name;
  std::vector<std::vector<uint8_t>> chunks;    // payloads in the order sent
  std::vector<uint8_t> answers;                // answer command of each
  std::optional<std::vector<uint8_t>> stored;  // picture 4 afterwards
};

class PictureSequences : public ::testing::TestWithParam<SequenceCase> {};

TEST_P(PictureSequences, AcceptOnlyContiguousChunks) {
  const SequenceCase& c = GetParam();
  Card card(setup(0));
  ASSERT_EQ(c.chunks.size(), c.answers.size());
  for (std::size_t i = 0; i < c.chunks.size(); ++i) {
    const auto answer = decodeReply(*card.handle(request(0, wire::kPictureChunk, c.chunks[i]), 38400, kNow).reply);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->command, c.answers[i]) << c.name << ", chunk " << i;
  }
  if (c.stored) {
    ASSERT_EQ(card.pictures().count(4), 1u) << c.name;
    EXPECT_EQ(card.pictures().at(4), *c.stored) << c.name;
  } else {
    EXPECT_EQ(card.pictures().count(4), 0u) << c.name;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, PictureSequences,
    ::testing::Values(
        SequenceCase{"in order", {chunk(4, 4, 0, {1, 2}), chunk(4, 4, 2, {3, 4})}, {0x85, 0x85}, {{1, 2, 3, 4}}},
        SequenceCase{"gap", {chunk(4, 4, 0, {1}), chunk(4, 4, 2, {3, 4})}, {0x85, wire::kNak}, std::nullopt},
        SequenceCase{"no first chunk", {chunk(4, 4, 2, {3, 4})}, {wire::kNak}, std::nullopt},
        SequenceCase{"repeated chunk",
                     {chunk(4, 4, 0, {1, 2}), chunk(4, 4, 0, {1, 2}), chunk(4, 4, 2, {3, 4})},
                     {0x85, 0x85, 0x85},
                     {{1, 2, 3, 4}}},
        SequenceCase{"other picture in between",
                     {chunk(4, 4, 0, {1, 2}), chunk(5, 2, 0, {9, 9}), chunk(4, 4, 2, {3, 4})},
                     {0x85, 0x85, wire::kNak},
                     std::nullopt},
        SequenceCase{"restarted",
                     {chunk(4, 4, 0, {1, 2}), chunk(4, 3, 0, {7, 8}), chunk(4, 3, 2, {9})},
                     {0x85, 0x85, 0x85},
                     {{7, 8, 9}}},
        SequenceCase{"empty picture", {chunk(4, 0, 0, {})}, {wire::kNak}, std::nullopt},
        SequenceCase{"empty picture over a stored one keeps it",
                     {chunk(4, 2, 0, {1, 2}), chunk(4, 0, 0, {})},
                     {0x85, wire::kNak},
                     {{1, 2}}}),
    CaseName());

// Sends a whole picture of `size` bytes as picture `number`; the answer to its first chunk that was not
// an acknowledgement, or the last acknowledgement.
Handled sendPicture(Card& card, uint16_t number, std::size_t size, uint8_t fill = 0x5A) {
  Handled h;
  for (std::size_t offset = 0; offset < size; offset += wire::kMaxChunkData) {
    const std::size_t n = std::min(wire::kMaxChunkData, size - offset);
    h = card.handle(request(0, wire::kPictureChunk,
                            chunk(number, static_cast<uint16_t>(size), static_cast<uint16_t>(offset),
                                  std::vector<uint8_t>(n, fill))),
                    38400, kNow);
    if (!h.reply || decodeReply(*h.reply)->command != (wire::kPictureChunk | wire::kAnswerBit)) return h;
  }
  return h;
}

std::size_t storeBytes(const Card& card) {
  std::size_t total = 0;
  for (const auto& [number, bytes] : card.pictures()) total += bytes.size();
  return total;
}

TEST(Card, PictureNumbersBeyondTheCardsAreRefused) {
  Card card(setup(0));
  for (const uint16_t number : {0, 4, 650, static_cast<int>(kMaxPictureNumber)}) {
    const Handled h = sendPicture(card, number, 10);
    EXPECT_EQ(decodeReply(*h.reply)->command, 0x85) << number;
    EXPECT_TRUE(h.picture) << number;
  }
  for (const uint16_t number : {static_cast<int>(kMaxPictureNumber) + 1, 3000, 65535}) {
    const Handled h = sendPicture(card, number, 10);
    const auto answer = decodeReply(*h.reply);
    EXPECT_EQ(answer->command, wire::kNak) << number;
    EXPECT_EQ(answer->payload, std::vector<uint8_t>{wire::kNakRefused}) << number;
    EXPECT_NE(h.log.back().find("-> nak refused (picture number " + std::to_string(number) + " beyond the card's 0.." +
                                std::to_string(kMaxPictureNumber) + ")"),
              std::string::npos)
        << h.log.back();
    EXPECT_EQ(card.pictures().count(number), 0u);
  }
  EXPECT_EQ(card.pictures().size(), 4u);
}

TEST(Card, TheStoreHoldsNoMoreThanACardCould) {
  Card card(setup(0));
  // 64 KiB pictures under 200 distinct numbers: they used to be kept, all 13 MB of them.
  std::size_t accepted = 0;
  for (uint16_t number = 4; number < 204; ++number) {
    const Handled h = sendPicture(card, number, 65535);
    if (h.picture) {
      ++accepted;
      continue;
    }
    const auto answer = decodeReply(*h.reply);
    EXPECT_EQ(answer->command, wire::kNak) << number;
    EXPECT_EQ(answer->payload, std::vector<uint8_t>{wire::kNakRefused}) << number;
    EXPECT_NE(h.log.back().find("does not fit"), std::string::npos) << h.log.back();
  }
  EXPECT_EQ(accepted, kPictureStoreBytes / 65535);
  EXPECT_LE(storeBytes(card), kPictureStoreBytes);
  EXPECT_EQ(card.pictures().size(), accepted);
  // Full, a picture still replaces one of its own number, and a smaller one fits where a larger went.
  const Handled again = sendPicture(card, 4, 65535, 0x11);
  ASSERT_TRUE(again.picture);
  EXPECT_EQ(card.pictures().at(4), std::vector<uint8_t>(65535, 0x11));
  EXPECT_TRUE(sendPicture(card, 5, 1000).picture);
  EXPECT_TRUE(sendPicture(card, 300, 60000).picture);  // into the room picture 5 gave up
  EXPECT_FALSE(sendPicture(card, 301, 65535).picture);
  EXPECT_LE(storeBytes(card), kPictureStoreBytes);
}

TEST(Card, Crc32MatchesTheStandardCheckValue) {
  const std::string text = "123456789";
  EXPECT_EQ(crc32(std::vector<uint8_t>(text.begin(), text.end())), 0xCBF43926u);
}

}  // namespace
}  // namespace cardsim
