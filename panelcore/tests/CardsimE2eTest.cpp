// SPDX-FileCopyrightText: 2026 KT5200 tool suite authors
// SPDX-License-Identifier: GPL-3.0-or-later
//
// The library against the real card simulator: pseudo-terminals made by
// cardsim, loopback UDP, and each fault cardsim can show against the operation
// it spoils.
#include <gtest/gtest.h>
#include <signal.h>
#include <time.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "cardsim/testing/CardsimProcess.h"
#include "panelcore/Panelcore.h"
#include "panelcore/wire/Wire.h"
#include "testsupport/Environment.h"
#include "testsupport/UdpPort.h"

namespace wire = panelcore::wire;
using cardsim::testing::CardsimProcess;
using testsupport::Sandbox;
using Bytes = std::vector<uint8_t>;

namespace {

constexpr int32_t kOpened = 0;

class LibraryWithCardsim : public ::testing::Test {
 protected:
  LibraryWithCardsim() { box.exportToEnvironment(); }
  void TearDown() override {
    PX_Close(8);
    PX_Close(11);
  }

  // cardsim with the given arguments on top of the sandbox's ports folder.
  std::unique_ptr<CardsimProcess> start(std::vector<std::string> args) {
    args.insert(args.begin(), {"--ports", box.portsDir()});
    auto sim = std::make_unique<CardsimProcess>(args, box.environment());
    EXPECT_TRUE(sim->start()) << sim->diagnostics();
    return sim;
  }

  Sandbox box;
};

// The number after "offset_ms=" in a cardsim line; a huge value when there is none.
double offsetMs(const std::string& line) {
  const std::string key = "offset_ms=";
  const auto at = line.find(key);
  if (at == std::string::npos) return 1e9;
  const char* start = line.c_str() + at + key.size();
  char* end = nullptr;
  const double value = std::strtod(start, &end);
  return end == start ? 1e9 : value;
}

// CPU time this thread has used so far.
double threadCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

Bytes picture(std::size_t n) {
  Bytes b(n);
  for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>((i * 31) ^ (i >> 7));
  return b;
}

}  // namespace

TEST_F(LibraryWithCardsim, ConnectAndReadTheClock) {
  auto sim = start({"--card", "COM1:address=3,baud=38400", "--no-pacing"});
  ASSERT_EQ(PX_ComInitial(8, 1, 38400, 1, 1, 3), kOpened);
  uint8_t clock[8] = {};
  ASSERT_NE(PX_GetClock(8, clock), 0) << sim->diagnostics();
  EXPECT_TRUE(wire::decodeClock(clock, 8));
  EXPECT_TRUE(sim->waitForLine("card COM1 addr=3 GET_CLOCK -> answered")) << sim->diagnostics();
}

TEST_F(LibraryWithCardsim, ConfigWriteMovesTheCardToItsNewAddressAndBaudRate) {
  auto sim = start({"--card", "COM1:address=0,baud=38400", "--no-pacing"});
  ASSERT_EQ(PX_ComInitial(8, 1, 38400, 1, 1, 0), kOpened);
  Bytes block(80, 0xFF);
  ASSERT_NE(PX_GetSysConfig(8, block.data(), 80), 0) << sim->diagnostics();
  EXPECT_EQ(block[21], 0);
  EXPECT_EQ(block[28] | (block[29] << 8) | (block[30] << 16) | (block[31] << 24), 38400);
  const Bytes before = block;
  block[21] = 12;
  block[28] = 0x00;
  block[29] = 0xC2;
  block[30] = 0x01;
  block[31] = 0x00;  // 115200
  ASSERT_NE(PX_SendSysConfig(8, block.data(), 80), 0) << sim->diagnostics();

  // The old address at the old rate no longer answers...
  uint8_t clock[8];
  EXPECT_EQ(PX_GetClock(8, clock), 0);
  // ...nor the new address at the old rate (the card listens at 115200 now)...
  PX_SetLEDNum(8, 12);
  EXPECT_EQ(PX_GetClock(8, clock), 0);
  // ...but the new address at the new rate does, and reads back what was written.
  ASSERT_EQ(PX_ComInitial(8, 1, 115200, 1, 1, 12), kOpened);
  ASSERT_NE(PX_GetClock(8, clock), 0) << sim->diagnostics();
  Bytes after(80, 0);
  ASSERT_NE(PX_GetSysConfig(8, after.data(), 80), 0);
  EXPECT_EQ(after, block);
  EXPECT_NE(after, before);
}

TEST_F(LibraryWithCardsim, UnconfirmedWriteFailsButTheCardAnswersAtItsNewAddress) {
  // Setcard's verification path: the write is not confirmed, so it switches to the new address and reads the clock.
  auto sim = start({"--card", "COM1:address=2,baud=38400,silent-config", "--no-pacing"});
  ASSERT_EQ(PX_ComInitial(8, 1, 38400, 1, 1, 2), kOpened);
  Bytes block(80, 0xFF);
  ASSERT_NE(PX_GetSysConfig(8, block.data(), 80), 0) << sim->diagnostics();
  block[21] = 40;
  EXPECT_EQ(PX_SendSysConfig(8, block.data(), 80), 0);
  PX_SetLEDNum(8, 40);
  uint8_t clock[8];
  EXPECT_NE(PX_GetClock(8, clock), 0) << sim->diagnostics();
}

TEST_F(LibraryWithCardsim, PictureDownloadArrivesWhole) {
  const std::string dump = box.root() + "/pictures";
  auto sim = start({"--card", "COM2:address=1,baud=115200", "--no-pacing", "--dump-pictures", dump});
  ASSERT_EQ(PX_ComInitial(8, 2, 115200, 1, 1, 1), kOpened);
  for (std::size_t length : {std::size_t{1164}, std::size_t{788}, std::size_t{9000}}) {
    const Bytes p = picture(length);
    const int32_t number = static_cast<int32_t>(4 + length % 100);
    ASSERT_NE(PX_SendPicture(8, number, const_cast<uint8_t*>(p.data()), static_cast<int32_t>(length)), 0)
        << sim->diagnostics();
    const std::string file = dump + "/COM2-" + std::to_string(number) + ".bin";
    ASSERT_TRUE(sim->waitForLine("PICTURE number=" + std::to_string(number) + " bytes=" + std::to_string(length)))
        << sim->diagnostics();
    std::ifstream in(file, std::ios::binary);
    const Bytes stored((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(stored, p) << file;
  }
}

TEST_F(LibraryWithCardsim, PacedLineAtTheSlowestRateStillCarriesAPicture) {
  // With pacing, 1178 request bytes take about 1.2 s at 9600 baud: longer than the 1 s timeout, which
  // counts from the moment the request is on the line.
  auto sim = start({"--card", "COM1:address=0,baud=9600"});
  ASSERT_EQ(PX_ComInitial(8, 1, 9600, 1, 0, 0), kOpened);
  const Bytes p = picture(1164);
  EXPECT_NE(PX_SendPicture(8, 4, const_cast<uint8_t*>(p.data()), 1164), 0) << sim->diagnostics();
}

TEST_F(LibraryWithCardsim, SerialClockSetToOneCardAndToEveryCard) {
  auto sim = start({"--card", "COM1:address=0,baud=38400", "--card", "COM1:address=1,baud=38400", "--no-pacing"});
  ASSERT_EQ(PX_ComInitial(8, 1, 38400, 1, 1, 1), kOpened);
  const std::size_t mark = sim->lineCount();
  ASSERT_NE(PX_SetClock(8), 0) << sim->diagnostics();
  const auto one = sim->waitForLine("clock COM1 addr=1 offset_ms=", CardsimProcess::kDefaultTimeout, mark);
  ASSERT_TRUE(one) << sim->diagnostics();
  EXPECT_LT(std::fabs(offsetMs(*one)), 1000.0) << *one;
  EXPECT_EQ(sim->countLines("clock COM1 addr=0", mark), 0u);

  // Timecast's broadcast: timeout 0, retries 1, address 255 (on its own slot, once slot 8 let the line go).
  PX_Close(8);
  ASSERT_EQ(PX_ComInitial(11, 1, 38400, 0, 1, 255), kOpened);
  const std::size_t mark2 = sim->lineCount();
  EXPECT_NE(PX_SetClock(11), 0);
  PX_Close(11);
  EXPECT_EQ(sim->waitForCount("clock COM1 addr=", 2, CardsimProcess::kDefaultTimeout, mark2), 2u) << sim->diagnostics();
}

TEST_F(LibraryWithCardsim, UdpClockSet) {
  const int port = testsupport::freeUdpPort();
  auto sim = start({"--udp-clock", "127.0.0.1:" + std::to_string(port)});
  ASSERT_EQ(PX_NetInitial(11, "", "127.0.0.1", 0, 1, port), kOpened);
  ASSERT_NE(PX_SetClock(11), 0);
  PX_Close(11);
  const auto line = sim->waitForLine("udpclock 127.0.0.1:" + std::to_string(port) + " offset_ms=");
  ASSERT_TRUE(line) << sim->diagnostics();
  EXPECT_LT(std::fabs(offsetMs(*line)), 1000.0) << *line;
}

TEST_F(LibraryWithCardsim, ACallWhoseCardsimIsKilledFailsAtOnceWithoutSpinning) {
  // The card hears the request and stays silent, so the call waits out its 10 s; cardsim is killed
  // meanwhile and the line hangs up under the waiting call.
  auto sim = start({"--card", "COM1:address=0,baud=38400,no-answer", "--no-pacing"});
  ASSERT_EQ(PX_ComInitial(8, 1, 38400, 10, 0, 0), kOpened);
  std::atomic<bool> killed{false};
  std::chrono::steady_clock::time_point killedAt;
  std::thread killer([&] {
    if (!sim->waitForLine("GET_CLOCK -> not answered (fault no-answer)")) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(200));  // the call is in its wait by now
    killedAt = std::chrono::steady_clock::now();
    killed = sim->sendSignal(SIGKILL);
  });
  const double cpuBefore = threadCpuSeconds();
  const auto start = std::chrono::steady_clock::now();
  uint8_t clock[8] = {};
  const int32_t result = PX_GetClock(8, clock);
  const auto end = std::chrono::steady_clock::now();
  const double cpu = threadCpuSeconds() - cpuBefore;
  killer.join();
  ASSERT_TRUE(killed) << sim->diagnostics();
  const double afterKill = std::chrono::duration<double>(end - killedAt).count();
  const double total = std::chrono::duration<double>(end - start).count();
  std::printf("hang-up: call %.3f s in all, %.3f s after the kill, %.4f s CPU in the calling thread\n", total,
              afterKill, cpu);
  RecordProperty("seconds_after_kill", std::to_string(afterKill));
  RecordProperty("cpu_seconds", std::to_string(cpu));
  EXPECT_EQ(result, 0);
  // Generous bounds: a spinning call takes its whole 10 s and nearly as much CPU.
  EXPECT_LT(afterKill, 2.0) << "the call waited on after the line hung up";
  EXPECT_LT(cpu, 0.5) << "the call used " << cpu << " s of CPU over " << total << " s";
}

// ---- Faults ------------------------------------------------------------------------------

struct FaultCase {
  const char* name;
  const char* card;  // cardsim's card description on COM1
  int32_t baud;      // the rate the library opens with
  std::function<int32_t()> operation;
  bool succeeds;
};

class FaultTable : public ::testing::TestWithParam<FaultCase> {};

int32_t readClock() {
  uint8_t clock[8];
  return PX_GetClock(8, clock);
}

int32_t writeConfig() {
  Bytes block(80, 0xFF);
  if (PX_GetSysConfig(8, block.data(), 80) == 0) return -1;  // the read must work for the write to be tested
  block[21] = 9;
  return PX_SendSysConfig(8, block.data(), 80);
}

int32_t sendPicture(int32_t number) {
  const Bytes p = picture(1164);
  return PX_SendPicture(8, number, const_cast<uint8_t*>(p.data()), 1164);
}

INSTANTIATE_TEST_SUITE_P(
    LibraryFaults, FaultTable,
    ::testing::Values(FaultCase{"no_answer", "COM1:address=0,no-answer", 38400, readClock, false},
                      FaultCase{"answer_after_the_timeout", "COM1:address=0,delay=2500", 38400, readClock, false},
                      FaultCase{"answer_within_the_timeout", "COM1:address=0,delay=200", 38400, readClock, true},
                      FaultCase{"slow_bytes", "COM1:address=0,slow-bytes=200", 38400, readClock, false},
                      FaultCase{"bad_checksum", "COM1:address=0,bad-crc", 38400, readClock, false},
                      FaultCase{"truncated_answer", "COM1:address=0,truncate", 38400, readClock, false},
                      FaultCase{"answer_from_another_address", "COM1:address=0,other-address", 38400, readClock, false},
                      FaultCase{"refused_config_write", "COM1:address=0,refuse-config", 38400, writeConfig, false},
                      FaultCase{"unconfirmed_config_write", "COM1:address=0,silent-config", 38400, writeConfig, false},
                      FaultCase{"refused_picture", "COM1:address=0,refuse-picture=4", 38400,
                                [] { return sendPicture(4); }, false},
                      FaultCase{"other_picture_accepted", "COM1:address=0,refuse-picture=4", 38400,
                                [] { return sendPicture(5); }, true},
                      FaultCase{"wrong_baud_rate", "COM1:address=0,baud=9600", 38400, readClock, false},
                      FaultCase{"any_baud_rate", "COM1:address=0,baud=9600,any-baud", 38400, readClock, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_P(FaultTable, GivesItsResultWithinTheDeadline) {
  Sandbox box;
  box.exportToEnvironment();
  CardsimProcess sim({"--ports", box.portsDir(), "--card", GetParam().card, "--no-pacing"}, box.environment());
  ASSERT_TRUE(sim.start()) << sim.diagnostics();
  const int timeout = 1, retries = 1;
  ASSERT_EQ(PX_ComInitial(8, 1, GetParam().baud, timeout, retries, 0), kOpened);
  const auto start = std::chrono::steady_clock::now();
  const int32_t result = GetParam().operation();
  const auto took = std::chrono::steady_clock::now() - start;
  PX_Close(8);
  ASSERT_NE(result, -1) << "the configuration read before the write failed\n" << sim.diagnostics();
  EXPECT_EQ(result != 0, GetParam().succeeds) << sim.diagnostics();
  // Each request is bounded by timeout x (retries + 1); the config case makes two requests. The
  // margin is generous: this guards against a call that hangs, not against a slow machine.
  EXPECT_LT(took, std::chrono::seconds(2 * timeout * (retries + 1) + 5));
}
