// SPDX-FileCopyrightText: 2026 KT5200 tool suite authors
// SPDX-License-Identifier: GPL-3.0-or-later
//
// The library against cardsim's lines over Telnet with the COM port option on loopback TCP, named
// in the ports map: the line's rate as on a pseudo-terminal, a line dropped under a frame or a call,
// a simulator killed and started again over its map, entries that name another run, one user at a
// time, and two users' maps kept apart.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "cardsim/testing/CardsimProcess.h"
#include "panelcore/Panelcore.h"
#include "panelcore/wire/ComPortOption.h"
#include "panelcore/wire/Wire.h"
#include "testsupport/Environment.h"

namespace wire = panelcore::wire;
namespace telnet = panelcore::wire::telnet;
namespace fs = std::filesystem;
using cardsim::testing::CardsimProcess;
using testsupport::Sandbox;
using Bytes = std::vector<uint8_t>;

namespace {

constexpr int32_t kOpened = 0;
constexpr int32_t kDone = 1;

std::string readText(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string entryPath(const std::string& ports, int com) {
  return ports + "/" + telnet::mapEntryFileName("COM" + std::to_string(com));
}

bool readsClock(int32_t slot) {
  uint8_t clock[8] = {};
  return PX_GetClock(slot, clock) == kDone;
}

class LibraryOverComPortLines : public ::testing::Test {
 protected:
  LibraryOverComPortLines() { box.exportToEnvironment(); }
  void TearDown() override {
    PX_Close(8);
    PX_Close(11);
  }

  std::unique_ptr<CardsimProcess> start(std::vector<std::string> args, const Sandbox& where) {
    args.insert(args.begin(), {"--transport", "rfc2217", "--ports", where.portsDir()});
    auto sim = std::make_unique<CardsimProcess>(args, where.environment());
    EXPECT_TRUE(sim->start()) << sim->diagnostics();
    return sim;
  }
  std::unique_ptr<CardsimProcess> start(std::vector<std::string> args) { return start(std::move(args), box); }

  Sandbox box;
};

// A client of our own on the raw stream: connects to the map entry's listener and speaks only what
// a test gives it.
class RawClient {
 public:
  explicit RawClient(const std::string& entryText) {
    const auto entry = telnet::parseMapEntry(entryText.substr(0, entryText.find('\n')));
    if (!entry) return;
    fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(entry->port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
      close(fd_);
      fd_ = -1;
    }
  }
  ~RawClient() { hangUp(); }
  bool connected() const { return fd_ >= 0; }
  bool send(const Bytes& bytes) {
    return ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size());
  }
  void hangUp() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
  }

 private:
  int fd_ = -1;
};

}  // namespace

TEST_F(LibraryOverComPortLines, ACardAnswersOnlyAtItsOwnRate) {
  auto sim = start({"--card", "COM1:address=3,baud=19200"});
  struct Case {
    int32_t baud;
    bool answers;
  };
  for (const Case c : {Case{38400, false}, Case{9600, false}, Case{19200, true}, Case{115200, false}}) {
    const std::size_t from = sim->lineCount();
    ASSERT_EQ(PX_ComInitial(8, 1, c.baud, 1, 0, 3), kOpened) << c.baud << "\n" << sim->diagnostics();
    EXPECT_EQ(readsClock(8), c.answers) << c.baud << "\n" << sim->diagnostics();
    EXPECT_TRUE(
        sim->waitForLine("line COM1 set to " + std::to_string(c.baud) + " 8N1", CardsimProcess::kDefaultTimeout, from))
        << sim->diagnostics();
    if (!c.answers) {
      EXPECT_TRUE(sim->waitForLine("ignored (line at " + std::to_string(c.baud) + " baud, card at 19200)",
                                   CardsimProcess::kDefaultTimeout, from))
          << sim->diagnostics();
    }
    PX_Close(8);
  }
}

TEST_F(LibraryOverComPortLines, ALineDroppedUnderAFrameLeavesNothingForTheNextUser) {
  auto sim = start({"--card", "COM1:address=0,baud=38400"});
  {
    RawClient raw(readText(entryPath(box.portsDir(), 1)));
    ASSERT_TRUE(raw.connected());
    Bytes start;
    telnet::appendNegotiation(telnet::kWill, telnet::kComPortOption, start);
    telnet::appendComCommand(telnet::kSetBaudRate, telnet::baudValue(38400), start);
    // The header of a configuration write, which announces 80 bytes of payload, and 10 of them.
    const Bytes frame = wire::encodeFrame({0, wire::kSendSysConfig, 1, Bytes(80, 0x11)});
    Bytes half;
    telnet::appendData(frame.data(), 16, half);
    ASSERT_TRUE(raw.send(start) && raw.send(half));
    ASSERT_TRUE(sim->waitForLine("line COM1 set to 38400 8N1")) << sim->diagnostics();
  }
  EXPECT_TRUE(sim->waitForLine("dropped 16 bytes of an unfinished frame (the line was dropped)")) << sim->diagnostics();
  ASSERT_EQ(PX_ComInitial(8, 1, 38400, 1, 0, 0), kOpened);
  EXPECT_TRUE(readsClock(8)) << sim->diagnostics();
  EXPECT_EQ(sim->countLines("SEND_SYSCONFIG"), 0u) << sim->diagnostics();
}

TEST_F(LibraryOverComPortLines, ACallWhoseLineIsDroppedFailsAtOnce) {
  // The card sends its answer a byte every 500 ms, so the call is still reading when the simulator
  // is killed and the connection goes with it.
  auto sim = start({"--card", "COM1:address=0,baud=38400,slow-bytes=500"});
  ASSERT_EQ(PX_ComInitial(8, 1, 38400, 10, 0, 0), kOpened);
  std::atomic<bool> killed{false};
  std::chrono::steady_clock::time_point killedAt;
  std::thread killer([&] {
    if (!sim->waitForLine("GET_CLOCK -> answered")) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(700));  // a byte or two are out by now
    killedAt = std::chrono::steady_clock::now();
    killed = sim->sendSignal(SIGKILL);
  });
  const int32_t result = PX_GetClock(8, std::vector<uint8_t>(8).data());
  const auto end = std::chrono::steady_clock::now();
  killer.join();
  ASSERT_TRUE(killed) << sim->diagnostics();
  EXPECT_EQ(result, 0);
  // Generous: a call that missed the hang-up waits out its 10 s and its answer's line time.
  EXPECT_LT(std::chrono::duration<double>(end - killedAt).count(), 3.0);
}

TEST_F(LibraryOverComPortLines, AKilledSimulatorsMapIsTakenOverAndItsStaleEntriesLeadNowhere) {
  auto first = start({"--card", "COM1:address=0,baud=38400", "--card", "COM2:address=0,baud=38400"});
  ASSERT_TRUE(first->sendSignal(SIGKILL));
  ASSERT_TRUE(first->waitForExit().has_value());
  // Its entries stay behind, naming listeners that are gone: the library does not open them.
  ASSERT_TRUE(fs::exists(entryPath(box.portsDir(), 1)));
  ASSERT_TRUE(fs::exists(entryPath(box.portsDir(), 2)));
  EXPECT_NE(PX_ComInitial(8, 1, 38400, 1, 0, 0), kOpened);

  auto second = start({"--card", "COM1:address=0,baud=38400"});
  EXPECT_TRUE(second->waitForLine("ports map: removed the entry rfc2217-COM2 of a cardsim that has ended"))
      << second->diagnostics();
  EXPECT_FALSE(fs::exists(entryPath(box.portsDir(), 2)));
  ASSERT_EQ(PX_ComInitial(8, 1, 38400, 1, 0, 0), kOpened) << second->diagnostics();
  EXPECT_TRUE(readsClock(8)) << second->diagnostics();
  EXPECT_NE(PX_ComInitial(11, 2, 38400, 1, 0, 0), kOpened);

  // A clean stop takes its entry away; one another program wrote in its place stays.
  PX_Close(8);
  second->stop();
  EXPECT_FALSE(fs::exists(entryPath(box.portsDir(), 1)));
}

TEST_F(LibraryOverComPortLines, AnEntryOfAnotherRunIsRefusedEvenWhereItsPortListens) {
  auto sim = start({"--card", "COM1:address=0,baud=38400"});
  const std::string path = entryPath(box.portsDir(), 1);
  const std::string real = readText(path);
  const auto entry = telnet::parseMapEntry(real.substr(0, real.find('\n')));
  ASSERT_TRUE(entry.has_value()) << real;
  struct Case {
    const char* name;
    std::string text;
    bool opens;
  };
  const std::vector<Case> cases = {
      {"another run's signature",
       "rfc2217://127.0.0.1:" + std::to_string(entry->port) + "#cardsim-COM1-0000000000000000\n", false},
      {"another line's signature",
       "rfc2217://127.0.0.1:" + std::to_string(entry->port) + "#cardsim-COM2-" +
           entry->signature.substr(entry->signature.rfind('-') + 1) + "\n",
       false},
      {"an address off this machine",
       "rfc2217://192.0.2.1:" + std::to_string(entry->port) + "#" + entry->signature + "\n", false},
      {"damaged", "rfc2217://127.0.0.1:" + std::to_string(entry->port) + "\n", false},
      {"its own", real, true},
  };
  for (const Case& c : cases) {
    { std::ofstream(path, std::ios::trunc) << c.text; }
    EXPECT_EQ(PX_ComInitial(8, 1, 38400, 1, 0, 0) == kOpened, c.opens) << c.name << "\n" << sim->diagnostics();
    PX_Close(8);
  }
}

TEST_F(LibraryOverComPortLines, ALineHasOneUserAtATime) {
  auto sim = start({"--card", "COM1:address=0,baud=38400"});
  ASSERT_EQ(PX_ComInitial(8, 1, 38400, 1, 0, 0), kOpened);
  EXPECT_NE(PX_ComInitial(11, 1, 38400, 1, 0, 0), kOpened);
  EXPECT_TRUE(sim->waitForLine("line COM1 refused a connection from 127.0.0.1")) << sim->diagnostics();
  EXPECT_TRUE(readsClock(8)) << "the second open disturbed the first user\n" << sim->diagnostics();
  PX_Close(8);
  EXPECT_TRUE(sim->waitForLine("line COM1 closed by")) << sim->diagnostics();
  ASSERT_EQ(PX_ComInitial(11, 1, 38400, 1, 0, 0), kOpened) << sim->diagnostics();
  EXPECT_TRUE(readsClock(11)) << sim->diagnostics();
}

TEST_F(LibraryOverComPortLines, EachUsersLibraryReachesOnlyThatUsersSimulator) {
  // Two users: each has a runtime folder of their own, where their simulator publishes its map.
  Sandbox other;
  const std::string mine = box.runtimeDir() + "/panelcore/ports";
  const std::string theirs = other.runtimeDir() + "/panelcore/ports";
  fs::create_directories(mine);
  fs::create_directories(theirs);
  auto mySim = std::make_unique<CardsimProcess>(
      std::vector<std::string>{"--transport", "rfc2217", "--ports", mine, "--card", "COM1:address=3,baud=38400"});
  auto theirSim = std::make_unique<CardsimProcess>(
      std::vector<std::string>{"--transport", "rfc2217", "--ports", theirs, "--card", "COM1:address=5,baud=38400"});
  ASSERT_TRUE(mySim->start()) << mySim->diagnostics();
  ASSERT_TRUE(theirSim->start()) << theirSim->diagnostics();
  // The map in each user's runtime folder, not a ports folder, says where COM1 is.
  const testsupport::ScopedEnv noPortsFolder("PANELCORE_PORTS", nullptr);
  struct Case {
    const Sandbox* user;
    int32_t address;
    bool answers;
  };
  for (const Case c : {Case{&box, 3, true}, Case{&box, 5, false}, Case{&other, 5, true}, Case{&other, 3, false}}) {
    const testsupport::ScopedEnv user("XDG_RUNTIME_DIR", c.user->runtimeDir().c_str());
    ASSERT_EQ(PX_ComInitial(8, 1, 38400, 1, 0, c.address), kOpened) << mySim->diagnostics() << theirSim->diagnostics();
    EXPECT_EQ(readsClock(8), c.answers) << (c.user == &box ? "mine" : "theirs") << ", address " << c.address;
    PX_Close(8);
  }
  EXPECT_EQ(mySim->countLines("addr=5"), 1u) << mySim->diagnostics();  // only its own card line
  EXPECT_EQ(theirSim->countLines("addr=3"), 1u) << theirSim->diagnostics();
}
