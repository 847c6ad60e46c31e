// SPDX-FileCopyrightText: 2026 KT5200 tool suite authors
// SPDX-License-Identifier: GPL-3.0-or-later
//
// The serial side of the library against a card played byte by byte on a
// pseudo-terminal: line settings, framing, addressing, answers, retries and
// the ways an answer can go wrong.
#include <gtest/gtest.h>
#include <termios.h>

#include <atomic>
#include <chrono>
#include <ctime>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "panelcore/Panelcore.h"
#include "panelcore/tests/TestSupport.h"
#include "testsupport/Environment.h"

namespace wire = panelcore::wire;
using panelcore::testing::PtyPeer;
using testsupport::ExportedSandbox;
using Bytes = std::vector<uint8_t>;
using Replies = std::vector<Bytes>;

namespace {

// Opens a library slot on a pseudo-terminal whose far end a scripted peer plays, then checks what
// the caller gets back against the frames the peer recorded. A test installs a responder that maps
// each request frame to the byte runs sent in reply, opens the slot, makes a library call and
// compares result, buffer and frame count. The responder runs on the peer's own thread, so state
// it shares with the test body is atomic or held under a mutex. Opening reports success as zero,
// while the other calls checked here report success as nonzero.
constexpr int32_t kOpened = 0;
constexpr int32_t kSlot = 8;
constexpr int32_t kPort = 5;
// The last two bytes are the milliseconds, low byte first: 0x2C + 0x01 * 256 = 300.
const Bytes kClock = {26, 12, 31, 23, 59, 58, 0x2C, 0x01};  // 2026-12-31 23:59:58.300

// Neighbouring bytes differ by 3, so a shifted or swapped block does not compare equal. Seeds up
// to 18 stay clear of wrapping, since the last byte is seed + 79 * 3 = seed + 237.
Bytes configBlock(uint8_t seed) {
  Bytes b(80);
  for (std::size_t i = 0; i < b.size(); ++i) b[i] = static_cast<uint8_t>(seed + i * 3);
  return b;
}

// The peer's initializer reads the sandbox's port directory, so the sandbox has to stay declared
// before it.
class LibrarySerialLink : public ::testing::Test {
 protected:
  // Runs before the members are destroyed, so the slot lets go of the line while the peer still
  // exists. It also runs after a failed ASSERT, which keeps an open slot from leaking into the
  // next test.
  void TearDown() override { PX_Close(kSlot); }
  ExportedSandbox sandbox;
  PtyPeer peer{sandbox.portsDir(), kPort};
};

}  // namespace

// The settings belong to the terminal and not to one descriptor, so the peer's own slave
// descriptor shows what the library set through its handle.
TEST_F(LibrarySerialLink, OpenSetsRawEightNOneAtTheRequestedRate) {
  const struct {
    int32_t baud;
    speed_t speed;
  } rates[] = {{9600, B9600}, {19200, B19200}, {38400, B38400}, {57600, B57600}, {115200, B115200}};
  for (const auto& r : rates) {
    ASSERT_EQ(PX_ComInitial(kSlot, kPort, r.baud, 1, 1, 0), kOpened) << r.baud;
    termios tio{};
    ASSERT_EQ(tcgetattr(peer.slaveFd(), &tio), 0);
    EXPECT_EQ(cfgetospeed(&tio), r.speed) << r.baud;
    EXPECT_EQ(cfgetispeed(&tio), r.speed) << r.baud;
    EXPECT_EQ(tio.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
    EXPECT_EQ(tio.c_cflag & (PARENB | CSTOPB | CRTSCTS), 0u);
    // Canonical mode would hold bytes back until a line end, echo would send answers back to the
    // card, and signal characters would swallow data bytes.
    EXPECT_EQ(tio.c_lflag & (ICANON | ECHO | ISIG), 0u);
    // Flow control would eat the bytes 0x11 and 0x13, and ICRNL would turn 0x0D into 0x0A, which
    // would corrupt binary frames.
    EXPECT_EQ(tio.c_iflag & (IXON | IXOFF | ICRNL), 0u);
    EXPECT_EQ(tio.c_oflag & OPOST, 0u);
    PX_Close(kSlot);
  }
  // Opening and closing five times must not put a frame on the line.
  EXPECT_TRUE(peer.received().empty());
}

TEST_F(LibrarySerialLink, OpenSucceedsWithNoCardAndASilentCardGetsEverySend) {
  // The arguments after the baud rate are timeout in seconds, retries and card address, here 1, 2
  // and 4.
  ASSERT_EQ(PX_ComInitial(kSlot, kPort, 115200, 1, 2, 4), kOpened);
  uint8_t clock[8] = {9, 9, 9, 9, 9, 9, 9, 9};
  EXPECT_EQ(PX_GetClock(kSlot, clock), 0);
  // The fill of nines shows that a failed read leaves the caller's buffer untouched.
  EXPECT_EQ(Bytes(clock, clock + 8), Bytes(8, 9));
  // One send and two retries of the same request.
  const auto frames = peer.received();
  ASSERT_EQ(frames.size(), 3u);
  for (const auto& f : frames) {
    EXPECT_EQ(f.address, 4);
    EXPECT_EQ(f.command, wire::kGetClock);
    // A retry repeats the sequence number, so an answer to any of the sends still matches the
    // request.
    EXPECT_EQ(f.sequence, frames[0].sequence);
    EXPECT_TRUE(f.payload.empty());
  }
}

TEST_F(LibrarySerialLink, ClockReadFillsTheRecordFromTheAnswer) {
  peer.setResponder([](const wire::Frame& f) { return Replies{PtyPeer::answer(f, kClock)}; });
  ASSERT_EQ(PX_ComInitial(kSlot, kPort, 38400, 1, 1, 0), kOpened);
  uint8_t clock[8] = {};
  ASSERT_NE(PX_GetClock(kSlot, clock), 0);
  EXPECT_EQ(Bytes(clock, clock + 8), kClock);
  // A good answer to the first send must end the call, although one retry was still allowed.
  EXPECT_EQ(peer.received().size(), 1u);
}

// Ways an answer to a clock read can arrive; each says whether the read must
// succeed and how many sends the card must have seen (timeout 1 s, 2 retries).
struct AnswerCase {
  const char* name;
  // Takes the request and the index of the send, counted from 0, and returns the byte runs to
  // write back. An empty list means silence.
  std::function<Replies(const wire::Frame& request, int sendIndex)> reply;
  bool succeeds;
  std::size_t sends;
};

// Has no fixture members, so the test body creates the sandbox and the peer itself and closes the
// slot at its end.
class AnswerTable : public ::testing::TestWithParam<AnswerCase> {};

// Flipping every bit of the last byte guarantees a different value, whatever the checksum was. The
// frame must not be empty.
Bytes withBadCrc(Bytes b) {
  b.back() ^= 0xFF;
  return b;
}

// Builds an answer that matches the request in command and sequence, so the address is the one
// reason left to reject it.
Bytes fromAddress(const wire::Frame& request, uint8_t address, Bytes payload) {
  wire::Frame f;
  f.address = address;
  f.command = request.command | wire::kAnswerBit;
  f.sequence = request.sequence;
  f.payload = std::move(payload);
  return wire::encodeFrame(f);
}

// The send count tells the two kinds of failure apart. An answer that is damaged or meant for
// something else is passed over and the call goes on, giving 1 + 2 retries = 3 sends. A matching
// answer that refuses, or that carries an unusable record, ends the call after 1 send.
std::vector<AnswerCase> answerCases() {
  return {
      {"clean", [](const wire::Frame& f, int) { return Replies{PtyPeer::answer(f, kClock)}; }, true, 1},
      {"first_send_lost",
       [](const wire::Frame& f, int i) { return i == 0 ? Replies{} : Replies{PtyPeer::answer(f, kClock)}; }, true, 2},
      {"garbage_first",
       [](const wire::Frame& f, int) {
         return Replies{{0x00, 0x13, 0x37}, PtyPeer::answer(f, kClock)};
       },
       true, 1},
      {"split_into_bytes",
       [](const wire::Frame& f, int) {
         Replies r;
         // Each byte becomes a run of its own, so the library has to put the frame together from
         // many small pieces.
         for (uint8_t b : PtyPeer::answer(f, kClock)) r.push_back({b});
         return r;
       },
       true, 1},
      {"bad_crc_then_good_on_retry",
       [](const wire::Frame& f, int i) {
         return Replies{i == 0 ? withBadCrc(PtyPeer::answer(f, kClock)) : PtyPeer::answer(f, kClock)};
       },
       true, 2},
      {"stray_sync_then_good_on_retry",
       [](const wire::Frame& f, int i) {
         // A stray sync byte announcing 500 bytes holds the first answer back; the retry starts clean.
         return i == 0 ? Replies{{0xA5, 0x00, 0x01, 0x00, 0xF4, 0x01}, PtyPeer::answer(f, kClock)}
                       : Replies{PtyPeer::answer(f, kClock)};
       },
       true, 2},
      {"bad_crc_always", [](const wire::Frame& f, int) { return Replies{withBadCrc(PtyPeer::answer(f, kClock))}; },
       false, 3},
      {"truncated_always",
       [](const wire::Frame& f, int) {
         Bytes b = PtyPeer::answer(f, kClock);
         // With three bytes missing the frame never completes, so each send runs into its timeout.
         b.resize(b.size() - 3);
         return Replies{b};
       },
       false, 3},
      {"other_address", [](const wire::Frame& f, int) { return Replies{fromAddress(f, 9, kClock)}; }, false, 3},
      {"other_address_then_right_one",
       [](const wire::Frame& f, int) {
         // The foreign answer has to be skipped without using up the send, because the right one
         // follows within the same wait.
         return Replies{fromAddress(f, 9, kClock), PtyPeer::answer(f, kClock)};
       },
       true, 1},
      {"stale_sequence",
       [](const wire::Frame& f, int) {
         wire::Frame stale = f;
         // The cast wraps the sequence, so a request numbered 0 gets a stale answer numbered 255.
         stale.sequence = static_cast<uint8_t>(f.sequence - 1);
         return Replies{PtyPeer::answer(stale, kClock)};
       },
       false, 3},
      {"wrong_command",
       [](const wire::Frame& f, int) {
         wire::Frame other = f;
         // The sequence still matches here, so the command alone has to give the answer away as
         // belonging to another request.
         other.command = wire::kGetSysConfig;
         return Replies{PtyPeer::answer(other, configBlock(1))};
       },
       false, 3},
      {"refused", [](const wire::Frame& f, int) { return Replies{PtyPeer::nak(f)}; }, false, 1},
      {"record_out_of_range",
       [](const wire::Frame& f, int) {
         // The frame itself is well formed, but month 13 is not a date. Asking again would not
         // help, so one send is expected.
         return Replies{PtyPeer::answer(f, {26, 13, 1, 0, 0, 0, 0, 0})};
       },
       false, 1},
      {"record_too_short",
       [](const wire::Frame& f, int) {
         return Replies{PtyPeer::answer(f, {26, 12, 1})};
       },
       false, 1},
  };
}

INSTANTIATE_TEST_SUITE_P(LibraryClockRead, AnswerTable, ::testing::ValuesIn(answerCases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_P(AnswerTable, ClockReadOutcome) {
  ExportedSandbox sandbox;
  PtyPeer peer(sandbox.portsDir(), kPort);
  std::atomic<int> sends{0};
  const auto& c = GetParam();
  // The post-increment hands the responder the index of this send: 0 for the first, then 1 and 2
  // for the retries.
  peer.setResponder([&](const wire::Frame& f) { return c.reply(f, sends++); });
  ASSERT_EQ(PX_ComInitial(kSlot, kPort, 115200, 1, 2, 0), kOpened);
  uint8_t clock[8] = {7, 7, 7, 7, 7, 7, 7, 7};
  EXPECT_EQ(PX_GetClock(kSlot, clock) != 0, c.succeeds);
  // On failure the buffer must still hold its sevens, so a partly decoded record may not leak out.
  EXPECT_EQ(Bytes(clock, clock + 8), c.succeeds ? kClock : Bytes(8, 7));
  EXPECT_EQ(peer.received().size(), c.sends);
  PX_Close(kSlot);
}

TEST_F(LibrarySerialLink, FramesCarryTheCardAddressAndSetLedNumChangesIt) {
  peer.setResponder([](const wire::Frame& f) { return Replies{PtyPeer::answer(f, kClock)}; });
  // With 0 retries each read is one send, so the two frames below belong to the two reads.
  ASSERT_EQ(PX_ComInitial(kSlot, kPort, 9600, 1, 0, 17), kOpened);
  uint8_t clock[8];
  ASSERT_NE(PX_GetClock(kSlot, clock), 0);
  ASSERT_NE(PX_SetLEDNum(kSlot, 200), 0);
  ASSERT_NE(PX_GetClock(kSlot, clock), 0);
  const auto frames = peer.received();
  ASSERT_EQ(frames.size(), 2u);
  EXPECT_EQ(frames[0].address, 17);
  EXPECT_EQ(frames[1].address, 200);
  // A new request takes a new sequence number, unlike a retry, so a late answer to the first read
  // cannot pass for the second.
  EXPECT_NE(frames[0].sequence, frames[1].sequence);
}

TEST_F(LibrarySerialLink, ClockSetCarriesTheHostLocalTimeOfTheSend) {
  peer.setResponder([](const wire::Frame& f) { return Replies{PtyPeer::answer(f)}; });
  ASSERT_EQ(PX_ComInitial(kSlot, kPort, 57600, 1, 0, 3), kOpened);
  // The fine clock, as the library reads it: time() may lag it by a tick at a second's edge.
  const std::time_t before = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  ASSERT_NE(PX_SetClock(kSlot), 0);
  const std::time_t after = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  const auto frames = peer.received();
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_EQ(frames[0].command, wire::kSetClock);
  const auto clock = wire::decodeClock(frames[0].payload.data(), frames[0].payload.size());
  ASSERT_TRUE(clock);
  std::tm tm{};
  tm.tm_year = clock->year - 1900;
  tm.tm_mon = clock->month - 1;
  tm.tm_mday = clock->day;
  tm.tm_hour = clock->hour;
  tm.tm_min = clock->minute;
  tm.tm_sec = clock->second;
  // A negative value lets mktime work out whether daylight saving time applies, since the decoded
  // clock fields used here do not say.
  tm.tm_isdst = -1;
  const std::time_t sent = std::mktime(&tm);  // read back as local time
  // Both bounds are whole seconds, as is the time read back, so a send within the same second as
  // either bound still passes.
  EXPECT_GE(sent, before);
  EXPECT_LE(sent, after);
}

TEST_F(LibrarySerialLink, BroadcastClockSetAndTimeoutZeroSendOnceAndWaitForNothing) {
  // Address 255 reaches every card; none answers, so nothing is waited for even with a timeout.
  ASSERT_EQ(PX_ComInitial(kSlot, kPort, 38400, 10, 5, 255), kOpened);
  EXPECT_NE(PX_SetClock(kSlot), 0);
  // The call returns without waiting for an answer, so the peer's thread may not have read the
  // frame yet.
  ASSERT_TRUE(peer.waitForFrames(1));
  EXPECT_EQ(peer.received()[0].address, 255);
  // Reads and confirmed writes need one card that answers: refused without a send.
  uint8_t clock[8];
  Bytes block = configBlock(0);
  // The total of two frames checked at the end proves that these two refused calls sent nothing.
  EXPECT_EQ(PX_GetClock(kSlot, clock), 0);
  EXPECT_EQ(PX_SendSysConfig(kSlot, block.data(), 80), 0);

  // Timeout 0 on a single card: "no answer expected", the same single send.
  ASSERT_EQ(PX_ComInitial(kSlot, kPort, 38400, 0, 5, 1), kOpened);
  EXPECT_NE(PX_SetClock(kSlot), 0);
  ASSERT_TRUE(peer.waitForFrames(2));
  // A read is useless without an answer, so with timeout 0 it fails without sending, and the frame
  // count stays at 2.
  EXPECT_EQ(PX_GetClock(kSlot, clock), 0);
  const auto frames = peer.received();
  ASSERT_EQ(frames.size(), 2u);
  EXPECT_EQ(frames[1].address, 1);
  EXPECT_EQ(frames[1].command, wire::kSetClock);
}

TEST_F(LibrarySerialLink, ConfigReadAndConfirmedWrite) {
  std::mutex mutex;  // the card's block, shared with the peer's thread
  Bytes stored = configBlock(5);
  peer.setResponder([&](const wire::Frame& f) {
    std::lock_guard<std::mutex> lock(mutex);
    if (f.command == wire::kGetSysConfig) return Replies{PtyPeer::answer(f, stored)};
    if (f.command == wire::kSendSysConfig) {
      // Keeps the payload exactly as it came, so the comparison at the end covers all 80 bytes of
      // the write.
      stored = f.payload;
      return Replies{PtyPeer::answer(f)};
    }
    return Replies{};
  });
  ASSERT_EQ(PX_ComInitial(kSlot, kPort, 19200, 1, 1, 0), kOpened);
  Bytes block(80, 0xFF);
  ASSERT_NE(PX_GetSysConfig(kSlot, block.data(), 80), 0);
  EXPECT_EQ(block, configBlock(5));
  // Byte 21 is the card address and bytes 28 to 31 are the baud rate, low byte first: 0x0001C200
  // is 115200.
  block[21] = 12;
  block[28] = 0x00;
  block[29] = 0xC2;
  block[30] = 0x01;
  block[31] = 0x00;  // 115200
  ASSERT_NE(PX_SendSysConfig(kSlot, block.data(), 80), 0);
  std::lock_guard<std::mutex> lock(mutex);
  EXPECT_EQ(stored, block);
}

// A write counts as done when an answer with an empty payload arrives. Silence fails even if the
// card applied the block, because the caller cannot know that it did.
TEST_F(LibrarySerialLink, ConfigWriteIsOnlyGoodWhenConfirmed) {
  const struct {
    const char* name;
    std::function<Replies(const wire::Frame&)> reply;
  } cases[] = {
      {"refused", [](const wire::Frame& f) { return Replies{PtyPeer::nak(f)}; }},
      {"applied_without_answer", [](const wire::Frame&) { return Replies{}; }},
      {"answer_with_payload", [](const wire::Frame& f) { return Replies{PtyPeer::answer(f, {1})}; }},
  };
  for (const auto& c : cases) {
    // The responder is replaced before the slot is reopened, so each case starts on a fresh line
    // with its own behaviour.
    peer.setResponder(c.reply);
    ASSERT_EQ(PX_ComInitial(kSlot, kPort, 115200, 1, 0, 0), kOpened);
    Bytes block = configBlock(1);
    EXPECT_EQ(PX_SendSysConfig(kSlot, block.data(), 80), 0) << c.name;
    EXPECT_EQ(block, configBlock(1)) << c.name;
  }
}

TEST_F(LibrarySerialLink, ConfigReadOfTheWrongSizeFailsAndKeepsTheBuffer) {
  // The answer is valid as a frame but one byte short of a block, so the length check has to
  // reject it before anything is copied.
  peer.setResponder([](const wire::Frame& f) { return Replies{PtyPeer::answer(f, Bytes(79, 1))}; });
  ASSERT_EQ(PX_ComInitial(kSlot, kPort, 115200, 1, 0, 0), kOpened);
  Bytes block(80, 0xFF);
  EXPECT_EQ(PX_GetSysConfig(kSlot, block.data(), 80), 0);
  EXPECT_EQ(block, Bytes(80, 0xFF));
}

TEST_F(LibrarySerialLink, PicturesGoInChunksThatTheCardReassembles) {
  for (std::size_t length : {std::size_t{1}, std::size_t{1164}, std::size_t{2042}, std::size_t{2043}, std::size_t{5000},
                             std::size_t{65535}}) {
    ExportedSandbox box;
    PtyPeer card(box.portsDir(), kPort);
    std::mutex mutex;  // the assembly, shared with the peer's thread
    Bytes assembled;
    card.setResponder([&](const wire::Frame& f) {
      std::lock_guard<std::mutex> lock(mutex);
      const auto chunk = wire::decodePictureChunk(f.payload);
      // The offset must equal the bytes gathered so far, so a gap, a repeat or a swapped chunk is
      // refused and makes the whole send fail.
      if (!chunk || chunk->number != 650 || chunk->total != length || chunk->offset != assembled.size())
        return Replies{PtyPeer::nak(f)};
      assembled.insert(assembled.end(), chunk->data.begin(), chunk->data.end());
      return Replies{PtyPeer::answer(f)};
    });
    ASSERT_EQ(PX_ComInitial(kSlot, kPort, 115200, 1, 0, 0), kOpened);
    Bytes picture(length);
    // Mixing in the high byte makes each 256-byte stretch differ: index 0 gives 0, index 256 gives
    // 1. Chunks put together in the wrong order would show.
    for (std::size_t i = 0; i < length; ++i) picture[i] = static_cast<uint8_t>(i ^ (i >> 8));
    EXPECT_NE(PX_SendPicture(kSlot, 650, picture.data(), static_cast<int32_t>(length)), 0) << length;
    {
      std::lock_guard<std::mutex> lock(mutex);
      EXPECT_EQ(assembled, picture) << length;
    }
    // Rounds the division up, so a picture of 1 byte still needs one chunk and an exact multiple
    // needs no extra one.
    EXPECT_EQ(card.received().size(), (length + wire::kMaxChunkData - 1) / wire::kMaxChunkData) << length;
    // Closes before this round's peer and sandbox are destroyed at the end of the loop body.
    PX_Close(kSlot);
  }
}

TEST_F(LibrarySerialLink, APictureStopsAtTheFirstRefusedChunk) {
  peer.setResponder([](const wire::Frame& f) {
    const auto chunk = wire::decodePictureChunk(f.payload);
    // Accepts the chunk at offset 0 and refuses any later one, so the failure falls in the middle
    // of the picture.
    return Replies{chunk && chunk->offset == 0 ? PtyPeer::answer(f) : PtyPeer::nak(f)};
  });
  ASSERT_EQ(PX_ComInitial(kSlot, kPort, 115200, 1, 3, 0), kOpened);
  Bytes picture(6000, 0x55);
  EXPECT_EQ(PX_SendPicture(kSlot, 4, picture.data(), 6000), 0);
  EXPECT_EQ(peer.received().size(), 2u);  // the refused chunk is neither retried nor followed
}

TEST_F(LibrarySerialLink, ReopeningASlotClosesItsOldLineFirst) {
  // Gives the sandbox a second line, COM6, so the slot has somewhere to move to.
  PtyPeer other(sandbox.portsDir(), 6);
  ASSERT_EQ(PX_ComInitial(kSlot, kPort, 38400, 1, 0, 0), kOpened);
  // One user per line: while slot 8 holds COM5, another slot cannot open it.
  EXPECT_NE(PX_ComInitial(9, kPort, 38400, 1, 0, 0), kOpened);
  // Slot 8 again, on the same port: the old line goes first, so this works.
  ASSERT_EQ(PX_ComInitial(kSlot, kPort, 9600, 1, 0, 0), kOpened);
  // Slot 8 moves to COM6; COM5 is free again.
  ASSERT_EQ(PX_ComInitial(kSlot, 6, 38400, 1, 0, 0), kOpened);
  // Slot 9 can open COM5 only if slot 8 really released it on moving.
  EXPECT_EQ(PX_ComInitial(9, kPort, 38400, 1, 0, 0), kOpened);
  PX_Close(9);
  // A failed open of an open slot leaves the slot closed.
  EXPECT_NE(PX_ComInitial(kSlot, 7, 38400, 1, 0, 0), kOpened);
  // A call on a closed slot reports failure.
  EXPECT_EQ(PX_SetClock(kSlot), 0);
  // COM6 was slot 8's last line, so opening it from slot 9 shows that the failed open still
  // released it.
  EXPECT_EQ(PX_ComInitial(9, 6, 38400, 1, 0, 0), kOpened);
  PX_Close(9);
}

TEST_F(LibrarySerialLink, ALineWhoseOtherEndHasGoneFailsPromptly) {
  // Held by pointer so that the peer can be destroyed in the middle of the test, while the slot is
  // still open.
  auto card = std::make_unique<PtyPeer>(sandbox.portsDir(), 7);
  // Waiting out each of the 11 sends would take about 110 s, so the read has to notice the dead
  // line instead of using up its timeouts.
  ASSERT_EQ(PX_ComInitial(kSlot, 7, 38400, 10, 10, 0), kOpened);
  card.reset();  // both ends of the pseudo-terminal go away
  uint8_t clock[8];
  EXPECT_EQ(PX_GetClock(kSlot, clock), 0);
}
