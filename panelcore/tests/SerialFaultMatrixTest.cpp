// SPDX-FileCopyrightText: 2026 KT5200 tool suite authors
// SPDX-License-Identifier: GPL-3.0-or-later
//
// Every fault cardsim can put on a card's answers, against every serial
// operation whose answer it spoils (the clock read is covered with each fault
// beside the simulator's basic tests): the call fails, within its deadline,
// after exactly the sends it should make, writes nothing into the caller's
// buffer, and the same slot then carries the same operation to a healthy card
// on the same line, while the faulty card's late or damaged answers are still
// on that line.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "cardsim/testing/CardsimProcess.h"
#include "panelcore/Panelcore.h"
#include "panelcore/wire/Wire.h"
#include "testsupport/Environment.h"

namespace wire = panelcore::wire;
using cardsim::testing::CardsimProcess;
using testsupport::Sandbox;
using Bytes = std::vector<uint8_t>;

namespace {

constexpr int32_t kSlot = 12;
constexpr int32_t kHealthy = 0;  // address of the healthy card
constexpr int32_t kFaulty = 5;   // address of the faulty card (other-address answers as 6)
constexpr int kTimeoutSeconds = 1;
constexpr int kRetries = 1;

// A configuration block as a card at `address` and 38400 baud holds it.
Bytes configBlock(int address) {
  Bytes b(80);
  for (std::size_t i = 0; i < b.size(); ++i) b[i] = static_cast<uint8_t>(0x40 + i);
  b[21] = static_cast<uint8_t>(address);
  const uint32_t baud = 38400;
  for (int i = 0; i < 4; ++i) b[28 + static_cast<std::size_t>(i)] = static_cast<uint8_t>(baud >> (8 * i));
  return b;
}

Bytes picture(std::size_t n) {
  Bytes b(n);
  for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>((i * 7) ^ (i >> 5));
  return b;
}

// One serial operation on kSlot against the slot's current card address. `outcome`
// is the result; `buffer` is what the caller's buffer holds afterwards (empty
// for operations that write none), filled with 0x3C before the call.
struct Outcome {
  int32_t result = 0;
  Bytes buffer;
};

struct Operation {
  const char* name;
  std::size_t answerBytes;  // the frame a card answers each request with
  std::function<Outcome(int32_t address)> run;
};

const Operation kSetClock{"set_clock", 8, [](int32_t) { return Outcome{PX_SetClock(kSlot), {}}; }};
const Operation kReadConfig{"read_config", 88, [](int32_t) {
                              Outcome o{0, Bytes(80, 0x3C)};
                              o.result = PX_GetSysConfig(kSlot, o.buffer.data(), 80);
                              return o;
                            }};
const Operation kWriteConfig{"write_config", 8, [](int32_t address) {
                               // The card's own block written back unchanged, so a healthy card stays where it is.
                               Bytes block = configBlock(address);
                               return Outcome{PX_SendSysConfig(kSlot, block.data(), 80), {}};
                             }};
const Operation kOneChunkPicture{"one_chunk_picture", 8, [](int32_t) {
                                   Bytes p = picture(1164);
                                   return Outcome{PX_SendPicture(kSlot, 7, p.data(), 1164), {}};
                                 }};
// Three chunks: the call stops at the first one that goes unanswered, so it fails
// within the deadline of one request.
const Operation kThreeChunkPicture{"three_chunk_picture", 8, [](int32_t) {
                                     Bytes p = picture(5000);
                                     return Outcome{PX_SendPicture(kSlot, 8, p.data(), 5000), {}};
                                   }};

struct Fault {
  const char* name;
  std::string (*settings)(const Operation&);  // the faulty card's settings after its address
  bool keepsTheLineBusy;                      // its answers are still going out on the line after the call gave up
};

// Faults on every answer (NAKs included), and a card at another line speed.
// A delayed answer starts after the whole call has given up (two sends of at
// most 1 s plus 0.54 s of line time for a full chunk at 38400 baud), and a slow
// answer takes 3.2 s to arrive, far longer than the wait of one send; a shorter
// delay would let the first send's answer count during the retry, rightly.
const Fault kFaults[] = {
    {"no_answer", [](const Operation&) { return std::string("no-answer"); }, false},
    {"answer_after_the_call_gave_up", [](const Operation&) { return std::string("delay=4000"); }, true},
    {"slow_bytes", [](const Operation& op) { return "slow-bytes=" + std::to_string(3200 / op.answerBytes); }, true},
    {"bad_checksum", [](const Operation&) { return std::string("bad-crc"); }, false},
    {"truncated_answer", [](const Operation&) { return std::string("truncate"); }, false},
    {"answer_from_another_address", [](const Operation&) { return std::string("other-address"); }, false},
    {"other_line_speed", [](const Operation&) { return std::string("baud=9600"); }, false},
};

struct Pair {
  std::string name;
  std::string faultyCard;  // the faulty card's settings
  bool keepsTheLineBusy;
  int sends;  // how often the faulty card hears the request: retried when unanswered, not when refused
  Operation operation;
};

void PrintTo(const Pair& pair, std::ostream* out) { *out << pair.name << " (" << pair.faultyCard << ")"; }

std::vector<Pair> matrix() {
  std::vector<Pair> pairs;
  for (const Fault& f : kFaults)
    for (const Operation& op : {kSetClock, kReadConfig, kWriteConfig, kOneChunkPicture, kThreeChunkPicture})
      pairs.push_back({std::string(f.name) + "_" + op.name, f.settings(op), f.keepsTheLineBusy, kRetries + 1, op});
  // A refused picture number stops a picture of several chunks at its first one.
  pairs.push_back({"refused_picture_three_chunk_picture", "refuse-picture=8", false, 1, kThreeChunkPicture});
  return pairs;
}

class SerialFaultMatrix : public ::testing::TestWithParam<Pair> {
 protected:
  void TearDown() override { PX_Close(kSlot); }
};

}  // namespace

INSTANTIATE_TEST_SUITE_P(Faults, SerialFaultMatrix, ::testing::ValuesIn(matrix()),
                         [](const auto& info) { return info.param.name; });

TEST_P(SerialFaultMatrix, FailsInTimeWritesNothingAndLeavesTheSlotUsable) {
  const Pair& pair = GetParam();
  Sandbox box;
  box.exportToEnvironment();
  CardsimProcess sim({"--ports", box.portsDir(), "--no-pacing", "--card",
                      "COM1:address=" + std::to_string(kFaulty) + "," + pair.faultyCard, "--card",
                      "COM1:address=" + std::to_string(kHealthy) + ",baud=38400"},
                     box.environment());
  ASSERT_TRUE(sim.start()) << sim.diagnostics();
  ASSERT_EQ(PX_ComInitial(kSlot, 1, 38400, kTimeoutSeconds, kRetries, kFaulty), 0);

  const std::size_t mark = sim.lineCount();  // after the set-up lines
  const auto start = std::chrono::steady_clock::now();
  const Outcome faulty = pair.operation.run(kFaulty);
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(faulty.result, 0) << "a false success\n" << sim.diagnostics();
  for (uint8_t b : faulty.buffer) ASSERT_EQ(b, 0x3C) << "the caller's buffer was written on failure";
  // Every case fails at its first request, which waits timeout x (retries + 1) plus its line
  // time (at most 0.54 s a send here). The margin is generous: this catches a call that hangs,
  // retries without end or goes on to the next chunk, not a slow machine.
  const auto deadline = std::chrono::seconds(kTimeoutSeconds * (kRetries + 1) + 3);
  EXPECT_LT(took, deadline) << sim.diagnostics();

  // The faulty card heard the request as often as it should have been sent, and no later chunk.
  const std::string faultyCard = "card COM1 addr=" + std::to_string(kFaulty) + " ";
  EXPECT_EQ(sim.waitForCount(faultyCard, static_cast<std::size_t>(pair.sends), CardsimProcess::kDefaultTimeout, mark),
            static_cast<std::size_t>(pair.sends))
      << sim.diagnostics();

  // The same slot, the same line, the healthy card: the operation goes through, at
  // once, or once the faulty card has stopped talking on the shared line.
  ASSERT_NE(PX_SetLEDNum(kSlot, kHealthy), 0);
  Outcome healthy = pair.operation.run(kHealthy);
  if (pair.keepsTheLineBusy) {
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (healthy.result == 0 && std::chrono::steady_clock::now() < giveUp) healthy = pair.operation.run(kHealthy);
  }
  EXPECT_NE(healthy.result, 0) << "the slot did not recover\n" << sim.diagnostics();
  if (!healthy.buffer.empty()) {
    EXPECT_EQ(healthy.buffer, configBlock(kHealthy));
  }
  uint8_t clock[8] = {};
  EXPECT_NE(PX_GetClock(kSlot, clock), 0) << sim.diagnostics();
  EXPECT_TRUE(wire::decodeClock(clock, sizeof clock));
  EXPECT_EQ(sim.countLines(faultyCard, mark), static_cast<std::size_t>(pair.sends))
      << "the faulty card was asked again\n"
      << sim.diagnostics();
}
