// SPDX-FileCopyrightText: 2026 KT5200 tool suite authors
// SPDX-License-Identifier: GPL-3.0-or-later
//
// The server table under a hostile flood on loopback: a million datagrams of
// every shape (random garbage of 0..1500 bytes, truncated, oversized and damaged
// presence datagrams, valid ones from random MACs, duplicates) while genuine
// controllers keep announcing and a reader keeps walking the table.
//
// The table is the library's own ServerTable with its walk, driven directly so
// that its counters can be read back; the exported PX_ServerTable* calls are
// thin wrappers over these two objects.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <mutex>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <unordered_set>
#include <vector>

#include "panelcore/src/ServerTable.h"
#include "panelcore/tests/TestSupport.h"
#include "panelcore/wire/Wire.h"
#include "testsupport/Environment.h"
#include "testsupport/UdpPort.h"
#include "testsupport/Wait.h"

namespace wire = panelcore::wire;
using panelcore::ServerTable;
using panelcore::TableWalk;
using panelcore::testing::Sender;
using testsupport::ExportedSandbox;
using testsupport::freeUdpPort;
using testsupport::ScopedEnv;
using testsupport::waitUntil;
using Record = ServerTable::Record;
using Bytes = std::vector<uint8_t>;

namespace {

// The first MAC byte tells where a datagram came from.
constexpr uint8_t kGenuine = 0x02;  // the controllers that announce throughout
constexpr uint8_t kRandom = 0x06;   // valid datagrams from random MACs
constexpr uint8_t kPoison = 0x0A;   // invalid datagrams built around a presence: must never show

constexpr std::size_t kFloodDatagrams = 1'000'000;
constexpr int kSenderThreads = 4;
constexpr int kGenuineControllers = 16;

uint64_t macKey(const uint8_t* mac) {
  uint64_t key = 0;
  for (int i = 0; i < 6; ++i) key = (key << 8) | mac[i];
  return key;
}

// A presence datagram whose fields all follow from its MAC and a version k, so
// a record that mixes two datagrams (a torn record) is seen at once: the name
// is 16 times the letter 'A' + k, type code, hour and minute are k, and the LAN
// address repeats the last four MAC bytes.
wire::Presence presence(uint8_t origin, uint64_t id, uint8_t k) {
  wire::Presence p;
  p.mac[0] = origin;
  for (int i = 1; i < 6; ++i) p.mac[i] = static_cast<uint8_t>(id >> (8 * (5 - i)));
  std::memcpy(p.lanIp, p.mac + 2, 4);
  std::memset(p.name, 'A' + k, sizeof p.name);
  p.typeCode = k;
  p.hour = k;
  p.minute = k;
  return p;
}

// What is wrong with a record, or "" when it is one whole datagram of the scheme above.
std::string fault(const Record& r) {
  const uint8_t k = r[26];
  if (r[0] != kGenuine && r[0] != kRandom) return "a MAC that no valid datagram carried";
  if (k >= 26 || r[33] != k || r[34] != k) return "type code, hour and minute disagree";
  for (int i = 0; i < 16; ++i)
    if (r[10 + i] != 'A' + k) return "the name is not of the same datagram";
  if (std::memcmp(r.data() + 6, r.data() + 2, 4) != 0) return "the LAN address is not of the same controller";
  if (r[27] != 127 || r[28] != 0 || r[29] != 0 || r[30] != 1) return "the WAN address is not loopback";
  return "";
}

std::string hexMac(const Record& r) {
  char text[18];
  std::snprintf(text, sizeof text, "%02x-%02x-%02x-%02x-%02x-%02x", r[0], r[1], r[2], r[3], r[4], r[5]);
  return text;
}

// One sender thread's share of the flood: what it sent and which MACs it sent validly.
struct FloodShare {
  std::size_t sent = 0;
  std::size_t valid = 0;
  std::size_t garbage = 0, truncated = 0, oversized = 0, damaged = 0, duplicates = 0;
  std::unordered_set<uint64_t> validMacs;
};

// Makes the next hostile datagram; valid ones add their MAC to the share.
class FloodMaker {
 public:
  FloodMaker(uint64_t seed, int thread) : rng_(seed), thread_(static_cast<uint64_t>(thread)) {}

  Bytes next(FloodShare& share) {
    const int kind = pick(0, 99);
    if (kind < 30) return garbage(share);
    if (kind < 45) {  // a presence cut short, 0..33 bytes
      Bytes d = poisoned();
      d.resize(static_cast<std::size_t>(pick(0, static_cast<int>(wire::kPresenceDatagramSize) - 1)));
      ++share.truncated;
      return d;
    }
    if (kind < 60) {  // a whole presence with more after it: 35..1500 bytes, often right at the receive limit
      Bytes d = poisoned();
      const int edge = pick(0, 3);
      const std::size_t length = edge == 0 ? 64 : edge == 1 ? 65 : static_cast<std::size_t>(pick(35, 1500));
      d.resize(length, static_cast<uint8_t>(pick(0, 255)));
      ++share.oversized;
      return d;
    }
    if (kind < 70) {  // the right length with a damaged magic or version
      Bytes d = poisoned();
      d[static_cast<std::size_t>(pick(0, 4))] ^= static_cast<uint8_t>(pick(1, 255));
      ++share.damaged;
      return d;
    }
    if (kind < 88 || recentFill_ == 0) {  // valid, from a MAC nobody used before
      const uint64_t id = (thread_ << 32) | fresh_++;
      recent_[recentNext_++ % recent_.size()] = id;
      if (recentFill_ < recent_.size()) ++recentFill_;
      if (early_.size() < 1024) early_.push_back(id);
      return valid(share, id);
    }
    // valid, a MAC sent before (with a new version of its fields): one of the
    // first ones, likely in the table, or a recent one, likely turned away
    ++share.duplicates;
    if (pick(0, 1) == 0)
      return valid(share, early_[static_cast<std::size_t>(pick(0, static_cast<int>(early_.size()) - 1))]);
    return valid(share, recent_[static_cast<std::size_t>(pick(0, static_cast<int>(recentFill_) - 1))]);
  }

 private:
  int pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(rng_); }

  Bytes valid(FloodShare& share, uint64_t id) {
    const wire::Presence p = presence(kRandom, id, static_cast<uint8_t>(pick(0, 25)));
    share.validMacs.insert(macKey(p.mac));
    ++share.valid;
    return wire::encodePresence(p);
  }

  Bytes poisoned() {
    return wire::encodePresence(presence(kPoison, (thread_ << 32) | fresh_++, static_cast<uint8_t>(pick(0, 25))));
  }

  Bytes garbage(FloodShare& share) {
    Bytes d(static_cast<std::size_t>(pick(0, 1500)));
    for (auto& b : d) b = static_cast<uint8_t>(rng_());
    // Random bytes of presence length could in theory decode; such a datagram is not garbage.
    if (wire::decodePresence(d.data(), d.size())) d[4] ^= 0xFF;
    ++share.garbage;
    return d;
  }

  std::mt19937_64 rng_;
  uint64_t thread_;
  uint32_t fresh_ = 1;
  std::array<uint64_t, 256> recent_{};
  std::size_t recentNext_ = 0, recentFill_ = 0;
  std::vector<uint64_t> early_;
};

uint64_t counted(ServerTable& table) {
  const ServerTable::Stats s = table.stats();
  return s.accepted + s.malformed + s.droppedFull;
}

}  // namespace

TEST(HostileDatagrams, AMillionDatagramsOfEveryShapeLeaveTheTableBoundedWholeAndHonest) {
  ExportedSandbox sandbox;
  // A short minute so that entries age out during the flood: life 20 x 50 ms = 1 s.
  ScopedEnv minute("PANELCORE_MINUTE_MS", "50");
  const int port = freeUdpPort();
  ServerTable table;
  ASSERT_TRUE(table.start(port, 20));
  TableWalk& walk = TableWalk::instance();

  // Keep the datagrams in flight within what the receive buffer holds, so the
  // kernel drops few and the genuine controllers are heard throughout. A
  // loopback datagram of up to 1500 bytes takes at most about 2.3 KiB of it.
  const int granted = table.stats().receiveBufferBytes;
  const uint64_t window = std::max<uint64_t>(64, static_cast<uint64_t>(granted) / 2 / 2304);
  std::atomic<uint64_t> inFlightBase{0};  // datagrams sent by anyone, for the window
  std::atomic<bool> genuineStop{false}, readerStop{false};

  // Genuine controllers announce first and then throughout, one datagram each every 20 ms.
  std::atomic<std::size_t> genuineSent{0};
  std::atomic<int> genuineRound{0};
  std::thread genuine([&] {
    Sender sender(port);
    for (uint8_t k = 0; !genuineStop; k = static_cast<uint8_t>((k + 1) % 26)) {
      for (int id = 1; id <= kGenuineControllers; ++id)
        if (sender.send(wire::encodePresence(presence(kGenuine, static_cast<uint64_t>(id), k)))) {
          ++genuineSent;
          ++inFlightBase;
        }
      ++genuineRound;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  });
  ASSERT_TRUE(waitUntil([&] { return table.stats().entries == kGenuineControllers; }))
      << "the genuine controllers were not listed before the flood";

  // The reader walks the table as PX_ServerTableFindFirst/Next do, all the time.
  std::mutex faultsMutex;
  std::vector<std::string> faults;
  std::atomic<std::size_t> walks{0}, largestWalk{0}, largestTable{0};
  std::thread reader([&] {
    while (!readerStop) {
      Record r{};
      std::vector<Record> seen;
      for (bool more = walk.first(table, r.data()); more; more = walk.next(r.data())) seen.push_back(r);
      const std::size_t entries = table.stats().entries;
      largestTable = std::max(largestTable.load(), entries);
      largestWalk = std::max(largestWalk.load(), seen.size());
      std::string problem;
      if (seen.size() > ServerTable::kMaxEntries || entries > ServerTable::kMaxEntries)
        problem = "more than 4096 entries: walk " + std::to_string(seen.size()) + ", table " + std::to_string(entries);
      for (std::size_t i = 0; i < seen.size() && problem.empty(); ++i) {
        const std::string f = fault(seen[i]);
        if (!f.empty()) problem = hexMac(seen[i]) + ": " + f;
        if (i > 0 && macKey(seen[i - 1].data()) >= macKey(seen[i].data()))
          problem = hexMac(seen[i]) + ": out of order or twice in one walk";
      }
      if (!problem.empty()) {
        std::lock_guard<std::mutex> lock(faultsMutex);
        if (faults.size() < 20) faults.push_back("walk " + std::to_string(walks) + ": " + problem);
      }
      ++walks;
    }
  });

  std::vector<FloodShare> shares(kSenderThreads);
  std::vector<std::thread> senders;
  const uint64_t seed = std::random_device{}();
  const auto floodStart = std::chrono::steady_clock::now();
  for (int t = 0; t < kSenderThreads; ++t) {
    senders.emplace_back([&, t] {
      Sender sender(port);
      FloodMaker maker(seed + static_cast<uint64_t>(t), t);
      FloodShare& share = shares[static_cast<std::size_t>(t)];
      for (std::size_t i = 0; i < kFloodDatagrams / kSenderThreads; ++i) {
        if (i % 32 == 0) {
          while (inFlightBase.load() > counted(table) + window) std::this_thread::yield();
        }
        if (sender.send(maker.next(share))) {
          ++share.sent;
          ++inFlightBase;
        }
      }
    });
  }
  for (auto& s : senders) s.join();
  const double floodSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - floodStart).count();

  // Let the table take in what is still queued, then age out the flood's entries:
  // only the genuine controllers keep talking.
  waitUntil([&] { return counted(table) >= inFlightBase.load(); }, std::chrono::seconds(5));
  const int roundsBefore = genuineRound;
  ASSERT_TRUE(waitUntil([&] { return genuineRound >= roundsBefore + 3; }));
  readerStop = true;
  reader.join();

  const ServerTable::Stats atEnd = table.stats();
  const std::size_t genuineAtEnd = genuineSent;  // a round may be on its way: at most 16 not yet counted
  Record r{};
  std::vector<Record> listed;
  for (bool more = walk.first(table, r.data()); more; more = walk.next(r.data())) listed.push_back(r);
  // Once the flood's entries have aged out, the genuine controllers are all that is left.
  const bool settled = waitUntil([&] { return table.stats().entries == kGenuineControllers; });
  std::vector<Record> settledList;
  for (bool more = walk.first(table, r.data()); more; more = walk.next(r.data())) settledList.push_back(r);
  genuineStop = true;
  genuine.join();

  std::unordered_set<uint64_t> validMacs;
  std::size_t sent = 0, valid = 0, garbage = 0, truncated = 0, oversized = 0, damaged = 0, duplicates = 0;
  for (const auto& s : shares) {
    validMacs.insert(s.validMacs.begin(), s.validMacs.end());
    sent += s.sent;
    valid += s.valid;
    garbage += s.garbage;
    truncated += s.truncated;
    oversized += s.oversized;
    damaged += s.damaged;
    duplicates += s.duplicates;
  }
  std::ostringstream figures;
  figures << "seed " << seed << "; flood sent " << sent << " in " << floodSeconds << " s (garbage " << garbage
          << ", truncated " << truncated << ", oversized " << oversized << ", damaged " << damaged << ", valid "
          << valid << " of which duplicates " << duplicates << "), genuine sent " << genuineAtEnd << "; table counted "
          << (atEnd.accepted + atEnd.malformed + atEnd.droppedFull) << " (accepted " << atEnd.accepted << ", malformed "
          << atEnd.malformed << ", turned away full " << atEnd.droppedFull << "), receive buffer "
          << atEnd.receiveBufferBytes << " B, window " << window << "; walks " << walks << ", largest walk "
          << largestWalk << ", largest table " << largestTable << ", entries at the end " << listed.size();
  std::cout << "[ figures  ] " << figures.str() << std::endl;
  RecordProperty("figures", figures.str());

  {
    std::lock_guard<std::mutex> lock(faultsMutex);
    for (const auto& f : faults) ADD_FAILURE() << f;
  }
  EXPECT_EQ(sent, kFloodDatagrams) << "the flood did not go out whole: " << figures.str();
  // The flood had enough distinct valid MACs to fill the table: the limit was put to the test.
  EXPECT_EQ(largestWalk.load(), ServerTable::kMaxEntries) << figures.str();
  EXPECT_GT(atEnd.droppedFull, 0u) << figures.str();
  EXPECT_LE(largestTable.load(), ServerTable::kMaxEntries) << figures.str();
  // Each datagram that reached the table was judged by what it was: the invalid
  // ones counted as malformed and never applied, the valid ones applied or (new
  // MACs, table full) turned away. Only datagrams the kernel dropped may be missing.
  const uint64_t reached = atEnd.accepted + atEnd.malformed + atEnd.droppedFull;
  const uint64_t allSent = sent + genuineAtEnd;
  ASSERT_LE(reached, allSent) << figures.str();
  const uint64_t lost = allSent - reached;
  const std::size_t invalid = garbage + truncated + oversized + damaged;
  EXPECT_LE(atEnd.malformed, invalid) << figures.str();
  EXPECT_GE(atEnd.malformed + lost, invalid) << figures.str();
  EXPECT_LE(atEnd.accepted + atEnd.droppedFull, valid + genuineAtEnd) << figures.str();
  EXPECT_GE(atEnd.accepted + atEnd.droppedFull + lost, valid + genuineAtEnd) << figures.str();

  // At the end: every genuine controller is listed, and every entry is a MAC that was sent validly.
  std::size_t genuineListed = 0;
  for (const auto& rec : listed) {
    EXPECT_EQ(fault(rec), "") << hexMac(rec);
    if (rec[0] == kGenuine) {
      ++genuineListed;
    } else {
      EXPECT_EQ(validMacs.count(macKey(rec.data())), 1u) << hexMac(rec) << " was never sent as a valid datagram";
    }
  }
  EXPECT_EQ(genuineListed, static_cast<std::size_t>(kGenuineControllers)) << figures.str();
  EXPECT_LE(listed.size(), ServerTable::kMaxEntries);
  EXPECT_TRUE(settled) << "entries once the flood aged out: " << table.stats().entries;
  ASSERT_EQ(settledList.size(), static_cast<std::size_t>(kGenuineControllers));
  for (std::size_t i = 0; i < settledList.size(); ++i) {
    EXPECT_EQ(settledList[i][0], kGenuine) << hexMac(settledList[i]);
    EXPECT_EQ(macKey(settledList[i].data()) & 0xFFFFFFFFFF, i + 1) << hexMac(settledList[i]);
    EXPECT_EQ(fault(settledList[i]), "") << hexMac(settledList[i]);
  }
  table.stop();
}
