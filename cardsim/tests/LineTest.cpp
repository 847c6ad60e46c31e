// SPDX-FileCopyrightText: 2026 KT5200 tool suite authors
// SPDX-License-Identifier: GPL-3.0-or-later

#include <gtest/gtest.h>

#include "CaseName.h"
#include "cardsim/core/Line.h"

namespace cardsim {
namespace {

namespace wire = panelcore::wire;
using namespace std::chrono;

std::vector<uint8_t> frameBytes(uint8_t address, uint8_t command, std::vector<uint8_t> payload = {}) {
  wire::Frame f;
  f.address = address;
  f.command = command;
  f.sequence = 1;
  f.payload = std::move(payload);
  return wire::encodeFrame(f);
}

CardSetup card(const char* port, uint8_t address, uint32_t baud) {
  CardSetup s;
  s.port = port;
  s.address = address;
  s.baud = baud;
  return s;
}

const MonoTime t0 = MonoTime(seconds(1000));

TEST(LineTiming, ByteTimeIsTenBitsAtTheRate) {
  EXPECT_EQ(byteTime(9600).count(), 1041666);
  EXPECT_EQ(byteTime(115200).count(), 86805);
  EXPECT_EQ(byteTime(0).count(), 0);
}

struct DueCase {
  std::size_t total;
  long long perByteUs;
  long long elapsedUs;
  std::size_t due;
};

class BytesDue : public ::testing::TestWithParam<DueCase> {};

TEST_P(BytesDue, CountsBytesCompletelyOnTheLine) {
  const DueCase& c = GetParam();
  EXPECT_EQ(bytesDue(c.total, t0, microseconds(c.perByteUs), t0 + microseconds(c.elapsedUs)), c.due);
}

INSTANTIATE_TEST_SUITE_P(Table, BytesDue,
                         ::testing::Values(DueCase{16, 1000, 0, 0}, DueCase{16, 1000, 999, 0},
                                           DueCase{16, 1000, 1000, 1}, DueCase{16, 1000, 15999, 15},
                                           DueCase{16, 1000, 16000, 16}, DueCase{16, 1000, 99000, 16},
                                           DueCase{16, 0, 0, 16}, DueCase{16, 1000, -5, 0}));

TEST(LineReceive, PacedFrameIsReceivedAfterItsBytesCouldCrossTheLine) {
  Line line("COM1");
  const auto bytes = frameBytes(0, wire::kSendSysConfig, std::vector<uint8_t>(80, 1));
  // The bytes arrive in two pieces; the frame's time counts from the first byte.
  auto first = line.receive(bytes.data(), 40, t0, 9600, true);
  EXPECT_TRUE(first.empty());
  auto frames = line.receive(bytes.data() + 40, bytes.size() - 40, t0 + milliseconds(1), 9600, true);
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_EQ(frames[0].wireBytes, 88u);
  EXPECT_EQ(frames[0].receivedAt, t0 + byteTime(9600) * 88);
  EXPECT_EQ(frames[0].frame.payload.size(), 80u);
}

TEST(LineReceive, BackToBackFramesAreReceivedOneAfterTheOther) {
  Line line("COM1");
  auto bytes = frameBytes(0, wire::kGetClock);
  const auto second = frameBytes(1, wire::kGetClock);
  bytes.insert(bytes.end(), second.begin(), second.end());
  auto frames = line.receive(bytes.data(), bytes.size(), t0, 19200, true);
  ASSERT_EQ(frames.size(), 2u);
  EXPECT_EQ(frames[0].receivedAt, t0 + byteTime(19200) * 8);
  EXPECT_EQ(frames[1].receivedAt, t0 + byteTime(19200) * 16);
  EXPECT_EQ(frames[1].frame.address, 1);
}

TEST(LineReceive, LateBytesAreNeverReceivedBeforeTheyArrive) {
  Line line("COM1");
  const auto bytes = frameBytes(0, wire::kGetClock);
  line.receive(bytes.data(), 3, t0, 115200, true);
  const auto arrival = t0 + seconds(2);  // the rest comes much later than the line speed explains
  auto frames = line.receive(bytes.data() + 3, bytes.size() - 3, arrival, 115200, true);
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_EQ(frames[0].receivedAt, arrival);
}

TEST(LineReceive, WithoutPacingFramesAreReceivedOnArrival) {
  Line line("COM1");
  const auto bytes = frameBytes(0, wire::kGetSysConfig);
  auto frames = line.receive(bytes.data(), bytes.size(), t0, 9600, false);
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_EQ(frames[0].receivedAt, t0);
}

TEST(LineReceive, NoiseAndDamagedFramesAreDiscardedAndTheNextFrameStillDecodes) {
  Line line("COM1");
  std::vector<uint8_t> bytes = {0x00, 0x13, 0x37};
  auto damaged = frameBytes(0, wire::kGetClock);
  damaged.back() ^= 1;
  bytes.insert(bytes.end(), damaged.begin(), damaged.end());
  const auto good = frameBytes(0, wire::kGetSysConfig);
  bytes.insert(bytes.end(), good.begin(), good.end());
  auto frames = line.receive(bytes.data(), bytes.size(), t0, 38400, false);
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_EQ(frames[0].frame.command, wire::kGetSysConfig);
  EXPECT_GT(line.takeDiscarded(), 0u);
  EXPECT_EQ(line.takeDiscarded(), 0u);  // reported once
}

TEST(LineTiming, SilenceLimitIsFourByteTimesButNotUnder20Ms) {
  EXPECT_EQ(silenceLimit(115200), milliseconds(20));
  EXPECT_EQ(silenceLimit(9600), milliseconds(20));
  EXPECT_EQ(silenceLimit(1200), byteTime(1200) * 4);  // 33.3 ms
  EXPECT_EQ(silenceLimit(300), byteTime(300) * 4);
}

const std::vector<uint8_t> kStrayHeader = {0xA5, 0x00, 0x01, 0x05, 0x00, 0x08};  // announces 2048 bytes

TEST(LineSilence, AnUnfinishedFrameIsGivenUpOnceTheLineFallsSilent) {
  for (const uint32_t baud : {9600u, 38400u, 115200u}) {
    Line line("COM1");
    EXPECT_FALSE(line.silenceDeadline(baud));
    line.receive(kStrayHeader.data(), kStrayHeader.size(), t0, baud, true);
    ASSERT_TRUE(line.silenceDeadline(baud));
    EXPECT_EQ(*line.silenceDeadline(baud), t0 + silenceLimit(baud));
    EXPECT_EQ(line.dropIfSilent(t0 + silenceLimit(baud) - microseconds(1), baud), 0u) << baud;
    EXPECT_EQ(line.dropIfSilent(t0 + silenceLimit(baud), baud), kStrayHeader.size()) << baud;
    EXPECT_FALSE(line.silenceDeadline(baud));
    // The next request decodes on its own, received by its own bytes' time.
    const auto request = frameBytes(0, wire::kGetClock);
    const MonoTime later = t0 + seconds(1);
    auto frames = line.receive(request.data(), request.size(), later, baud, true);
    ASSERT_EQ(frames.size(), 1u) << baud;
    EXPECT_EQ(frames[0].frame.command, wire::kGetClock);
    EXPECT_EQ(frames[0].receivedAt, later + byteTime(baud) * 8);
  }
}

TEST(LineSilence, BytesThatKeepComingHoldTheFrame) {
  Line line("COM1");
  const auto bytes = frameBytes(0, wire::kSendSysConfig, std::vector<uint8_t>(80, 7));
  MonoTime now = t0;
  // One byte every 15 ms: slow, but never silent for 20 ms.
  for (std::size_t i = 0; i + 1 < bytes.size(); ++i) {
    EXPECT_TRUE(line.receive(&bytes[i], 1, now, 115200, false).empty());
    now += milliseconds(15);
    EXPECT_EQ(line.dropIfSilent(now, 115200), 0u) << "byte " << i;
  }
  const auto frames = line.receive(&bytes.back(), 1, now, 115200, false);
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_EQ(frames[0].frame.payload, std::vector<uint8_t>(80, 7));
}

TEST(LineSilence, WithoutTheSilenceTheStrayHeaderSwallowsTheNextRequest) {
  // The contrast: bytes that follow within the limit belong to the frame the header began.
  Line line("COM1");
  line.receive(kStrayHeader.data(), kStrayHeader.size(), t0, 38400, false);
  const auto request = frameBytes(0, wire::kGetClock);
  EXPECT_TRUE(line.receive(request.data(), request.size(), t0 + milliseconds(5), 38400, false).empty());
  EXPECT_EQ(line.dropIfSilent(t0 + milliseconds(10), 38400), 0u);
}

TEST(LineDispatch, BroadcastReachesEveryCardAndNoneAnswers) {
  Line line("COM2");
  line.addCard(card("COM2", 0, 38400));
  line.addCard(card("COM2", 1, 38400));
  wire::Frame f;
  f.address = 255;
  f.command = wire::kSetClock;
  f.payload.resize(8);
  wire::encodeClock(toClockRecord(WallClock::now() + hours(1)), f.payload.data());
  std::vector<std::string> log;
  const auto results = line.dispatch(f, 38400, WallClock::now(), log);
  ASSERT_EQ(results.size(), 2u);
  for (const CardResult& r : results) EXPECT_FALSE(r.handled.reply);
  for (const Card& c : line.cards()) EXPECT_GT(c.clockOffset(), minutes(59));
  EXPECT_TRUE(log.empty());
}

TEST(LineDispatch, OnlyTheAddressedCardOfSeveralAnswers) {
  Line line("COM2");
  line.addCard(card("COM2", 0, 38400));
  line.addCard(card("COM2", 7, 38400));
  wire::Frame f;
  f.address = 7;
  f.command = wire::kGetClock;
  std::vector<std::string> log;
  const auto results = line.dispatch(f, 38400, WallClock::now(), log);
  ASSERT_EQ(results.size(), 1u);
  EXPECT_EQ(results[0].card, 1u);
  EXPECT_TRUE(results[0].handled.reply);
}

struct UnclaimedCase {
  const char* name;
  uint8_t address;
  uint8_t command;
  const char* logged;
};

class LineUnclaimed : public ::testing::TestWithParam<UnclaimedCase> {};

TEST_P(LineUnclaimed, FramesNoCardTakesAreOnlyLogged) {
  const UnclaimedCase& c = GetParam();
  Line line("COM3");
  line.addCard(card("COM3", 2, 9600));
  wire::Frame f;
  f.address = c.address;
  f.command = c.command;
  std::vector<std::string> log;
  EXPECT_TRUE(line.dispatch(f, 9600, WallClock::now(), log).empty()) << c.name;
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0], c.logged);
}

INSTANTIATE_TEST_SUITE_P(
    Table, LineUnclaimed,
    ::testing::Values(
        UnclaimedCase{"other address", 3, wire::kGetClock, "line COM3 addr=3 GET_CLOCK -> no card at this address"},
        UnclaimedCase{"an echoed answer", 2, 0x81,
                      "line COM3 addr=2 command=0x81 -> ignored (an answer, not a request)"},
        UnclaimedCase{"a NAK", 2, wire::kNak, "line COM3 addr=2 command=0xff -> ignored (an answer, not a request)"}),
    CaseName());

}  // namespace
}  // namespace cardsim
