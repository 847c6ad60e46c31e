// SPDX-FileCopyrightText: 2026 KT5200 tool suite authors
// SPDX-License-Identifier: GPL-3.0-or-later
//
// The server table over loopback: presence datagrams from real sockets, read
// back through the exported walk.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cstring>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "panelcore/Panelcore.h"
#include "panelcore/tests/TestSupport.h"
#include "testsupport/Environment.h"
#include "testsupport/UdpPort.h"
#include "testsupport/Wait.h"

namespace wire = panelcore::wire;
using panelcore::testing::Sender;
using testsupport::ExportedSandbox;
using testsupport::freeUdpPort;
using testsupport::ScopedEnv;
using testsupport::waitUntil;
using Record = std::array<uint8_t, 35>;

namespace {

// Starts the library's server table on a loopback UDP port, sends it presence datagrams and
// compares what the exported walk and counters report. An id is spread over the last four MAC
// bytes, and the MAC identifies an entry, so distinct ids make distinct entries and a repeated id
// updates one. Datagrams are taken in asynchronously, so tests poll until the expected state
// appears before they assert on it. The table is shared by the whole process: each test starts it,
// a second start replaces the first, and the fixture closes it afterwards.
wire::Presence presence(uint32_t id, const char* name, uint8_t hour = 10, uint8_t minute = 20) {
  wire::Presence p;
  p.mac[0] = 0x02;
  p.mac[1] = 0x4B;
  p.mac[2] = static_cast<uint8_t>(id >> 24);
  p.mac[3] = static_cast<uint8_t>(id >> 16);
  p.mac[4] = static_cast<uint8_t>(id >> 8);
  p.mac[5] = static_cast<uint8_t>(id);
  const uint8_t lan[4] = {10, 1, static_cast<uint8_t>(id >> 8), static_cast<uint8_t>(id)};
  std::memcpy(p.lanIp, lan, 4);
  std::memcpy(p.name, name, strnlen(name, 16));
  p.typeCode = static_cast<uint8_t>(id % 5);
  p.hour = hour;
  p.minute = minute;
  return p;
}

// Copies each record out before the next call overwrites the buffer, until a call returns 0. A
// table that is empty or not running gives an empty list, so polling conditions can use this
// without a special case.
std::vector<Record> walk() {
  std::vector<Record> out;
  Record r{};
  for (int32_t more = PX_ServerTableFindFirst(r.data(), 0); more != 0; more = PX_ServerTableFindNext(r.data(), 0))
    out.push_back(r);
  return out;
}

// The counters of PX_ServerTableStats, by field.
struct Counters {
  // All fields are widened to 64 bits, although the last three take 4 bytes each in the raw
  // buffer.
  uint64_t datagrams, malformed, droppedFull, entries, capacity, running;
};
Counters counters() {
  namespace f = libaccess::tablestats;
  uint8_t b[libaccess::kServerTableStatsSize];
  // Throwing keeps a failed read from passing for a set of zero counters.
  if (PX_ServerTableStats(b, sizeof b) == 0) throw std::runtime_error("PX_ServerTableStats failed");
  return {f::read(b, f::kDatagrams, 8), f::read(b, f::kMalformed, 8), f::read(b, f::kDroppedFull, 8),
          f::read(b, f::kEntries, 4),   f::read(b, f::kCapacity, 4),  f::read(b, f::kRunning, 4)};
}

// The name takes bytes 10 to 25 of the record. A name of 16 characters has no terminator, so the
// length has to be bounded.
std::string nameOf(const Record& r) {
  const char* p = reinterpret_cast<const char*>(r.data() + 10);
  return std::string(p, strnlen(p, 16));
}

class LibraryServerTable : public ::testing::Test {
 protected:
  // Stops the table even after a failed ASSERT, so the next test does not find it running.
  void TearDown() override { PX_ServerTableClose(); }
  ExportedSandbox sandbox;
  // Picked anew for each test, so tests do not depend on a fixed port being free.
  int port = freeUdpPort();
};

}  // namespace

TEST_F(LibraryServerTable, AnnouncedControllersAppearWithTheirFieldsAndSourceAddress) {
  // The second argument is the life cycle in minutes, so at 35 nothing ages out during the test.
  ASSERT_NE(PX_ServerTableInitial(port, 35), 0);
  Sender sender(port);
  sender.send(wire::encodePresence(presence(7, "Gate", 9, 5)));
  ASSERT_TRUE(waitUntil([] { return walk().size() == 1; }));
  const Record r = walk()[0];
  const wire::Presence p = presence(7, "Gate", 9, 5);
  EXPECT_EQ(0, std::memcmp(r.data(), p.mac, 6));
  EXPECT_EQ(0, std::memcmp(r.data() + 6, p.lanIp, 4));
  EXPECT_EQ(nameOf(r), "Gate");
  EXPECT_EQ(r[26], 7 % 5);
  EXPECT_EQ((std::array<uint8_t, 4>{r[27], r[28], r[29], r[30]}), (std::array<uint8_t, 4>{127, 0, 0, 1}));
  // The source port is stored high byte first: 195 and 80 would be 195 * 256 + 80 = 50000.
  EXPECT_EQ(r[31] * 256 + r[32], sender.ownPort());
  EXPECT_EQ(r[33], 9);
  EXPECT_EQ(r[34], 5);
}

TEST_F(LibraryServerTable, ALaterDatagramUpdatesItsEntryInPlace) {
  ASSERT_NE(PX_ServerTableInitial(port, 35), 0);
  // Two sockets have two source ports, which lets the test see which one an entry was last heard
  // from.
  Sender a(port), b(port);
  a.send(wire::encodePresence(presence(1, "First", 8, 0)));
  a.send(wire::encodePresence(presence(2, "Other")));
  ASSERT_TRUE(waitUntil([] { return walk().size() == 2; }));
  b.send(wire::encodePresence(presence(1, "Renamed", 8, 1)));
  ASSERT_TRUE(waitUntil([] {
    const auto rs = walk();
    // Still two entries, with the renamed one first, so the update kept the entry's place and did
    // not remove and append it.
    return rs.size() == 2 && nameOf(rs[0]) == "Renamed";
  }));
  const Record r = walk()[0];
  EXPECT_EQ(r[34], 1);
  EXPECT_EQ(r[31] * 256 + r[32], b.ownPort());  // where it spoke from last
}

TEST_F(LibraryServerTable, EntriesAgeOutAfterTheLifeCycle) {
  // Must be set before the table starts and must outlive the waits below. It shortens a minute to
  // 100 ms.
  ScopedEnv minute("PANELCORE_MINUTE_MS", "100");
  ASSERT_NE(PX_ServerTableInitial(port, 2), 0);  // 200 ms with the short minute
  Sender sender(port);
  sender.send(wire::encodePresence(presence(1, "Leaving")));
  ASSERT_TRUE(waitUntil([] { return walk().size() == 1; }));
  // A controller that keeps talking stays while the silent one goes...
  ASSERT_TRUE(waitUntil([&] {
    // Repeats about every 20 ms, well within the 200 ms life, so this entry keeps being renewed
    // while the first one expires.
    sender.send(wire::encodePresence(presence(2, "Staying")));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const auto rs = walk();
    return rs.size() == 1 && nameOf(rs[0]) == "Staying";
  }));
  // ...until it falls silent too.
  EXPECT_TRUE(waitUntil([] { return walk().empty(); }));
}

TEST_F(LibraryServerTable, AMinuteLengthOutOfRangeKeepsTheRealMinuteAndSaysSo) {
  // 200000000 ms times the longest life cycle overflowed the clock's nanoseconds: every entry
  // counted as expired at once (and UBSan stopped the program).
  for (const char* value : {"200000000", "2147483647", "0", "-5", "abc"}) {
    // Scoped to one round, so each start sees its own value.
    ScopedEnv minute("PANELCORE_MINUTE_MS", value);
    ::testing::internal::CaptureStderr();
    // 65535 is the longest life accepted. With 200000000 ms a minute the product is about 1.3e19
    // ns, beyond the 9.2e18 that a signed 64-bit count can hold.
    const int32_t started = PX_ServerTableInitial(port, 65535);
    // The capture ends before the first assertion, so a failure message does not end up in the
    // captured text.
    const std::string err = ::testing::internal::GetCapturedStderr();
    // A bad value does not stop the start: the table runs with the real minute and reports the
    // setting on stderr.
    ASSERT_NE(started, 0) << value;
    EXPECT_NE(err.find(std::string("PANELCORE_MINUTE_MS=") + value + " is not a whole number of milliseconds"),
              std::string::npos)
        << value << ": " << err;
    EXPECT_NE(err.find("real minute of 60000 ms"), std::string::npos) << err;
    Sender sender(port);
    sender.send(wire::encodePresence(presence(3, "Kept")));
    EXPECT_TRUE(waitUntil([] { return walk().size() == 1; })) << value;
    // Gives an entry that was wrongly counted as expired time to disappear before the second look.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(walk().size(), 1u) << value << ": the entry aged out at once";
    PX_ServerTableClose();
  }
}

TEST_F(LibraryServerTable, LifeZeroKeepsEntries) {
  // A life of 0 turns ageing off and does not mean zero minutes. The short minute would make a
  // mistake here show quickly.
  ScopedEnv minute("PANELCORE_MINUTE_MS", "10");
  ASSERT_NE(PX_ServerTableInitial(port, 0), 0);
  Sender sender(port);
  sender.send(wire::encodePresence(presence(1, "Forever")));
  ASSERT_TRUE(waitUntil([] { return walk().size() == 1; }));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));  // thirty short minutes
  EXPECT_EQ(walk().size(), 1u);
}

TEST_F(LibraryServerTable, AFloodOfDistinctMacsStopsAt4096AndKnownOnesStillUpdate) {
  ASSERT_NE(PX_ServerTableInitial(port, 35), 0);
  Sender sender(port);
  // 6000 controllers, sent until the table has filled (loopback may drop under the burst).
  ASSERT_TRUE(waitUntil(
      [&] {
        // The whole range is sent again on each attempt. Ids already in the table just update, so
        // repeated passes fill the gaps left by lost datagrams.
        for (uint32_t id = 0; id < 6000; ++id) {
          sender.send(wire::encodePresence(presence(id, "Flood")));
          // A pause of 1 ms after each 256 sends gives the receiver a chance to drain its socket
          // buffer.
          if (id % 256 == 255) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return walk().size() >= 4096;
      },
      std::chrono::seconds(30)));
  auto rs = walk();
  ASSERT_EQ(rs.size(), 4096u);
  std::set<std::string> macs;
  for (const auto& r : rs) macs.insert(std::string(r.begin(), r.begin() + 6));
  // As many distinct MACs as records means that the flood produced no duplicate entry.
  EXPECT_EQ(macs.size(), 4096u);

  // A known controller updates; a new one is still turned away.
  const Record known = rs[100];
  // Reverses the packing done by presence(): MAC bytes 00 00 12 34 give back id 0x1234, so the
  // datagram hits this very entry.
  const uint32_t id = (uint32_t{known[2]} << 24) | (uint32_t{known[3]} << 16) | (uint32_t{known[4]} << 8) | known[5];
  sender.send(wire::encodePresence(presence(id, "Updated")));
  // The flood used ids 0 to 5999, so 99999 cannot already be in the table.
  sender.send(wire::encodePresence(presence(99999, "Newcomer")));
  ASSERT_TRUE(waitUntil([&] {
    for (const auto& r : walk())
      if (std::memcmp(r.data(), known.data(), 6) == 0) return nameOf(r) == "Updated";
    // Reached when the entry is missing from the walk, which must not count as updated.
    return false;
  }));
  rs = walk();
  EXPECT_EQ(rs.size(), 4096u);
  for (const auto& r : rs) EXPECT_NE(nameOf(r), "Newcomer");
  // The counters say so: the table is full, and each turned-away newcomer is counted.
  const Counters c = counters();
  EXPECT_EQ(c.entries, 4096u);
  EXPECT_EQ(c.capacity, 4096u);
  // One datagram for each stored entry and one for the update is the least there can be. Repeated
  // passes add more, so the check is a lower bound.
  EXPECT_GE(c.datagrams, 4096u + 1u);
  EXPECT_EQ(c.malformed, 0u);
  EXPECT_GE(c.droppedFull, 1u);
  sender.send(wire::encodePresence(presence(99998, "Another")));
  // Compares with the earlier snapshot, because the flood has already raised this counter by an
  // amount that varies from run to run.
  EXPECT_TRUE(waitUntil([&] { return counters().droppedFull > c.droppedFull; }));
  EXPECT_EQ(counters().entries, 4096u);
}

TEST_F(LibraryServerTable, DatagramsThatAreNotPresenceAreIgnoredAndLoseNothing) {
  ASSERT_NE(PX_ServerTableInitial(port, 35), 0);
  Sender sender(port);
  sender.send(wire::encodePresence(presence(1, "Kept")));
  ASSERT_TRUE(waitUntil([] { return walk().size() == 1; }));
  auto shortOne = wire::encodePresence(presence(2, "Short"));
  // One byte short, so a length check that allowed a missing tail would let it in.
  shortOne.pop_back();
  auto longOne = wire::encodePresence(presence(3, "Long"));
  // Begins with a complete valid message, so it must be refused for its length and not cut down to
  // the part that fits.
  longOne.resize(1500, 0xEE);
  // Uses the MAC of the entry already stored. If the magic were not checked, the name "Kept" would
  // be overwritten.
  auto badMagic = wire::encodePresence(presence(1, "Overwrite"));
  badMagic[0] = 'X';
  // The empty vector is sent as a datagram of length 0, which UDP allows and the receiver must
  // survive.
  for (const auto& d : {shortOne, longOne, badMagic, std::vector<uint8_t>{}, std::vector<uint8_t>(34, 0)})
    sender.send(d);
  // Sent last from the same socket, so once this entry shows up the five bad datagrams before it
  // have been dealt with.
  sender.send(wire::encodePresence(presence(4, "After")));
  ASSERT_TRUE(waitUntil([] { return walk().size() == 2; }));
  const auto rs = walk();
  EXPECT_EQ(nameOf(rs[0]), "Kept");
  EXPECT_EQ(nameOf(rs[1]), "After");
  // Each refused datagram is counted as malformed; the two good ones as taken.
  const Counters c = counters();
  EXPECT_EQ(c.malformed, 5u);
  EXPECT_EQ(c.datagrams, 2u);
  EXPECT_EQ(c.droppedFull, 0u);
}

TEST_F(LibraryServerTable, CountersStartAtZeroWithEachStartAndNeedAWholeBuffer) {
  ASSERT_NE(PX_ServerTableInitial(port, 35), 0);
  Sender sender(port);
  // Goes out before the good datagram, so it has been counted by the time the entry appears.
  sender.send(std::vector<uint8_t>(3, 0));
  sender.send(wire::encodePresence(presence(1, "One")));
  ASSERT_TRUE(waitUntil([] { return walk().size() == 1; }));
  Counters c = counters();
  EXPECT_EQ(c.datagrams, 1u);
  EXPECT_EQ(c.malformed, 1u);
  EXPECT_EQ(c.entries, 1u);
  EXPECT_EQ(c.running, 1u);

  // A buffer that is null or short is refused and left as it was.
  std::vector<uint8_t> shortBuffer(libaccess::kServerTableStatsSize - 1, 0xA5);
  EXPECT_EQ(PX_ServerTableStats(shortBuffer.data(), static_cast<int32_t>(shortBuffer.size())), 0);
  EXPECT_EQ(shortBuffer, std::vector<uint8_t>(shortBuffer.size(), 0xA5));
  EXPECT_EQ(PX_ServerTableStats(nullptr, libaccess::kServerTableStatsSize), 0);

  // A new start counts afresh; a closed table says it is not running.
  ASSERT_NE(PX_ServerTableInitial(port, 35), 0);
  c = counters();
  // The counters are unsigned, so a sum of 0 means that each of the four is 0.
  EXPECT_EQ(c.datagrams + c.malformed + c.droppedFull + c.entries, 0u);
  PX_ServerTableClose();
  // The counters can still be read after the close, which is how a caller tells a stopped table
  // from an idle one.
  c = counters();
  EXPECT_EQ(c.running, 0u);
  EXPECT_EQ(c.entries, 0u);
}

TEST_F(LibraryServerTable, StartFailsOnPortsItCannotHave) {
  // Taken by someone else, on all addresses.
  const int taken = ::socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_ANY);
  a.sin_port = htons(static_cast<uint16_t>(port));
  ASSERT_EQ(::bind(taken, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  EXPECT_EQ(PX_ServerTableInitial(port, 35), 0);
  ::close(taken);
  // Values above 65535 must be refused and not cut to 16 bits: 65536 and 1 << 20 would both become
  // 0, which asks the system for any free port.
  for (int32_t bad : {0, -1, 65536, 1 << 20}) EXPECT_EQ(PX_ServerTableInitial(bad, 35), 0) << bad;
  // These lie just outside the accepted life cycles of 0 to 65535.
  for (int32_t badLife : {-1, 65536}) EXPECT_EQ(PX_ServerTableInitial(port, badLife), 0) << badLife;
  // A table that did not start reads as empty.
  Record r{};
  // The pattern shows that a walk without a result leaves the caller's record alone.
  r.fill(0x3C);
  EXPECT_EQ(PX_ServerTableFindFirst(r.data(), 0), 0);
  EXPECT_EQ(PX_ServerTableFindNext(r.data(), 0), 0);
  EXPECT_EQ(r, [] {
    Record x;
    x.fill(0x3C);
    return x;
  }());
}

TEST_F(LibraryServerTable, ASecondStartRestartsOnTheNewPortWithAnEmptyTable) {
  ASSERT_NE(PX_ServerTableInitial(port, 35), 0);
  Sender first(port);
  first.send(wire::encodePresence(presence(1, "Old")));
  ASSERT_TRUE(waitUntil([] { return walk().size() == 1; }));

  const int second = freeUdpPort();
  ASSERT_NE(PX_ServerTableInitial(second, 35), 0);
  // The old entries go with the restart, before anything has been sent to the new port.
  EXPECT_TRUE(walk().empty());
  // The first port was let go: someone else can bind it on all addresses.
  const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_ANY);
  a.sin_port = htons(static_cast<uint16_t>(port));
  // A plain bind without address reuse succeeds only if the table no longer holds the first port.
  EXPECT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  ::close(fd);
  Sender now(second);
  now.send(wire::encodePresence(presence(2, "New")));
  ASSERT_TRUE(waitUntil([] { return walk().size() == 1; }));
  EXPECT_EQ(nameOf(walk()[0]), "New");
}

TEST_F(LibraryServerTable, CloseIsHarmlessTwiceAndAClosedTableReadsEmpty) {
  // Closing a table that is not running counts as success.
  EXPECT_NE(PX_ServerTableClose(), 0);  // nothing running
  ASSERT_NE(PX_ServerTableInitial(port, 35), 0);
  Sender sender(port);
  sender.send(wire::encodePresence(presence(1, "A")));
  sender.send(wire::encodePresence(presence(2, "B")));
  ASSERT_TRUE(waitUntil([] { return walk().size() == 2; }));
  Record r{};
  // Leaves a walk open with a second record still to come, so the zero after the close is not
  // simply the end of the list.
  ASSERT_NE(PX_ServerTableFindFirst(r.data(), 0), 0);
  PX_ServerTableClose();
  PX_ServerTableClose();
  EXPECT_EQ(PX_ServerTableFindNext(r.data(), 0), 0);  // the walk in progress ends with the table
  EXPECT_EQ(PX_ServerTableFindFirst(r.data(), 0), 0);
  // A null record gives 0 here, the same as no entry.
  EXPECT_EQ(PX_ServerTableFindFirst(nullptr, 0), 0);
  EXPECT_EQ(PX_ServerTableFindNext(nullptr, 0), 0);
  // The port is free again once Close has returned.
  ASSERT_NE(PX_ServerTableInitial(port, 35), 0);
}

TEST_F(LibraryServerTable, AWalkIsNeverTornWhileEntriesChange) {
  ASSERT_NE(PX_ServerTableInitial(port, 35), 0);
  // Each datagram fills the name with one letter and sets hour and minute to
  // that letter's index, so a record mixing two datagrams shows at once.
  std::atomic<bool> stop{false};
  // Sends from a thread of its own, so entries keep changing while the main thread walks the
  // table.
  std::thread writer([&] {
    Sender sender(port);
    for (uint32_t round = 0; !stop; ++round) {
      for (uint32_t id = 0; id < 64; ++id) {
        // The letter moves on by one each round, so two datagrams in a row for the same id always
        // differ: id 0 sends A in round 0 and B in round 1.
        const uint8_t k = static_cast<uint8_t>((round + id) % 26);
        const std::string name(16, static_cast<char>('A' + k));
        wire::Presence p = presence(id, "", k, k);
        // Copies all 16 letters without a terminator, so the whole name field takes part in the
        // check.
        std::memcpy(p.name, name.data(), 16);
        sender.send(wire::encodePresence(p));
      }
    }
  });
  // Waits for all 64 entries, so the walks below cover a full set that changes by updates and not
  // by growth.
  ASSERT_TRUE(waitUntil([] { return walk().size() == 64; }));
  int walks = 0;
  for (; walks < 300; ++walks) {
    std::set<std::string> macs;
    for (const auto& r : walk()) {
      // The hour serves as the reference: with 1 there, the minute must be 1 and each name byte
      // must be B.
      const uint8_t k = r[33];
      ASSERT_EQ(r[34], k);
      for (int i = 0; i < 16; ++i) ASSERT_EQ(r[10 + i], 'A' + k) << "walk " << walks;
      // Insertion reports false for a MAC already seen in this walk, which would mean that an
      // entry moved while the walk was going on.
      ASSERT_TRUE(macs.insert(std::string(r.begin(), r.begin() + 6)).second) << "a MAC twice in one walk";
    }
  }
  // The writer loops until it sees this flag, so it has to be set before the join.
  stop = true;
  writer.join();
}
