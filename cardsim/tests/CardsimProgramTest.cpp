// SPDX-FileCopyrightText: 2026 KT5200 tool suite authors
// SPDX-License-Identifier: GPL-3.0-or-later
//
// The cardsim program end to end: real pseudo-terminals and loopback UDP, driven by a raw client
// built on the wire codec.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <thread>

#include "CaseName.h"
#include "cardsim/testing/CardsimProcess.h"
#include "cardsim/testing/LoopbackReceiver.h"
#include "cardsim/testing/RawPort.h"
#include "libaccess/ControllerLayout.h"
#include "panelcore/wire/Wire.h"
#include "testsupport/Environment.h"
#include "testsupport/UdpPort.h"

namespace cardsim::testing {
namespace {

namespace wire = panelcore::wire;
namespace fs = std::filesystem;
using namespace std::chrono;
using namespace std::chrono_literals;

// Runs the real cardsim executable in a sandbox and judges it from outside: by its links in the
// ports folder, its exit status, its log lines, and the bytes on its terminals and loopback
// sockets. In the serial tests start() must succeed before a RawPort opens the link; a framed
// request then goes out, and both the answer and the log are checked. Tests that expect the
// program to refuse or end use launch() and waitForExit() instead. Where older output could
// satisfy a check, lineCount() is read before the request so that the search begins after it.
constexpr auto kAnswerWait = 5000ms;  // generous: the answer normally takes well under a millisecond

// Each call uses a new unbound socket, so the kernel picks the source port. That is why the log
// pattern in the UDP clock test ends at "from=" without naming a port.
void sendUdp(int port, const std::vector<uint8_t>& bytes) {
  const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(static_cast<uint16_t>(port));
  sendto(fd, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&a), sizeof a);
  close(fd);
}

// The filler 0x33 occupies each byte that the two setters leave alone, so a block read back from
// the card can be compared as a whole, not just in its address and baud.
std::vector<uint8_t> configBlock(uint8_t address, uint32_t baud) {
  std::vector<uint8_t> block(libaccess::kSysConfigBlockSize, 0x33);
  libaccess::sysconfig::setCardAddress(block.data(), address);
  libaccess::sysconfig::setBaudRate(block.data(), baud);
  return block;
}

// Each test gets its own fixture and with it its own sandbox. Simulators are locals of the test
// body, so they are destroyed before the sandbox is.
class CardsimProgram : public ::testing::Test {
 protected:
  std::string link(const std::string& name) const { return box.portsDir() + "/" + name; }
  // Puts the sandbox's ports folder in front of the test's own arguments, so {"--card", "COM1"}
  // becomes --ports <folder> --card COM1.
  std::vector<std::string> withPorts(std::vector<std::string> args) const {
    args.insert(args.begin(), {"--ports", box.portsDir()});
    return args;
  }
  testsupport::Sandbox box;
};

// ---- Start, links, stop -------------------------------------------------------------

class StopSignals : public CardsimProgram, public ::testing::WithParamInterface<int> {};

// Runs once for each signal in the suite below. The links must exist as soon as start() returns,
// since clients open them without waiting any further.
TEST_P(StopSignals, ReadyAfterLinksExistAndLinksGoAwayOnStop) {
  CardsimProcess sim(withPorts({"--card", "COM1:address=0", "--card", "COM3:address=2,baud=9600"}), box.environment());
  ASSERT_TRUE(sim.start()) << sim.diagnostics();
  for (const char* name : {"COM1", "COM3"}) {
    // The error_code overload does not throw, so a missing link fails as an assertion with the
    // simulator's output attached.
    std::error_code error;
    ASSERT_TRUE(fs::is_symlink(link(name), error)) << name << "\n" << sim.diagnostics();
    const std::string target = fs::read_symlink(link(name)).string();
    // rfind with position 0 can match at the very start only, which makes this a "begins with"
    // test.
    EXPECT_EQ(target.rfind("/dev/pts/", 0), 0u) << target;
    struct stat s {};
    // stat follows the link, so the character-device check applies to the terminal it leads to and
    // not to the link.
    ASSERT_EQ(stat(link(name).c_str(), &s), 0);
    EXPECT_TRUE(S_ISCHR(s.st_mode));
  }
  ASSERT_TRUE(sim.sendSignal(GetParam()));
  const auto status = sim.waitForExit();
  ASSERT_TRUE(status) << sim.diagnostics();
  // A process killed by the signal's default action would fail WIFEXITED; the simulator has to
  // handle the signal and exit by itself with status 0.
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << sim.diagnostics();
  EXPECT_TRUE(sim.waitForLine("stopping", 0ms));
  // symlink_status examines the link itself. Plain exists() follows it, and would report a link
  // left behind to a closed terminal as absent.
  EXPECT_FALSE(fs::exists(fs::symlink_status(link("COM1"))));
  EXPECT_FALSE(fs::exists(fs::symlink_status(link("COM3"))));
}

// sigabbrev_np, a GNU extension, gives the name without its prefix, so the SIGTERM case is called
// TERM in the test's name.
INSTANTIATE_TEST_SUITE_P(Signals, StopSignals, ::testing::Values(SIGTERM, SIGINT, SIGHUP),
                         [](const auto& info) { return std::string(sigabbrev_np(info.param)); });

TEST_F(CardsimProgram, PortsFolderComesFromTheEnvironment) {
  // No --ports here: the folder that link() looks in can reach the simulator through the
  // environment alone.
  CardsimProcess sim({"--card", "COM4", "--no-pacing"}, box.environment());
  ASSERT_TRUE(sim.start()) << sim.diagnostics();
  EXPECT_TRUE(fs::is_symlink(link("COM4")));
}

TEST_F(CardsimProgram, LiveLinkOfAnotherSimulatorIsLeftAlone) {
  CardsimProcess first(withPorts({"--card", "COM1"}), box.environment());
  ASSERT_TRUE(first.start()) << first.diagnostics();
  // Remembered so that the refused attempts below can be shown to have left the first simulator's
  // link as it was.
  const auto target = fs::read_symlink(link("COM1"));
  // While a live simulator holds the folder, a second one refuses, whatever port it asks for.
  for (const char* port : {"COM1", "COM2"}) {
    // launch() and not start(), because this simulator is expected to end instead of becoming
    // ready.
    CardsimProcess second(withPorts({"--card", port}), box.environment());
    ASSERT_TRUE(second.launch());
    const auto status = second.waitForExit();
    ASSERT_TRUE(status);
    // Status 1 marks a start refused because of what is in the ports folder; a bad command line
    // ends with 2.
    EXPECT_EQ(WEXITSTATUS(*status), 1);
    EXPECT_NE(second.stderrText().find("another cardsim is running on the ports folder " + box.portsDir()),
              std::string::npos)
        << second.diagnostics();
    EXPECT_EQ(fs::read_symlink(link("COM1")), target);
    // COM2 is free, yet the refusal covers the whole folder, so no link for it may appear either.
    EXPECT_FALSE(fs::exists(fs::symlink_status(link("COM2"))));
    EXPECT_TRUE(first.running());
  }
}

// A pseudo-terminal held by the test; its name is that of the other side.
struct HeldTerminal {
  // The name is set only if each step succeeds, in this order: open the master, grant, unlock, ask
  // for the name. It stays empty otherwise, and no exception is thrown, so a caller that depends
  // on the terminal has to check the name.
  HeldTerminal() {
    // O_CLOEXEC keeps the descriptor out of the simulators the test starts; an inherited copy
    // would hold the terminal open after the test had closed its own.
    master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    char text[128];
    if (master >= 0 && grantpt(master) == 0 && unlockpt(master) == 0 && ptsname_r(master, text, sizeof text) == 0)
      name = text;
  }
  ~HeldTerminal() {
    if (master >= 0) close(master);
  }
  // Copying is ruled out because two objects would close the same descriptor.
  HeldTerminal(const HeldTerminal&) = delete;
  HeldTerminal& operator=(const HeldTerminal&) = delete;
  // The value -1 means nothing was opened, and the destructor then closes nothing.
  int master = -1;
  std::string name;
};

TEST_F(CardsimProgram, LinksOfAKilledSimulatorAreReplacedEvenWhenItsTerminalIsTakenAgain) {
  CardsimProcess first(withPorts({"--card", "COM1", "--no-pacing"}), box.environment());
  ASSERT_TRUE(first.start()) << first.diagnostics();
  const std::string oldTarget = fs::read_symlink(link("COM1")).string();
  // SIGKILL cannot be caught, so the simulator gets no chance to remove its link, and COM1 stays
  // behind pointing at the old terminal.
  ASSERT_TRUE(first.sendSignal(SIGKILL));
  ASSERT_TRUE(first.waitForExit());
  // The kernel hands out the lowest free terminal number, so another program soon gets the killed
  // simulator's: take terminals until this test has it (other tests may take some meanwhile).
  std::vector<std::unique_ptr<HeldTerminal>> taken;
  bool reused = false;
  // The terminals already taken stay open in the vector, so each new one gets a different number.
  // After 32 attempts the test goes on without the old terminal and skips the comparison below.
  for (int i = 0; i < 32 && !reused; ++i) {
    taken.push_back(std::make_unique<HeldTerminal>());
    reused = taken.back()->name == oldTarget;
  }
  // Leaves a record of which variant ran, since the test can pass either way.
  std::printf("terminal %s %s\n", oldTarget.c_str(), reused ? "taken again by the test" : "taken by someone else");

  CardsimProcess second(withPorts({"--card", "COM1", "--no-pacing"}), box.environment());
  ASSERT_TRUE(second.start()) << second.diagnostics();
  // While the test holds the old terminal, the new link must lead elsewhere; had another program
  // taken it and let it go again, the new simulator may rightly get the same number.
  if (reused) {
    EXPECT_NE(fs::read_symlink(link("COM1")).string(), oldTarget);
  }
  // An answered request shows that the replaced link leads to the new simulator's card, which its
  // target alone would not prove.
  RawPort port(link("COM1"), 38400);
  port.send(port.request(0, wire::kGetClock));
  EXPECT_TRUE(port.receive(kAnswerWait)) << second.diagnostics();
}

TEST_F(CardsimProgram, ALinkToAnotherProgramsTerminalIsReplacedWhenNoSimulatorHoldsTheFolder) {
  // Held until the test ends, so the link made below leads to a live terminal and is not merely
  // dangling.
  const HeldTerminal other;
  ASSERT_FALSE(other.name.empty());
  fs::create_symlink(other.name, link("COM3"));
  CardsimProcess sim(withPorts({"--card", "COM3", "--no-pacing"}), box.environment());
  ASSERT_TRUE(sim.start()) << sim.diagnostics();
  const std::string target = fs::read_symlink(link("COM3")).string();
  EXPECT_NE(target, other.name);
  EXPECT_EQ(target.rfind("/dev/pts/", 0), 0u) << target;
}

TEST_F(CardsimProgram, AFileThatIsNotALinkIsLeftAlone) {
  // The temporary stream is closed at the end of this statement, so the text is in the file before
  // the simulator starts.
  std::ofstream(link("COM4")) << "not a link";
  CardsimProcess sim(withPorts({"--card", "COM4"}), box.environment());
  ASSERT_TRUE(sim.launch());
  const auto status = sim.waitForExit();
  ASSERT_TRUE(status);
  EXPECT_EQ(WEXITSTATUS(*status), 1);
  EXPECT_NE(sim.stderrText().find("COM4 exists already and is not a link"), std::string::npos) << sim.diagnostics();
  // Reading the content back catches a file that was truncated or recreated under the same name,
  // which a mere existence check would miss.
  std::ifstream in(link("COM4"));
  std::string text;
  std::getline(in, text);
  EXPECT_EQ(text, "not a link");
}

TEST_F(CardsimProgram, DanglingLinkFromAKilledRunIsReplaced) {
  fs::create_symlink("/dev/pts/does-not-exist", link("COM2"));
  CardsimProcess sim(withPorts({"--card", "COM2"}), box.environment());
  ASSERT_TRUE(sim.start()) << sim.diagnostics();
  EXPECT_EQ(fs::read_symlink(link("COM2")).string().rfind("/dev/pts/", 0), 0u);
  // Needed beside the prefix check, because the old dangling target begins with /dev/pts/ as well
  // and would pass that one.
  EXPECT_NE(fs::read_symlink(link("COM2")).string(), "/dev/pts/does-not-exist");
}

// One rejected command line; message is a fragment that must occur somewhere in the error output,
// not the whole text.
struct BadCommandLine {
  std::vector<std::string> args;
  const char* message;
};

class BadCommandLines : public CardsimProgram, public ::testing::WithParamInterface<BadCommandLine> {};

TEST_P(BadCommandLines, ExitWithStatus2AndAReasonAndCreateNothing) {
  CardsimProcess sim(withPorts(GetParam().args), box.environment());
  ASSERT_TRUE(sim.launch());
  const auto status = sim.waitForExit();
  ASSERT_TRUE(status);
  EXPECT_TRUE(WIFEXITED(*status));
  // Status 2 is for command-line errors, as opposed to the 1 given when the ports folder is held
  // or a file is in the way.
  EXPECT_EQ(WEXITSTATUS(*status), 2);
  EXPECT_NE(sim.stderrText().find(GetParam().message), std::string::npos) << sim.diagnostics();
  // The arguments include a valid ports folder, so an empty one shows that the command line was
  // rejected before any link was made. In the second row that holds even though a valid --card
  // comes before the unknown option.
  EXPECT_TRUE(fs::is_empty(box.portsDir()));
}

INSTANTIATE_TEST_SUITE_P(Table, BadCommandLines,
                         ::testing::Values(BadCommandLine{{"--card", "COM1:baud=1234"}, "baud must be"},
                                           BadCommandLine{{"--card", "COM1", "--frobnicate"}, "unknown option"},
                                           BadCommandLine{{"--announce", "10.0.0.1:5000", "--controllers", "1"},
                                                          "not a loopback address"}));

TEST_F(CardsimProgram, HelpDescribesTheCommandLine) {
  // Neither a ports folder nor an environment is passed: help has to work without them.
  CardsimProcess sim({"--help"});
  ASSERT_TRUE(sim.launch());
  const auto status = sim.waitForExit();
  ASSERT_TRUE(status);
  EXPECT_EQ(WEXITSTATUS(*status), 0);
  EXPECT_TRUE(sim.waitForLine("Usage: cardsim", 0ms));
  EXPECT_TRUE(sim.waitForLine("--card COMn", 0ms));
}

// ---- Serial cards -----------------------------------------------------------------------

class Pacing : public CardsimProgram, public ::testing::WithParamInterface<bool> {
 protected:
  // The parameter is true for a paced line, which is the program's default, so only the false case
  // adds an option.
  std::vector<std::string> args(std::vector<std::string> more) const {
    more = withPorts(std::move(more));
    if (!GetParam()) more.push_back("--no-pacing");
    return more;
  }
};

TEST_P(Pacing, GetClockIsAnsweredAtTheCardsBaudAndNotAtAnother) {
  CardsimProcess sim(args({"--card", "COM1:address=3,baud=9600"}), box.environment());
  ASSERT_TRUE(sim.start()) << sim.diagnostics();
  RawPort port(link("COM1"), 9600);

  port.send(port.request(3, wire::kGetClock));
  const auto answer = port.receive(kAnswerWait);
  ASSERT_TRUE(answer) << sim.diagnostics();
  EXPECT_EQ(answer->address, 3);
  // An answer repeats the request's command code with the answer bit set.
  EXPECT_EQ(answer->command, wire::kGetClock | wire::kAnswerBit);
  const auto record = wire::decodeClock(answer->payload.data(), answer->payload.size());
  ASSERT_TRUE(record);
  EXPECT_TRUE(sim.waitForLine("card COM1 addr=3 GET_CLOCK -> answered"));

  // Only the client's side changes speed. The simulator has to notice the terminal's new setting
  // and compare it with the card's own 9600.
  port.setBaud(38400);
  // Taken before the request goes out, so the wait below looks at lines logged from here on and
  // not at those of the first request.
  const std::size_t mark = sim.lineCount();
  port.send(port.request(3, wire::kGetClock));
  ASSERT_TRUE(
      sim.waitForLine("card COM1 addr=3 GET_CLOCK -> ignored (line at 38400 baud, card at 9600)", kAnswerWait, mark))
      << sim.diagnostics();
  // The log shows the card's decision; this shows that no bytes reached the line either.
  EXPECT_TRUE(port.collect(300ms).empty());
}

// Follows a card through a change of both address and speed: read the old block, write a new one,
// take the acknowledgement, then check that the old address is dead and the new one returns
// exactly what was written.
TEST_P(Pacing, ConfigWriteSwitchesAddressAndBaudOnceAcknowledged) {
  CardsimProcess sim(args({"--card", "COM1:address=0,baud=38400"}), box.environment());
  ASSERT_TRUE(sim.start()) << sim.diagnostics();
  RawPort port(link("COM1"), 38400);

  port.send(port.request(0, wire::kGetSysConfig));
  const auto read = port.receive(kAnswerWait);
  ASSERT_TRUE(read) << sim.diagnostics();
  ASSERT_EQ(read->payload.size(), 80u);
  // Byte 21 of the block holds the card address. The baud rate is stored low byte first from byte
  // 28, so byte 29 is its second byte.
  EXPECT_EQ(read->payload[21], 0);
  EXPECT_EQ(read->payload[29], 0x96);  // 38400 = 00 96 00 00

  const auto block = configBlock(6, 115200);
  port.send(port.request(0, wire::kSendSysConfig, block));
  // The client is still at 38400 here, so receiving this answer also shows that the card
  // acknowledges at its old speed before it switches.
  const auto ack = port.receive(kAnswerWait);
  ASSERT_TRUE(ack) << sim.diagnostics();
  EXPECT_EQ(ack->address, 0);  // acknowledged under the old address
  EXPECT_EQ(ack->command, wire::kSendSysConfig | wire::kAnswerBit);
  // Waiting for this line makes sure the switch has happened; a request sent earlier could still
  // meet the card under its old settings.
  ASSERT_TRUE(sim.waitForLine("card COM1 CONFIG address=6 baud=115200")) << sim.diagnostics();

  // The old address and speed no longer reach it.
  std::size_t mark = sim.lineCount();
  // Address and speed are both out of date now. The expected line names the address, so that is
  // what the simulator checks first.
  port.send(port.request(0, wire::kGetClock));
  ASSERT_TRUE(sim.waitForLine("line COM1 addr=0 GET_CLOCK -> no card at this address", kAnswerWait, mark));
  EXPECT_FALSE(port.receive(200ms));

  port.setBaud(115200);
  port.send(port.request(6, wire::kGetSysConfig));
  const auto after = port.receive(kAnswerWait);
  ASSERT_TRUE(after) << sim.diagnostics();
  EXPECT_EQ(after->address, 6);
  // The whole block is compared, so the filler bytes must survive as well as the address and baud.
  EXPECT_EQ(after->payload, block);
}

INSTANTIATE_TEST_SUITE_P(Lines, Pacing, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "Paced" : "Unpaced"; });

TEST_F(CardsimProgram, PictureIsStoredLoggedAndDumped) {
  const std::string dump = box.root() + "/pictures";
  CardsimProcess sim(withPorts({"--card", "COM2:address=1,baud=115200", "--no-pacing", "--dump-pictures", dump}),
                     box.environment());
  ASSERT_TRUE(sim.start()) << sim.diagnostics();
  RawPort port(link("COM2"), 115200);
  std::vector<uint8_t> picture(3000);
  // A plain counter would repeat every 256 bytes. Mixing in the high byte makes the blocks differ
  // (index 0 gives 0, index 256 gives 1), so a chunk stored at the wrong offset shows up in the
  // comparison.
  for (std::size_t i = 0; i < picture.size(); ++i) picture[i] = static_cast<uint8_t>(i ^ (i >> 8));
  for (std::size_t offset = 0; offset < picture.size(); offset += wire::kMaxChunkData) {
    // The last chunk carries whatever remains. Each chunk states the full size of 3000 and its own
    // offset, so the card can tell when the picture is complete.
    const std::size_t n = std::min(wire::kMaxChunkData, picture.size() - offset);
    wire::PictureChunk chunk{9, static_cast<uint16_t>(picture.size()), static_cast<uint16_t>(offset),
                             std::vector<uint8_t>(picture.begin() + static_cast<std::ptrdiff_t>(offset),
                                                  picture.begin() + static_cast<std::ptrdiff_t>(offset + n))};
    port.send(port.request(1, wire::kPictureChunk, wire::encodePictureChunk(chunk)));
    // One chunk at a time: the next is sent after the previous one has been acknowledged.
    const auto answer = port.receive(kAnswerWait);
    ASSERT_TRUE(answer) << sim.diagnostics();
    EXPECT_EQ(answer->command, wire::kPictureChunk | wire::kAnswerBit);
  }
  // Logged for the completed picture, so the dump is opened after this line has been seen. The
  // checksum's value is left open here because the file is compared byte by byte below.
  const auto line = sim.waitForLine("card COM2 PICTURE number=9 bytes=3000 crc32=");
  ASSERT_TRUE(line) << sim.diagnostics();
  std::ifstream file(dump + "/COM2-9.bin", std::ios::binary);
  const std::vector<uint8_t> stored((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  EXPECT_EQ(stored, picture);
}

TEST_F(CardsimProgram, APictureThatCannotBeDumpedLeavesNoEmptyFileAndKeepsTheEarlierOne) {
  const std::string dump = box.root() + "/pictures";
  fs::create_directories(dump);
  const std::string earlier = "an earlier picture 9";
  // Written by the test process, to which the size limit below does not apply; that limit is set
  // by prlimit for the simulator it starts.
  std::ofstream(dump + "/COM2-9.bin", std::ios::binary) << earlier;
  // No file may grow past 0 bytes: every write of a dump fails (EFBIG), as on a full disk.
  CardsimProcess sim({"--fsize=0", defaultCardsimPath(), "--ports", box.portsDir(), "--card",
                      "COM2:address=1,baud=115200", "--no-pacing", "--dump-pictures", dump},
                     box.environment(), "prlimit");
  ASSERT_TRUE(sim.start()) << sim.diagnostics();
  RawPort port(link("COM2"), 115200);
  // Number 9 has an earlier dump to preserve and number 10 has none, so the two cover both
  // outcomes of a failed write.
  for (const uint16_t number : {9, 10}) {
    wire::PictureChunk chunk{number, 3000, 0, std::vector<uint8_t>(2000, 0x42)};
    port.send(port.request(1, wire::kPictureChunk, wire::encodePictureChunk(chunk)));
    ASSERT_TRUE(port.receive(kAnswerWait)) << sim.diagnostics();
    // The first chunk covered bytes 0 to 1999; these 1000 bytes from offset 2000 complete the 3000
    // and set off the dump.
    chunk.offset = 2000;
    chunk.data.assign(1000, 0x43);
    port.send(port.request(1, wire::kPictureChunk, wire::encodePictureChunk(chunk)));
    const auto answer = port.receive(kAnswerWait);
    ASSERT_TRUE(answer) << sim.diagnostics();
    // The card acknowledges the picture although its dump fails: the dump is a matter for the
    // host, not for the protocol.
    EXPECT_EQ(answer->command, wire::kPictureChunk | wire::kAnswerBit);
    ASSERT_TRUE(sim.waitForLine("PICTURE number=" + std::to_string(number) + " bytes=3000")) << sim.diagnostics();
  }
  const std::string reason = "cannot write " + dump + "/COM2-10.bin";
  // Polls for up to about two seconds, because the message on the error output may show up later
  // than the log line. Picture 10 comes last, so the message for 9 is due by then too.
  for (int i = 0; i < 100 && sim.stderrText().find(reason) == std::string::npos; ++i) std::this_thread::sleep_for(20ms);
  EXPECT_NE(sim.stderrText().find("cannot write " + dump + "/COM2-9.bin"), std::string::npos) << sim.diagnostics();
  EXPECT_NE(sim.stderrText().find(reason), std::string::npos) << sim.diagnostics();
  // Going over a file size limit raises SIGXFSZ, which by default ends the process, so staying
  // alive is a requirement of its own.
  EXPECT_TRUE(sim.running()) << sim.diagnostics();
  std::ifstream in(dump + "/COM2-9.bin", std::ios::binary);
  const std::string kept((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(kept, earlier) << "the earlier picture was lost";
  std::vector<std::string> files;
  for (const auto& entry : fs::directory_iterator(dump)) files.push_back(entry.path().filename().string());
  // Listing the whole folder also catches leftovers under other names, such as a temporary file.
  EXPECT_EQ(files, std::vector<std::string>{"COM2-9.bin"}) << "no empty or half-written file is left";
}

TEST_F(CardsimProgram, BroadcastClockSetReachesEveryCardOnTheLineAndNoneAnswers) {
  CardsimProcess sim(withPorts({"--card", "COM1:address=0", "--card", "COM1:address=1", "--no-pacing"}),
                     box.environment());
  ASSERT_TRUE(sim.start()) << sim.diagnostics();
  RawPort port(link("COM1"), 38400);
  std::vector<uint8_t> record(8);
  const auto now = system_clock::now();
  const std::time_t t = system_clock::to_time_t(now);
  std::tm local{};
  localtime_r(&t, &local);
  // std::tm counts years from 1900 and months from 0, and its seconds can reach 60 for a leap
  // second, hence the two additions and the cap at 59.
  wire::encodeClock({local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min,
                     std::min(local.tm_sec, 59), 0},
                    record.data());
  // Counted from here: the start-up lines name both cards too.
  const std::size_t from = sim.lineCount();
  // 255 is the broadcast address. It lies outside the range 0 to 254 that a card can be given, so
  // it cannot clash with a real card.
  port.send(port.request(255, wire::kSetClock, record));
  // Both cards must log the request, one line each, among the lines added since the mark.
  EXPECT_EQ(sim.waitForCount("card COM1 addr=", 2, CardsimProcess::kDefaultTimeout, from), 2u);
  EXPECT_TRUE(sim.waitForLine("clock COM1 addr=0 offset_ms=")) << sim.diagnostics();
  EXPECT_TRUE(sim.waitForLine("clock COM1 addr=1 offset_ms=")) << sim.diagnostics();
  EXPECT_EQ(sim.countLines("SET_CLOCK -> broadcast, not answered"), 2u);
  // Two cards answering at once would collide on a shared line, so silence is part of what a
  // broadcast means.
  EXPECT_TRUE(port.collect(300ms).empty());
}

TEST_F(CardsimProgram, NoiseOnTheLineIsDiscardedAndTheNextFrameAnswered) {
  CardsimProcess sim(withPorts({"--card", "COM1", "--no-pacing"}), box.environment());
  ASSERT_TRUE(sim.start()) << sim.diagnostics();
  RawPort port(link("COM1"), 38400);
  // The noise contains 0xA5, the byte that opens a header. Read like the stray header in the next
  // test, what follows announces 0xFFFF bytes, so the simulator must give this up and not swallow
  // the real request sent right behind it.
  port.sendBytes({0x00, 0xA5, 0x00, 0x01, 0x01, 0xFF, 0xFF, 0x12, 0x34});
  port.send(port.request(0, wire::kGetClock));
  ASSERT_TRUE(port.receive(kAnswerWait)) << sim.diagnostics();
  EXPECT_TRUE(sim.waitForLine("line COM1 discarded")) << sim.diagnostics();
}

TEST_F(CardsimProgram, AStrayPartialHeaderIsDroppedWhenTheLineFallsSilent) {
  // A header announcing 2048 bytes and nothing after it; a card resynchronises once the line is silent.
  const std::vector<uint8_t> stray = {0xA5, 0x00, 0x01, 0x05, 0x00, 0x08};
  // Both modes are covered, since giving up on a frame depends on timing and pacing changes the
  // timing.
  for (const bool pacing : {false, true}) {
    std::vector<std::string> args = withPorts({"--card", "COM1:address=0,baud=38400"});
    if (!pacing) args.push_back("--no-pacing");
    CardsimProcess sim(args, box.environment());
    ASSERT_TRUE(sim.start()) << sim.diagnostics();
    RawPort port(link("COM1"), 38400);
    port.sendBytes(stray);
    // Silence far longer than the few byte times a card waits before it gives a frame up.
    std::this_thread::sleep_for(300ms);
    // The first request shows that the stray bytes are gone; the two after it show that the line
    // stays in step.
    for (int i = 0; i < 3; ++i) {
      port.send(port.request(0, wire::kGetClock));
      const auto answer = port.receive(kAnswerWait);
      ASSERT_TRUE(answer) << "request " << i << " unanswered, pacing " << pacing << "\n" << sim.diagnostics();
      EXPECT_EQ(answer->command, wire::kGetClock | wire::kAnswerBit);
    }
    // Six bytes is the whole stray header: none of it was kept, and no byte of a later request was
    // counted with it.
    EXPECT_TRUE(sim.waitForLine("line COM1 dropped 6 bytes of an unfinished frame (the line fell silent)"))
        << sim.diagnostics();
    // The next round uses the same ports folder, which a new simulator refuses while another one
    // is running on it.
    sim.stop();
  }
}

// Faults as the program puts them on the line.
struct WireFault {
  const char* name;
  // Appended to the card's option after the address, so "bad-crc" becomes COM1:address=4,bad-crc.
  const char* setting;
  bool validFrame;        // a valid frame arrives
  uint8_t answerAddress;  // from this address
  // Looked at only when validFrame is true; the rows without a valid frame put 0 here and in
  // answerAddress.
  uint8_t answerCommand;
  // A fragment of the log line that must appear whether or not an answer arrives, showing that the
  // fault was applied and the request was not simply lost.
  const char* logged;
};

class WireFaults : public CardsimProgram, public ::testing::WithParamInterface<WireFault> {};

TEST_P(WireFaults, ReachTheLine) {
  const WireFault& c = GetParam();
  CardsimProcess sim(withPorts({"--card", std::string("COM1:address=4,") + c.setting, "--no-pacing"}),
                     box.environment());
  ASSERT_TRUE(sim.start()) << sim.diagnostics();
  RawPort port(link("COM1"), 38400);
  // The block carries the address and speed the card already has, so an accepted write changes
  // neither and the answer can be read at 38400 in each row.
  port.send(port.request(4, wire::kSendSysConfig, configBlock(4, 38400)));
  if (c.validFrame) {
    const auto answer = port.receive(kAnswerWait);
    ASSERT_TRUE(answer) << sim.diagnostics();
    EXPECT_EQ(answer->address, c.answerAddress);
    EXPECT_EQ(answer->command, c.answerCommand);
  }
  ASSERT_TRUE(sim.waitForLine(c.logged)) << sim.diagnostics();
  if (!c.validFrame) {
    // This holds even where the log says "answered": with a bad checksum or a cut-off frame, bytes
    // reach the line but make no valid frame, and the client reports none.
    EXPECT_FALSE(port.receive(300ms)) << c.name;
  }
}

// 0x84 is the acknowledgement of a configuration write. With other-address, card 4 answers as 5;
// with silent-config, the CONFIG line shows that the write was accepted although no answer comes.
INSTANTIATE_TEST_SUITE_P(
    Table, WireFaults,
    ::testing::Values(WireFault{"none", "baud=38400", true, 4, 0x84, "SEND_SYSCONFIG address=4 baud=38400 -> answered"},
                      WireFault{"no answer", "no-answer", false, 0, 0, "-> not answered (fault no-answer)"},
                      WireFault{"bad crc", "bad-crc", false, 0, 0, "-> answered (fault bad-crc)"},
                      WireFault{"truncate", "truncate", false, 0, 0, "-> answered (fault truncate)"},
                      WireFault{"other address", "other-address", true, 5, 0x84, "(fault other-address)"},
                      WireFault{"refuse config", "refuse-config", true, 4, wire::kNak, "-> nak refused"},
                      WireFault{"silent config", "silent-config", false, 0, 0, "card COM1 CONFIG address=4"},
                      WireFault{"delay", "delay=200", true, 4, 0x84, "(fault delay=200)"},
                      WireFault{"slow bytes", "slow-bytes=5", true, 4, 0x84, "(fault slow-bytes=5)"}),
    CaseName());

// ---- UDP ------------------------------------------------------------------------------

TEST_F(CardsimProgram, UdpClockDatagramSetsTheClockAndReportsTheOffset) {
  // The port number is needed before the simulator starts, both for its command line and for the
  // log lines expected later.
  const int port = testsupport::freeUdpPort();
  const std::string endpoint = "127.0.0.1:" + std::to_string(port);
  CardsimProcess sim({"--udp-clock", endpoint}, box.environment());
  ASSERT_TRUE(sim.start()) << sim.diagnostics();

  // A clock two minutes ahead of the host's.
  const auto ahead = system_clock::now() + minutes(2);
  const std::time_t t = system_clock::to_time_t(ahead);
  std::tm local{};
  localtime_r(&t, &local);
  // The fraction of a second is dropped, so the reported offset may fall up to a second short of
  // two minutes.
  sendUdp(port, wire::encodeClockDatagram({local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                                           local.tm_min, std::min(local.tm_sec, 59), 0}));
  std::smatch m;
  const auto line = sim.waitForMatch(std::regex("udpclock " + endpoint + " offset_ms=(-?[0-9]+\\.[0-9]{3}) from="));
  ASSERT_TRUE(line) << sim.diagnostics();
  // The match refers into *line and does not copy it, so line has to outlive every use of m.
  ASSERT_TRUE(std::regex_search(*line, m, std::regex("offset_ms=(-?[0-9.]+)")));
  const double offset = std::stod(m[1]);
  // Two minutes are 120000 ms. The margin of 10000 ms on either side absorbs the dropped fraction
  // and a slow machine, while a wrong sign or unit still fails.
  EXPECT_GT(offset, 110000.0) << *line;
  EXPECT_LT(offset, 130000.0) << *line;

  // Not a clock datagram: reported, nothing else happens.
  sendUdp(port, {'K', 'T', 'C', 'K', 1, 26, 13});
  EXPECT_TRUE(sim.waitForLine("udpclock " + endpoint + " rejected 7 bytes")) << sim.diagnostics();
  // A rejected datagram must not end the program.
  EXPECT_TRUE(sim.running());
}

TEST_F(CardsimProgram, ControllersAnnounceThemselvesAndGoSilent) {
  // Created before the simulator because the port it listens on goes into the command line.
  LoopbackReceiver receiver;
  CardsimProcess sim(
      {"--announce", receiver.target(), "--controllers", "3", "--controller",
       "name=Lobby,mac=00-1A-2B-03-04-FF,lan=192.168.1.20,type=3,time=9:5", "--interval", "100", "--start-silent"},
      box.environment());
  ASSERT_TRUE(sim.start()) << sim.diagnostics();
  // A wait of 0 ms means the line must have been printed by the time start() returned.
  const auto intro = sim.waitForMatch(std::regex("announce to=127\\.0\\.0\\.1:[0-9]+ from_port=([0-9]+)"), 0ms);
  ASSERT_TRUE(intro) << sim.diagnostics();
  std::smatch m;
  ASSERT_TRUE(std::regex_search(*intro, m, std::regex("from_port=([0-9]+)")));
  const int fromPort = std::stoi(m[1]);

  // Silent from the start: nothing arrives until SIGUSR1.
  EXPECT_FALSE(receiver.receive(400ms));
  // The same signal switches both ways: here it resumes the announcements, and near the end of the
  // test it silences them again.
  ASSERT_TRUE(sim.sendSignal(SIGUSR1));
  ASSERT_TRUE(sim.waitForLine("announce resumed")) << sim.diagnostics();

  // Keyed by name, so repeated announcements overwrite each other and the size counts distinct
  // controllers: three generated ones plus Lobby make four.
  std::map<std::string, wire::Presence> seen;
  const auto deadline = steady_clock::now() + 10s;
  while (seen.size() < 4 && steady_clock::now() < deadline) {
    const auto d = receiver.receive(1000ms);
    // A timeout is no failure yet; the loop keeps trying until all four have been heard or ten
    // seconds have passed.
    if (!d) continue;
    EXPECT_EQ(d->fromPort, fromPort);
    const auto p = wire::decodePresence(d->bytes.data(), d->bytes.size());
    ASSERT_TRUE(p) << "not a presence datagram";
    // A name that fills all 16 bytes has no terminating zero, so its length is bounded by strnlen
    // and not left to the string constructor.
    seen[std::string(reinterpret_cast<const char*>(p->name), strnlen(reinterpret_cast<const char*>(p->name), 16))] = *p;
  }
  ASSERT_EQ(seen.size(), 4u) << sim.diagnostics();
  for (int i = 1; i <= 3; ++i) {
    const std::string name = "Sign-000" + std::to_string(i);
    ASSERT_EQ(seen.count(name), 1u) << name;
    // Generated controllers are numbered from 1 in the name and the last MAC byte, while type
    // codes start at 0: Sign-0002 ends in 2 and has type 1.
    EXPECT_EQ(seen[name].mac[5], i);
    EXPECT_EQ(seen[name].typeCode, i - 1);
  }
  const wire::Presence& lobby = seen["Lobby"];
  EXPECT_EQ(lobby.mac[0], 0x00);
  EXPECT_EQ(lobby.mac[1], 0x1A);
  EXPECT_EQ(lobby.lanIp[0], 192);
  EXPECT_EQ(lobby.lanIp[3], 20);
  EXPECT_EQ(lobby.typeCode, 3);
  // The option said time=9:5; the datagram carries the plain numbers, and the log line below pads
  // them to 09:05.
  EXPECT_EQ(lobby.hour, 9);
  EXPECT_EQ(lobby.minute, 5);
  EXPECT_TRUE(sim.waitForLine("announce mac=00-1A-2B-03-04-FF name=Lobby type=3 time=09:05 -> sent"));

  // Silent again: once the line is out and the socket drained, nothing more comes.
  ASSERT_TRUE(sim.sendSignal(SIGUSR1));
  ASSERT_TRUE(sim.waitForLine("announce silent")) << sim.diagnostics();
  // Discards datagrams sent before the silence took effect, until 50 ms pass without one;
  // otherwise the final check could pick up an old one.
  while (receiver.receive(50ms)) {
  }
  EXPECT_FALSE(receiver.receive(500ms));
}

TEST_F(CardsimProgram, SilentAfterStopsTheAnnouncements) {
  LoopbackReceiver receiver;
  CardsimProcess sim(
      {"--announce", receiver.target(), "--controllers", "1", "--interval", "50", "--silent-after", "300", "--quiet"},
      box.environment());
  ASSERT_TRUE(sim.start()) << sim.diagnostics();
  // Shows that announcements did flow at first; without it, a simulator that sent nothing at all
  // would pass the silence check.
  EXPECT_TRUE(receiver.receive(5000ms)) << sim.diagnostics();
  ASSERT_TRUE(sim.waitForLine("announce silent")) << sim.diagnostics();
  while (receiver.receive(50ms)) {
  }
  EXPECT_FALSE(receiver.receive(500ms));
  // Also shows that --quiet drops the line for each datagram while still printing the change to
  // silence awaited above.
  EXPECT_EQ(sim.countLines("announce mac="), 0u);  // --quiet: summaries only
}

TEST_F(CardsimProgram, FloodCyclesThroughDistinctMacsAndReportsItsCount) {
  LoopbackReceiver receiver;
  CardsimProcess sim(
      {"--announce", receiver.target(), "--flood", "20000", "--flood-macs", "50", "--flood-duration", "400", "--quiet"},
      box.environment());
  ASSERT_TRUE(sim.start()) << sim.diagnostics();
  std::set<uint32_t> macs;
  std::size_t received = 0;
  std::atomic<bool> done{false};
  // Reading runs beside the flood, so the socket's queue is emptied while it fills. Until the
  // join, received and macs belong to this thread alone; done is the one variable both threads
  // use, hence atomic.
  std::thread reader([&] {
    while (!done) {
      const auto d = receiver.receive(100ms);
      if (!d) continue;
      const auto p = wire::decodePresence(d->bytes.data(), d->bytes.size());
      if (!p) continue;
      ++received;
      // Packs the last three MAC bytes into one number, so 00-00-32 in hexadecimal becomes 50.
      macs.insert(static_cast<uint32_t>(p->mac[3]) << 16 | p->mac[4] << 8 | p->mac[5]);
    }
  });
  const auto doneLine = sim.waitForMatch(std::regex("flood done sent=([0-9]+) failed=([0-9]+)"));
  std::this_thread::sleep_for(300ms);  // let the reader drain what is still queued
  done = true;
  reader.join();
  // Checked after the join on purpose: a failed ASSERT returns from the test, and destroying a
  // thread that is still joinable terminates the whole process.
  ASSERT_TRUE(doneLine) << sim.diagnostics();
  std::smatch m;
  ASSERT_TRUE(std::regex_search(*doneLine, m, std::regex("sent=([0-9]+)")));
  const std::size_t sent = std::stoul(m[1]);
  EXPECT_GT(sent, 0u);
  // UDP may drop datagrams when the queue is full, so the count received can be lower than the
  // count sent but not higher.
  EXPECT_LE(received, sent);
  EXPECT_GT(received, 0u);
  EXPECT_EQ(macs.size(), 50u);
  // Fifty distinct values with lowest 1 and highest 50 leave no gaps, so the flood used exactly
  // the numbers 1 to 50.
  EXPECT_EQ(*macs.begin(), 1u);
  EXPECT_EQ(*macs.rbegin(), 50u);
  EXPECT_TRUE(sim.waitForLine("summary frames=")) << sim.diagnostics();
}

// ---- The test helper itself -------------------------------------------------------------

TEST(CardsimProcessHelper, ReportsAProgramThatEndsBeforeReady) {
  CardsimProcess sim({"--card", "COM1:address=999"});
  EXPECT_FALSE(sim.start(5000ms));
  // An exit status shows that start() gave up because the program ended, not because the five
  // seconds ran out.
  EXPECT_TRUE(sim.exitStatus());
  EXPECT_NE(sim.diagnostics().find("address must be 0 .. 254"), std::string::npos) << sim.diagnostics();
}

TEST(CardsimProcessHelper, ReportsAMissingProgram) {
  // The third argument replaces the program to run; the path does not exist, so the failure has to
  // show up in diagnostics().
  CardsimProcess sim({}, {}, "/nonexistent/cardsim");
  EXPECT_FALSE(sim.start(1000ms));
  EXPECT_NE(sim.diagnostics().find("cannot start /nonexistent/cardsim"), std::string::npos) << sim.diagnostics();
}

}  // namespace
}  // namespace cardsim::testing
