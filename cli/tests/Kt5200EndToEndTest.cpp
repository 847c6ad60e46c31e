// SPDX-FileCopyrightText: 2026 KT5200 tool suite authors
// SPDX-License-Identifier: GPL-3.0-or-later
//
// kt5200 against cardsim on pseudo-terminals and loopback, through the real
// controller library: every subcommand's success and failure statuses, what
// reached the card, and the command lines that are refused before anything
// is sent.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QBuffer>
#include <QColor>
#include <QImage>
#include <QString>
#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "Kt5200Process.h"
#include "cardsim/testing/CardsimProcess.h"
#include "testsupport/Environment.h"
#include "testsupport/NetNamespace.h"
#include "testsupport/UdpPort.h"

using cardsim::testing::CardsimProcess;
using kt5200::testing::Finished;
using kt5200::testing::runKt5200;
using kt5200::testing::runKt5200OnTerminal;
using testsupport::Sandbox;
using testsupport::TempFolder;

namespace {

// Upper bound for waiting on a simulator log line or a process exit. It says nothing about how
// fast things should be; tests that check promptness carry their own limits, such as 3000 ms after
// SIGTERM or 5 s for a silent card.
constexpr std::chrono::milliseconds kGenerous{20000};

// Every line gets its newline back, the last one included, so a run that printed exactly one line
// compares equal to "text\n" and a run that printed nothing gives an empty string.
std::string joined(const std::vector<std::string>& lines) {
  std::string all;
  for (const std::string& line : lines) all += line + "\n";
  return all;
}

bool contains(const std::string& text, const std::string& piece) { return text.find(piece) != std::string::npos; }

// Exactly one line on stderr, naming the program.
::testing::AssertionResult oneReasonLine(const Finished& run) {
  const auto newlines = std::count(run.err.begin(), run.err.end(), '\n');
  // The newline count has to be tested first: exactly one newline means the text is not empty,
  // which back() requires. The rfind from position 0 is a starts-with test, so stray text before
  // the program's name fails as well.
  if (newlines == 1 && run.err.back() == '\n' && run.err.rfind("kt5200", 0) == 0) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "stderr is not one reason line: [" << run.err << "]";
}

// Attached to assertions so that a failure shows both streams and the exit status together; a
// wrong status is hard to place without the reason printed beside it.
std::string describe(const Finished& run) {
  return "status " + std::to_string(run.status) + "\nstdout:\n" + joined(run.out) + "stderr:\n" + run.err + "\n" +
         run.diagnostics;
}

// A sandbox and a cardsim with the given cards (and further arguments).
struct Rig {
  // Must stay declared before sim. Members are built in order of declaration, and sim's
  // initializer already asks box for its ports folder and environment; in the reverse order on
  // destruction, the simulator goes before the folder it uses.
  Sandbox box;
  CardsimProcess sim;
  explicit Rig(std::vector<std::string> args)
      : sim(
            [&] {
              // Puts the shared arguments in front of the test's own: {"--card", X} becomes
              // {"--ports", folder, "--no-pacing", "--card", X}. The lambda runs while sim is
              // being initialized, when box is already complete.
              args.insert(args.begin(), {"--ports", box.portsDir(), "--no-pacing"});
              return args;
            }(),
            box.environment()) {}
  bool start() { return sim.start(); }
  // Runs the program to its end in the sandbox's environment, which is how it finds the same ports
  // folder as the simulator. Entries given by the caller come first and the sandbox's are appended
  // after them.
  Finished kt5200(const std::vector<std::string>& args, std::vector<std::string> env = {}) {
    for (const std::string& e : box.environment()) env.push_back(e);
    return runKt5200(args, env);
  }
};

}  // namespace

// ---- card ---------------------------------------------------------------------

TEST(Kt5200Card, MovesTheCardToANewAddressAndBaudRateWhereASecondCardCommandConnects) {
  Rig rig({"--card", "COM1:address=0,baud=38400"});
  // ASSERT rather than EXPECT, here and in the other tests: it leaves the test at once, so nothing
  // below runs against a simulator that did not start and fails for a misleading reason.
  ASSERT_TRUE(rig.start()) << rig.sim.diagnostics();
  const Finished set = rig.kt5200(
      {"card", "--port", "COM1", "--baud", "38400", "--address", "0", "--set-address", "5", "--set-baud", "115200"});
  ASSERT_EQ(set.status, 0) << describe(set);
  EXPECT_TRUE(set.err.empty()) << describe(set);
  // The count is asserted before out[0] and out[1] are read, since indexing past the end of the
  // vector would be undefined behaviour instead of a test failure.
  ASSERT_EQ(set.out.size(), 2u) << describe(set);
  EXPECT_TRUE(contains(set.out[0], "connected: COM1 at 38400 bit/s, card address 0; card clock 20")) << set.out[0];
  EXPECT_TRUE(contains(set.out[1], "the card confirmed card address 5, 115200 bit/s")) << set.out[1];
  // The simulator's own log is the independent witness: the program's output alone would only show
  // what it believes it wrote.
  ASSERT_TRUE(rig.sim.waitForLine("CONFIG address=5 baud=115200", kGenerous)) << rig.sim.diagnostics();

  // A separate process with nothing remembered from the first one. It can connect only if the
  // simulated card really moved to address 5 at 115200 bit/s.
  const Finished again = rig.kt5200({"card", "--port", "COM1", "--baud", "115200", "--address", "5"});
  ASSERT_EQ(again.status, 0) << describe(again);
  EXPECT_TRUE(contains(joined(again.out), "connected: COM1 at 115200 bit/s, card address 5")) << describe(again);

  // The old settings reach nobody any more: a failure, never a success.
  const Finished old = rig.kt5200({"card", "--port", "COM1", "--baud", "38400", "--address", "0"});
  EXPECT_EQ(old.status, 1) << describe(old);
  EXPECT_TRUE(old.out.empty()) << describe(old);
  EXPECT_TRUE(oneReasonLine(old));
}

TEST(Kt5200Card, AnUnconfirmedWriteIsJudgedAsSetcardJudgesIt) {
  // One way a configuration write can go without confirmation. The exit status decides where the
  // message is looked for, and cardSees is the simulator's log line showing whether the write took
  // effect.
  struct Case {
    const char* name;
    const char* fault;
    std::vector<std::string> set;
    int status;
    const char* says;  // in stdout for status 0, in stderr otherwise
    const char* cardSees;
  };
  // With "silent-config" the card applies the write but says nothing, so a later clock read can
  // still prove it and the status is 0. With "refuse-config" it answers nak and keeps its
  // settings, so nobody is found at the new address and the status is 1.
  const Case cases[] = {
      // The card took the new address without a word: it answers there after the pause.
      {"silent write, same baud",
       "silent-config",
       {"--set-address", "7"},
       0,
       "1000 ms later it answered a clock read at card address 7",
       "CONFIG address=7 baud=38400"},
      // Setcard's check asks at the link's old rate, where a card now at 57600
      // cannot hear it; kt5200 asks at the new rate too, and finds it there.
      {"silent write, new baud",
       "silent-config",
       {"--set-address", "7", "--set-baud", "57600"},
       0,
       "the card did not confirm the write, but it answered a clock read at card address 7, 57600 bit/s (not at "
       "38400 bit/s)",
       "CONFIG address=7 baud=57600"},
      // Refused with a new rate: nobody answers at either rate.
      {"refused write, new baud",
       "refuse-config",
       {"--set-address", "7", "--set-baud", "57600"},
       1,
       "no card answered at card address 7, neither at 38400 bit/s nor at 57600 bit/s",
       "SEND_SYSCONFIG -> nak refused"},
      // Refused: nothing changed, and nobody answers at the new address.
      {"refused write",
       "refuse-config",
       {"--set-address", "7"},
       1,
       "did not confirm the write of card address 7",
       "SEND_SYSCONFIG -> nak refused"},
  };
  // Each case gets a fresh simulator, because a silent write leaves the card at address 7, where
  // the next case's connection to address 0 would find nobody.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Rig rig({"--card", std::string("COM1:address=0,baud=38400,") + c.fault});
    ASSERT_TRUE(rig.start()) << rig.sim.diagnostics();
    // No --baud or --address is given, so these runs also rely on the program's defaults, 38400
    // bit/s and address 0, matching the card set up above.
    std::vector<std::string> args{"card", "--port", "COM1"};
    args.insert(args.end(), c.set.begin(), c.set.end());
    const Finished run = rig.kt5200(args);
    EXPECT_EQ(run.status, c.status) << describe(run);
    // Success is reported on stdout and failure on stderr, so looking in the stream that belongs
    // to the expected status also catches a message printed to the wrong one.
    EXPECT_TRUE(contains(c.status == 0 ? joined(run.out) : run.err, c.says)) << describe(run);
    if (c.status != 0) {
      EXPECT_TRUE(oneReasonLine(run));
    }
    EXPECT_GE(run.seconds, 1.0) << "the check comes after the 1000 ms pause";
    EXPECT_TRUE(rig.sim.waitForLine(c.cardSees, kGenerous)) << rig.sim.diagnostics();
  }
}

TEST(Kt5200Card, ASilentCardFailsWithinItsDeadlineWithStatusOne) {
  Rig rig({"--card", "COM1:address=0,baud=38400,no-answer"});
  ASSERT_TRUE(rig.start()) << rig.sim.diagnostics();
  // Both limits are given explicitly, so the expected duration can be worked out here and does not
  // depend on the program's defaults.
  const Finished run = rig.kt5200({"card", "--port", "COM1", "--timeout", "1", "--retries", "1"});
  EXPECT_EQ(run.status, 1) << describe(run);
  EXPECT_TRUE(run.out.empty()) << describe(run);
  EXPECT_TRUE(oneReasonLine(run));
  EXPECT_TRUE(contains(run.err, "no card answered on COM1 at 38400 bit/s, card address 0 (timeout 1 s, 1 retry)"))
      << run.err;
  // Timeout 1 s and one retry: two waits of a second, then the end.
  EXPECT_GE(run.seconds, 1.9);
  // The ceiling is 5 s, two and a half times the expected 2 s. It leaves room for a loaded machine
  // but still fails if many more retries were made than were asked for.
  EXPECT_LT(run.seconds, 2.0 * 2.5);
}

TEST(Kt5200Card, APortWithNothingBehindItFailsAtOnce) {
  Rig rig({"--card", "COM1:address=0,baud=38400"});
  ASSERT_TRUE(rig.start()) << rig.sim.diagnostics();
  // Only COM1 was given a card, so the ports folder holds no COM2. The test after this one checks
  // the exact reason given for each kind of unusable port.
  const Finished run = rig.kt5200({"card", "--port", "COM2"});
  EXPECT_EQ(run.status, 1) << describe(run);
  EXPECT_TRUE(oneReasonLine(run));
  EXPECT_TRUE(contains(run.err, "COM2 could not be opened")) << run.err;
}

TEST(Kt5200Card, APortThatCannotBeOpenedIsNamedWithTheSystemsReason) {
  Rig rig({"--card", "COM1:address=0,baud=38400"});
  ASSERT_TRUE(rig.start()) << rig.sim.diagnostics();
  const std::string ports = rig.box.portsDir();
  // symlink() does not check its target, so a dangling link can be created like this. COM3 then
  // exists as a name but leads nowhere, which has to be told apart from COM2, which has no link at
  // all.
  ASSERT_EQ(symlink("/nonexistent/pts/99", (ports + "/COM3").c_str()), 0);
  // The unnamed stream is destroyed at the end of the statement, which closes and flushes the file
  // before the link to it is made and used.
  std::ofstream(rig.box.root() + "/notes.txt") << "not a terminal";
  ASSERT_EQ(symlink((rig.box.root() + "/notes.txt").c_str(), (ports + "/COM4").c_str()), 0);

  struct Case {
    const char* name;
    std::vector<std::string> args;
    // A std::string rather than a const char*, because some expected messages contain the
    // sandbox's folder, which is known only at run time.
    std::string says;
  };
  const std::vector<Case> cases = {
      {"no link",
       {"card", "--port", "COM2"},
       "COM2 could not be opened at 38400 bit/s: COM2: no link COM2 in " + ports},
      {"dangling link",
       {"card", "--port", "COM3"},
       "COM3 could not be opened at 38400 bit/s: COM3 -> /nonexistent/pts/99: the link leads to nothing that exists"},
      {"not a terminal",
       {"card", "--port", "COM4"},
       "COM4 could not be opened at 38400 bit/s: COM4 -> " + rig.box.root() + "/notes.txt: not a terminal"},
      {"the clock's path too",
       {"clock", "--serial", "COM3"},
       "COM3 could not be opened at 38400 bit/s: COM3 -> /nonexistent/pts/99: the link leads to nothing that exists; "
       "nothing sent"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Finished run = rig.kt5200(c.args);
    EXPECT_EQ(run.status, 1) << describe(run);
    EXPECT_TRUE(oneReasonLine(run));
    EXPECT_TRUE(contains(run.err, c.says)) << run.err;
  }

  {
    SCOPED_TRACE("busy");
    // Opens the card's terminal from the test itself. O_NOCTTY keeps it from becoming the test's
    // controlling terminal, and O_NONBLOCK keeps the open from waiting on the line.
    const int held = open((ports + "/COM1").c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(held, 0);
    // An flock belongs to the open file description, not to the file name. The program opens the
    // terminal separately and gets a description of its own, so its lock collides with this one
    // for as long as held stays open.
    ASSERT_EQ(flock(held, LOCK_EX | LOCK_NB), 0);
    const Finished run = rig.kt5200({"card", "--port", "COM1"});
    // Closing the descriptor drops the lock. That has to happen before the permission case below,
    // which uses the same COM1 and expects a different reason than "in use".
    close(held);
    EXPECT_EQ(run.status, 1) << describe(run);
    // The number under /dev/pts is handed out by the system and differs between runs, so the
    // message is matched by a pattern instead of a fixed text.
    EXPECT_TRUE(std::regex_search(run.err, std::regex("COM1 could not be opened at 38400 bit/s: COM1 -> "
                                                      "/dev/pts/[0-9]+: in use by another program")))
        << run.err;
  }

  // Only root can switch to another user, and root itself is not stopped by file permissions. For
  // other users this part is left out and the cases above still count.
  if (geteuid() == 0) {
    SCOPED_TRACE("no permission");
    // As nobody, who may go through the sandbox's folders but not open the terminal.
    for (const std::string& folder : {rig.box.root(), ports}) ASSERT_EQ(chmod(folder.c_str(), 0755), 0);
    std::vector<std::string> env = rig.box.environment();
    // CardsimProcess serves here as a general process runner: its third argument names the program
    // to start. setpriv drops to user and group 65534 without supplementary groups and then
    // executes kt5200 with the remaining arguments.
    CardsimProcess program(
        {"--reuid=65534", "--regid=65534", "--clear-groups", kt5200::testing::kt5200Path(), "card", "--port", "COM1"},
        env, "setpriv");
    ASSERT_TRUE(program.launch());
    const auto status = program.waitForExit(kGenerous);
    ASSERT_TRUE(status.has_value()) << program.diagnostics();
    // waitForExit hands back the raw wait status, as waitpid does, so the exit code has to be
    // taken out with WEXITSTATUS before it can be compared.
    EXPECT_EQ(WEXITSTATUS(*status), 1) << program.diagnostics();
    EXPECT_TRUE(std::regex_search(program.stderrText(), std::regex("COM1 could not be opened at 38400 bit/s: COM1 -> "
                                                                   "/dev/pts/[0-9]+: Permission denied")))
        << program.diagnostics();
  }
}

TEST(Kt5200, WithoutTheControllerLibraryEverySubcommandFailsWithStatusOne) {
  TempFolder folder("kt5200-nolib");
  // kt5200 and the helper that sends pictures, without the library beside them.
  const std::string copy = folder.path() + "/kt5200";
  for (const char* program : {"kt5200", "kt5200-pictures"}) {
    const std::string target = folder.path() + "/" + program;
    {
      // The inner block closes both streams before the copy is used. Linux refuses to execute a
      // file that is still open for writing, and unflushed bytes would leave the copy incomplete.
      std::ifstream in(testsupport::executableFolder() + "/" + program, std::ios::binary);
      std::ofstream out(target, std::ios::binary);
      out << in.rdbuf();
    }
    // A file created through ofstream has no execute permission, so the copy could not be launched
    // without this.
    ASSERT_EQ(chmod(target.c_str(), 0700), 0);
  }
  Sandbox box;
  std::vector<std::string> env = box.environment();
  env.push_back("LD_LIBRARY_PATH=");
  // The folder may be empty but has to exist: a missing folder is a command-line error with status
  // 2, which would hide the library failure this test is after.
  const TempFolder pictures("kt5200-nolib-pictures");
  for (const std::vector<std::string>& args : {std::vector<std::string>{"card", "--port", "COM1"},
                                               {"clock", "--serial", "COM6"},
                                               {"monitor", "--udp-port", std::to_string(testsupport::freeUdpPort())},
                                               {"pictures", "--port", "COM1", pictures.path()}}) {
    SCOPED_TRACE(args[0]);
    CardsimProcess program(args, env, copy);
    ASSERT_TRUE(program.launch());
    const auto status = program.waitForExit(kGenerous);
    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(WEXITSTATUS(*status), 1) << program.diagnostics();
    // No simulator runs in this test, so an unopenable port would also end in status 1. The text
    // is what shows that the missing library was the cause.
    EXPECT_TRUE(contains(program.stderrText(), "could not be bound")) << program.diagnostics();
    EXPECT_TRUE(program.lines().empty()) << program.diagnostics();
  }
}

// ---- clock --------------------------------------------------------------------

double offsetOf(const std::string& line) {
  std::smatch m;
  // Without an offset in the line the result is 1e9, far outside every limit the tests compare
  // with, so a malformed log line fails the check and does not throw.
  if (!std::regex_search(line, m, std::regex("offset_ms=(-?[0-9.]+)"))) return 1e9;
  return std::stod(m[1]);
}

TEST(Kt5200Clock, SerialSetsTheClockOfTheCardOnTheLine) {
  // The card sits at address 3 while the command names no address. The clock goes out to address
  // 255, which every card accepts, so it still has to arrive.
  Rig rig({"--card", "COM6:address=3,baud=19200"});
  ASSERT_TRUE(rig.start()) << rig.sim.diagnostics();
  const Finished run = rig.kt5200({"clock", "--serial", "COM6", "--baud", "19200"});
  ASSERT_EQ(run.status, 0) << describe(run);
  EXPECT_EQ(joined(run.out), "clock sent on COM6 at 19200 bit/s to every card (address 255)\n");
  const auto line = rig.sim.waitForLine("clock COM6 addr=3 offset_ms=", kGenerous);
  ASSERT_TRUE(line) << rig.sim.diagnostics();
  // The offset may have either sign, so its absolute value is checked: the card's clock must end
  // up within one second of the simulator's reference.
  EXPECT_LT(std::abs(offsetOf(*line)), 1000.0) << *line;
}

TEST(Kt5200Clock, EverySyncsUntilSigtermAndEndsCleanlyBetweenSyncs) {
  Rig rig({"--card", "COM6:address=0,baud=38400"});
  ASSERT_TRUE(rig.start()) << rig.sim.diagnostics();
  // The command runs until it is told to stop, so it is launched in the background through
  // CardsimProcess; a helper that waits for the end would never return.
  CardsimProcess program({"clock", "--serial", "COM6", "--every", "1"}, rig.box.environment(),
                         kt5200::testing::kt5200Path());
  ASSERT_TRUE(program.launch());
  // Two syncs seen by the card prove the repetition, since a single one would also come from a
  // plain one-shot command. The wait is on the simulator's side, so both have really arrived
  // before the signal is sent.
  ASSERT_EQ(rig.sim.waitForCount("clock COM6 addr=0 offset_ms=", 2, kGenerous), 2u) << rig.sim.diagnostics();
  ASSERT_TRUE(program.running());
  program.sendSignal(SIGTERM);
  const auto status = program.waitForExit(std::chrono::milliseconds(3000));
  ASSERT_TRUE(status.has_value()) << "still running after SIGTERM";
  // A process killed outright by SIGTERM also shows 0 in its exit-code bits on Linux. Only
  // WIFEXITED tells that apart from a program that caught the signal and ended by itself with
  // status 0.
  EXPECT_TRUE(WIFEXITED(*status)) << program.diagnostics();
  EXPECT_EQ(WEXITSTATUS(*status), 0) << program.diagnostics();
  EXPECT_GE(program.countLines("clock sent on COM6"), 2u) << program.diagnostics();
  // Equal counts mean that stdout held nothing but sync lines, so no partial or extra line was
  // written when the signal came.
  EXPECT_EQ(program.lines().size(), program.countLines("clock sent on COM6")) << program.diagnostics();
}

TEST(Kt5200Clock, NetworkBroadcastsOnTheFirstEthernetAdapterOfItsOwnNamespace) {
  std::string why;
  // Making namespaces needs rights that many build environments do not give. Skipping reports that
  // openly, where a failure would look like a defect of the program.
  if (!testsupport::namespacesAvailable(&why)) GTEST_SKIP() << "cannot make network namespaces: " << why;
  // In namespace "program" the only Ethernet adapter is the veth end
  // 198.18.0.1/24; its peer 198.18.0.2/24 is in namespace "card".
  testsupport::NetNamespace programNs("k5prog");
  testsupport::NetNamespace cardNs("k5card");
  ASSERT_TRUE(programNs.ok() && cardNs.ok());
  // The two ends of the pair are the only connection between the namespaces, so a clock that
  // reaches the card must have left through k5A.
  ASSERT_TRUE(testsupport::linkPair(programNs, "k5A", "198.18.0.1/24", cardNs, "k5B", "198.18.0.2/24"));
  Sandbox box;
  const std::string bin = testsupport::executableFolder();
  CardsimProcess sim(
      {"netns", "exec", cardNs.name(), bin + "/cardsim", "--ports", box.portsDir(), "--udp-clock", "0.0.0.0:59437"}, {},
      "ip");
  ASSERT_TRUE(sim.start()) << sim.diagnostics();

  // No --udp-port is given, so this also covers the default port: the simulator listens on 59437
  // and would hear nothing if the default were another one.
  CardsimProcess program({"netns", "exec", programNs.name(), bin + "/kt5200", "clock", "--network"}, box.environment(),
                         "ip");
  ASSERT_TRUE(program.launch());
  const auto status = program.waitForExit(kGenerous);
  ASSERT_TRUE(status.has_value()) << program.diagnostics();
  EXPECT_EQ(WEXITSTATUS(*status), 0) << program.diagnostics();
  EXPECT_EQ(joined(program.lines()), "clock sent by UDP broadcast to 198.18.0.255:59437\n") << program.diagnostics();
  // The sender's address is part of the match, which shows that the datagram came from the
  // adapter's own address. The port after the colon is left open, as the system chooses it.
  const auto line = sim.waitForMatch(std::regex("udpclock .*offset_ms=.*from=198\\.18\\.0\\.1:"), kGenerous);
  ASSERT_TRUE(line) << sim.diagnostics();
  EXPECT_LT(std::abs(offsetOf(*line)), 1000.0) << *line;

  // A namespace with loopback alone has no Ethernet adapter: nothing is sent, status 1.
  testsupport::NetNamespace lonely("k5lone");
  ASSERT_TRUE(lonely.ok());
  CardsimProcess alone({"netns", "exec", lonely.name(), bin + "/kt5200", "clock", "--network", "--udp-port", "59437"},
                       box.environment(), "ip");
  ASSERT_TRUE(alone.launch());
  const auto aloneStatus = alone.waitForExit(kGenerous);
  ASSERT_TRUE(aloneStatus.has_value());
  EXPECT_EQ(WEXITSTATUS(*aloneStatus), 1) << alone.diagnostics();
  // The text separates "no adapter" from other failures with status 1, and the empty stdout below
  // shows that no sending was claimed.
  EXPECT_TRUE(contains(alone.stderrText(), "no usable Ethernet adapter")) << alone.diagnostics();
  EXPECT_TRUE(alone.lines().empty()) << alone.diagnostics();
}

// ---- monitor ------------------------------------------------------------------

TEST(Kt5200Monitor, JsonListsTheAnnouncedControllersWithTypedFieldsAndAGbkName) {
  Sandbox box;
  const int port = testsupport::freeUdpPort();
  // Two generated controllers and one described by hand make the three expected below. The
  // hand-made name is given as raw GBK bytes, so the program has to convert it before it can
  // appear as UTF-8 in the JSON.
  CardsimProcess sim(
      {"--ports", box.portsDir(), "--announce", "127.0.0.1:" + std::to_string(port), "--controllers", "2",
       "--controller", "mac=02-4B-54-00-00-0B,name=\xC4\xE3\xBA\xC3,lan=10.20.0.11,type=3,time=23:59", "--interval",
       "200"},
      box.environment());
  ASSERT_TRUE(sim.start()) << sim.diagnostics();
  // The simulator logs the port it sends from. The system picks that port, so the expected
  // wan_port can only be learned here.
  const auto announcer = sim.waitForMatch(std::regex("from_port=([0-9]+)"), kGenerous);
  ASSERT_TRUE(announcer) << sim.diagnostics();
  std::smatch m;
  ASSERT_TRUE(std::regex_search(*announcer, m, std::regex("from_port=([0-9]+)")));
  const int fromPort = std::stoi(m[1]);

  std::vector<std::string> env = box.environment();
  env.push_back("LC_ALL=zh_CN.UTF-8");  // language id 0804: names in GBK
  // One second of listening spans about five announcements at the 200 ms interval, so losing one
  // of them does not empty the listing.
  const Finished run = runKt5200({"monitor", "--udp-port", std::to_string(port), "--listen", "1", "--json"}, env);
  ASSERT_EQ(run.status, 0) << describe(run);
  ASSERT_EQ(run.out.size(), 1u) << describe(run);
  const nlohmann::json round = nlohmann::json::parse(run.out[0]);  // throws, and fails the test, if not JSON
  EXPECT_EQ(round.at("count"), 3);
  EXPECT_EQ(round.at("full"), false);
  EXPECT_EQ(round.at("dropped"), 0);
  std::map<std::string, nlohmann::json> byMac;
  for (const nlohmann::json& record : round.at("controllers")) {
    ASSERT_TRUE(record.is_object()) << record;
    // Keyed by MAC so that the checks do not depend on the order in which the controllers were
    // heard. A missing one makes byMac.at() throw, which fails the test.
    byMac[record.at("mac").get<std::string>()] = record;
  }
  const nlohmann::json& named = byMac.at("02-4B-54-00-00-0B");
  EXPECT_EQ(named.at("name"), "你好");
  // lan_ip is what the controller says about itself in the announcement, while wan_ip and wan_port
  // come from the datagram's sender. Over loopback these differ, so mixing them up would show
  // here.
  EXPECT_EQ(named.at("lan_ip"), "10.20.0.11");
  EXPECT_EQ(named.at("wan_ip"), "127.0.0.1");
  // nlohmann's comparison treats 5 and 5.0 as equal, so the equality below would accept a
  // floating-point port. The type has to be checked on its own.
  EXPECT_TRUE(named.at("wan_port").is_number_integer());
  EXPECT_EQ(named.at("wan_port"), fromPort);
  EXPECT_EQ(named.at("type_code"), 3);
  EXPECT_EQ(named.at("type"), "KT5200");
  EXPECT_EQ(named.at("hour"), 23);
  EXPECT_EQ(named.at("minute"), 59);
  EXPECT_EQ(named.at("time"), "23:59");
  const nlohmann::json& first = byMac.at("02-4B-54-00-00-01");
  EXPECT_EQ(first.at("name"), "Sign-0001");
  EXPECT_EQ(first.at("type"), "Vantrixel");
  // Type code 1 of Sign-0002 is "QSR1900"; a code without a name is null, not "".
  EXPECT_EQ(byMac.at("02-4B-54-00-00-02").at("type"), "QSR1900");
}

TEST(Kt5200Monitor, TableInSignBeaconsCellFormatsAndWatchUntilSigterm) {
  Sandbox box;
  const int port = testsupport::freeUdpPort();
  // The time is given as 9:05 and the type as code 2, which has no name, so the row must pad the
  // hour and leave its Type cell blank.
  CardsimProcess sim({"--ports", box.portsDir(), "--announce", "127.0.0.1:" + std::to_string(port), "--controller",
                      "mac=00-1A-2B-03-04-FF,name=Lobby,lan=192.168.1.20,type=2,time=9:05", "--interval", "200"},
                     box.environment());
  ASSERT_TRUE(sim.start()) << sim.diagnostics();
  CardsimProcess program({"monitor", "--udp-port", std::to_string(port), "--listen", "1", "--watch", "1"},
                         box.environment(), kt5200::testing::kt5200Path());
  ASSERT_TRUE(program.launch());
  // "Items: 1" closes a listing, so two of them mean that one full watch round was followed by
  // another before the signal is sent.
  ASSERT_EQ(program.waitForCount("Items: 1", 2, kGenerous), 2u) << program.diagnostics();
  program.sendSignal(SIGTERM);
  const auto status = program.waitForExit(std::chrono::milliseconds(3000));
  ASSERT_TRUE(status.has_value()) << "still running after SIGTERM";
  EXPECT_EQ(WEXITSTATUS(*status), 0) << program.diagnostics();
  const std::vector<std::string> lines = program.lines();
  ASSERT_GE(lines.size(), 3u);
  // regex_match needs the whole line to fit, unlike regex_search. Text before the first or after
  // the last column would therefore fail, while the column widths stay free.
  EXPECT_TRUE(std::regex_match(lines[0], std::regex("Name +WAN IP +LAN IP +MAC +Type +Time"))) << lines[0];
  // Empty Type cell for code 2, time and MAC padded with zeros.
  EXPECT_TRUE(std::regex_match(
      lines[1], std::regex("Lobby +127\\.0\\.0\\.1:[0-9]+ +192\\.168\\.1\\.20 +00-1A-2B-03-04-FF +09:05")))
      << lines[1];
  EXPECT_EQ(lines[2], "Items: 1");
}

TEST(Kt5200Monitor, APortInUseIsAFailureWithSignBeaconsText) {
  const int fd = socket(AF_INET, SOCK_DGRAM, 0);
  ASSERT_GE(fd, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  // The wildcard address covers every local address, so the program's own bind to this port must
  // collide whichever address it chooses.
  address.sin_addr.s_addr = htonl(INADDR_ANY);
  address.sin_port = 0;
  ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  socklen_t length = sizeof address;
  // Port 0 above let the system choose a free port. getsockname reads back which one it was, in
  // network byte order, hence the ntohs when it is put on the command line.
  ASSERT_EQ(getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length), 0);
  Sandbox box;
  const Finished run = runKt5200({"monitor", "--udp-port", std::to_string(ntohs(address.sin_port))}, box.environment());
  // Closed only after the run, because the socket has to hold the port the whole time. A bound UDP
  // socket is enough for that; nothing is ever received on it.
  close(fd);
  EXPECT_EQ(run.status, 1) << describe(run);
  EXPECT_TRUE(run.out.empty()) << describe(run);
  EXPECT_TRUE(oneReasonLine(run));
  EXPECT_TRUE(contains(run.err, "Initial socket fail")) << run.err;
}

namespace {

// kt5200 in a bash pipeline or redirection, SIGPIPE ignored as under systemd;
// "$0" is the program. The last stdout line is "status=N", kt5200's own.
CardsimProcess shellAround(const std::string& script, const std::vector<std::string>& env) {
  // After "-c script", bash takes the next argument as $0, so the program's path needs no quoting
  // into the script. An ignored signal stays ignored across exec, so a write to a closed pipe
  // returns an error in kt5200 and does not kill it.
  return CardsimProcess({"-c", "trap '' PIPE; " + script, kt5200::testing::kt5200Path()}, env, "bash");
}

int lastStatusLine(const std::vector<std::string>& lines) {
  // Returns -1 when the last line is not a status line, a value no exit code can have, so the
  // caller's comparison fails. "status=" is seven characters long: "status=1" leaves "1" to be
  // converted.
  if (lines.empty() || lines.back().rfind("status=", 0) != 0) return -1;
  return std::stoi(lines.back().substr(7));
}

bool udpPortFree(int port) {
  const int fd = socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_ANY);
  address.sin_port = htons(static_cast<uint16_t>(port));
  // No address-reuse option is set, so the bind succeeds only if no other socket holds the port.
  // If the socket could not be made, bind fails on the invalid descriptor and the port counts as
  // taken.
  const bool bound = bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  close(fd);
  return bound;
}

// A cardsim announcing `controllers` to a free port; returns the port.
int announcing(CardsimProcess*& sim, Sandbox& box, std::vector<std::string> controllers,
               std::unique_ptr<CardsimProcess>& holder) {
  const int port = testsupport::freeUdpPort();
  std::vector<std::string> args{"--ports", box.portsDir(), "--announce", "127.0.0.1:" + std::to_string(port)};
  args.insert(args.end(), controllers.begin(), controllers.end());
  // holder owns the simulator and sim is only a borrowed pointer to it, so holder must live as
  // long as sim is used. The simulator is not started here; the caller does that and checks the
  // result.
  holder = std::make_unique<CardsimProcess>(args, box.environment());
  sim = holder.get();
  return port;
}

}  // namespace

TEST(Kt5200Monitor, AOneShotListingSeesAControllerThatAnnouncesEveryThreeSeconds) {
  // Started just after an announcement, the listing has to wait for the next
  // one, 3 s later (cardsim's default interval): a 2 s listen never sees it.
  Sandbox box;
  std::unique_ptr<CardsimProcess> holder;
  CardsimProcess* sim = nullptr;
  const int port = announcing(sim, box, {"--controller", "mac=02-4B-54-00-00-33,name=Slow"}, holder);
  ASSERT_TRUE(sim->start()) << sim->diagnostics();
  // Twice, so that one lucky meeting with an announcement does not decide the test.
  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE("run " + std::to_string(run));
    // Remembering the log's length makes the wait below accept only an announcement made from now
    // on. An older line would let the listing start at any point of the 3 s cycle, not at its
    // beginning, which is the hardest case.
    const std::size_t before = sim->lineCount();
    ASSERT_TRUE(sim->waitForLine("announce mac=02-4B-54-00-00-33 name=Slow", kGenerous, before)) << sim->diagnostics();
    // Without --listen, since the default listening time is exactly what is being tested.
    const Finished listing = runKt5200({"monitor", "--udp-port", std::to_string(port)}, box.environment());
    ASSERT_EQ(listing.status, 0) << describe(listing);
    EXPECT_TRUE(contains(joined(listing.out), "Slow ")) << describe(listing);
    // Taking everything from the last "Items:" to the end and comparing it whole shows both the
    // count and that nothing follows it.
    EXPECT_EQ(joined(listing.out).substr(joined(listing.out).rfind("Items:")), "Items: 1\n") << describe(listing);
  }
}

TEST(Kt5200Monitor, AFullTableIsSaidOnStderrWithStatusThree) {
  Sandbox box;
  std::unique_ptr<CardsimProcess> holder;
  CardsimProcess* sim = nullptr;
  // 4200 controllers are 104 more than the 4096 places in the table, so some have to be turned
  // away whatever order they arrive in.
  const int port = announcing(sim, box, {"--controllers", "4200", "--interval", "300", "--quiet"}, holder);
  ASSERT_TRUE(sim->start()) << sim->diagnostics();
  struct Case {
    const char* name;
    std::vector<std::string> extra;
  };
  // Both output forms go through the same checks for status and stderr, as a script that reads the
  // JSON needs the warning just as much as a person who reads the table.
  for (const Case& c : {Case{"table", {}}, Case{"json", {"--json"}}}) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> args{"monitor", "--udp-port", std::to_string(port), "--listen", "2"};
    args.insert(args.end(), c.extra.begin(), c.extra.end());
    const Finished run = runKt5200(args, box.environment());
    EXPECT_EQ(run.status, 3) << describe(run);
    EXPECT_TRUE(oneReasonLine(run));
    EXPECT_TRUE(contains(run.err, "the server table is full (4096 controllers, the most it holds)")) << run.err;
    // Our library also counts the newcomers it turned away.
    EXPECT_TRUE(std::regex_search(run.err, std::regex("the library turned away [1-9][0-9]* presence datagrams")))
        << run.err;
    // back() and [0] below need at least one line, so this has to stop the case and not merely
    // record a failure.
    ASSERT_FALSE(run.out.empty()) << describe(run);
    if (c.extra.empty()) {
      EXPECT_EQ(run.out.back(), "Items: 4096") << run.out.back();
    } else {
      ASSERT_EQ(run.out.size(), 1u);
      const nlohmann::json round = nlohmann::json::parse(run.out[0]);
      EXPECT_EQ(round.at("count"), 4096);
      EXPECT_EQ(round.at("controllers").size(), 4096u);
      EXPECT_EQ(round.at("full"), true);
      // Only "more than zero" can be expected: the controllers announce every 300 ms, so the
      // number of datagrams turned away depends on timing and is not simply 104.
      EXPECT_GT(round.at("dropped").get<int>(), 0);
    }
  }
}

TEST(Kt5200Monitor, WatchJsonIsOneObjectPerListingThatJqReads) {
  Sandbox box;
  std::unique_ptr<CardsimProcess> holder;
  CardsimProcess* sim = nullptr;
  const int port = announcing(sim, box, {"--controllers", "3", "--interval", "200"}, holder);
  ASSERT_TRUE(sim->start()) << sim->diagnostics();
  TempFolder folder("kt5200-jq");
  const std::string file = folder.path() + "/rounds.json";
  CardsimProcess program({"monitor", "--udp-port", std::to_string(port), "--listen", "1", "--watch", "1", "--json"},
                         box.environment(), kt5200::testing::kt5200Path());
  ASSERT_TRUE(program.launch());
  // A key that appears once per listing serves as the counter. Three of them give the check on
  // ascending times more than one pair to compare.
  ASSERT_GE(program.waitForCount("\"controllers\"", 3, kGenerous), 3u) << program.diagnostics();
  program.sendSignal(SIGTERM);
  ASSERT_TRUE(program.waitForExit(std::chrono::milliseconds(3000)).has_value());
  {
    // The block closes the file before jq reads it; otherwise the last lines might still sit in
    // the stream's buffer.
    std::ofstream out(file);
    for (const std::string& line : program.lines()) out << line << "\n";
  }
  // Every line one listing: an ISO time in UTC, the count of its controllers, walk times in order.
  const std::string check =
      "jq -e -s 'length >= 3 and all(.[]; (.time | test(\"^[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}"
      "\\\\.[0-9]{3}Z$\")) and .count == 3 and (.controllers | length) == .count and .full == false and "
      "([.controllers[].name] | sort) == [\"Sign-0001\", \"Sign-0002\", \"Sign-0003\"]) and "
      "([.[].time] | . == sort)' " +
      file + " >/dev/null";
  // With -s jq gathers all lines into one array, and with -e its exit status follows the result,
  // so 0 means that the whole condition held. The timestamps have a fixed width, so sorting them
  // as text is the same as sorting them by time.
  EXPECT_EQ(std::system(check.c_str()), 0) << check << "\n" << program.diagnostics();
  // And the jq a monitoring system would run on each line.
  const std::string names = "jq -r '.controllers[].name' " + file + " | sort -u | tr '\\n' ' '";
  // The names come back once per listing; "sort -u" reduces them to one each, and tr turns every
  // newline into a space, the last one too. That is why the expected text ends in a space.
  FILE* pipe = popen(names.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  char text[256] = {};
  const std::size_t n = fread(text, 1, sizeof text - 1, pipe);
  pclose(pipe);
  EXPECT_EQ(std::string(text, n), "Sign-0001 Sign-0002 Sign-0003 ");
}

TEST(Kt5200Monitor, TableOutputEscapesControlCharactersFromTheNetworkAndJsonKeepsThem) {
  // A name that would set the terminal's title, ring the bell, start a line and clear the screen.
  const std::string hostile = "\x1b]0;X\x07\n\x1b[2J\x7f";
  Sandbox box;
  std::unique_ptr<CardsimProcess> holder;
  CardsimProcess* sim = nullptr;
  // The hostile name goes through a real announcement, so it takes the same way from the network
  // to the output as any controller's name.
  const int port = announcing(
      sim, box, {"--controller", "mac=02-4B-54-00-00-0E,name=" + hostile + ",type=3", "--interval", "200"}, holder);
  ASSERT_TRUE(sim->start()) << sim->diagnostics();
  const Finished table = runKt5200({"monitor", "--udp-port", std::to_string(port), "--listen", "1"}, box.environment());
  ASSERT_EQ(table.status, 0) << describe(table);
  // Header, one row and the count. A newline from the name printed as it is would split the row
  // and make four lines.
  ASSERT_EQ(table.out.size(), 3u) << describe(table);
  for (const std::string& line : table.out)
    for (const char ch : line) EXPECT_FALSE(static_cast<unsigned char>(ch) < 0x20 || ch == 0x7f) << line;
  // In the output itself this reads \e]0;X\a\n\e[2J\x7F, with every backslash a visible character.
  // The search from position 0 pins it to the start of the row, and the two spaces show that the
  // column ends there.
  EXPECT_EQ(table.out[1].rfind("\\e]0;X\\a\\n\\e[2J\\x7F  ", 0), 0u) << table.out[1];
  EXPECT_EQ(table.out[2], "Items: 1");

  const Finished json =
      runKt5200({"monitor", "--udp-port", std::to_string(port), "--listen", "1", "--json"}, box.environment());
  ASSERT_EQ(json.status, 0) << describe(json);
  ASSERT_EQ(json.out.size(), 1u) << describe(json);
  // The comparison is made after parsing, so the JSON may write the control characters as escapes.
  // What counts is that a reader gets the original bytes back.
  EXPECT_EQ(nlohmann::json::parse(json.out[0]).at("controllers").at(0).at("name"), hostile);
}

TEST(Kt5200Output, AFailedWriteEndsTheCommandWithStatusOneAndFreesTheUdpPort) {
  // The reader of `| head -1` goes after one line; with SIGPIPE ignored the
  // next write fails, and the watch has to end instead of listening on.
  Sandbox box;
  std::unique_ptr<CardsimProcess> holder;
  CardsimProcess* sim = nullptr;
  const int port = announcing(sim, box, {"--controllers", "1", "--interval", "200"}, holder);
  ASSERT_TRUE(sim->start()) << sim->diagnostics();
  // PIPESTATUS[0] is the status of the first command in the pipeline. $? would be that of head,
  // which succeeds here and would hide the failed write.
  CardsimProcess piped = shellAround("\"$0\" monitor --udp-port " + std::to_string(port) +
                                         " --listen 1 --json --watch 1 | head -1; echo status=${PIPESTATUS[0]}",
                                     box.environment());
  ASSERT_TRUE(piped.launch());
  const auto status = piped.waitForExit(kGenerous);
  ASSERT_TRUE(status.has_value()) << "kt5200 went on after its reader had gone: " << piped.diagnostics();
  const std::vector<std::string> lines = piped.lines();
  // The first line is the listing that head let through and the second is the status printed by
  // the shell. More lines would mean that something got past head.
  ASSERT_EQ(lines.size(), 2u) << piped.diagnostics();
  EXPECT_EQ(nlohmann::json::parse(lines[0]).at("count"), 1);
  EXPECT_EQ(lastStatusLine(lines), 1) << piped.diagnostics();
  EXPECT_TRUE(contains(piped.stderrText(), "kt5200 monitor: the output could not be written: Broken pipe"))
      << piped.diagnostics();
  // Binding the port from the test shows that no leftover process is still listening on it after
  // the command has ended.
  EXPECT_TRUE(udpPortFree(port));

  // A full disk: the card is connected, but the command fails, and a write
  // of the configuration that was asked for is not made.
  Rig rig({"--card", "COM1:address=0,baud=38400"});
  ASSERT_TRUE(rig.start()) << rig.sim.diagnostics();
  for (const std::string& args : {std::string("card --port COM1"), std::string("card --port COM1 --set-address 9")}) {
    SCOPED_TRACE(args);
    // Every write to /dev/full fails with "No space left on device". The status is printed to
    // stderr so that it lands in the same stream right after the reason, and one comparison covers
    // the text and the order of both.
    CardsimProcess full = shellAround("\"$0\" " + args + " >/dev/full; echo status=$? >&2", rig.box.environment());
    ASSERT_TRUE(full.launch());
    ASSERT_TRUE(full.waitForExit(kGenerous).has_value()) << full.diagnostics();
    EXPECT_TRUE(contains(full.stderrText(),
                         "kt5200 card: the output could not be written: No space left on device\n"
                         "status=1\n"))
        << full.diagnostics();
  }
  // Counted over both runs, including the one with --set-address 9. The program must notice that
  // its output is lost before it changes the card, as the user could not learn of the change.
  EXPECT_EQ(rig.sim.countLines("SYSCONFIG"), 0u) << rig.sim.diagnostics();
}

// ---- pictures -----------------------------------------------------------------

namespace {

// The same 12 bytes begin every expected picture, whatever size the source image has.
std::vector<uint8_t> header() { return {0x01, 0x01, 0x18, 0x00, 0xC0, 0x00, 0x0C, 0x00, 0x18, 0x00, 0xC0, 0x00}; }

// Three pictures and the bytes the card must receive for each, worked out by
// hand from the plane layout: red plane at 12, green plane at 12 + 576.
struct Picture {
  const char* file;
  int width, height;
  QColor colour;
  std::vector<uint8_t> bytes;
};

std::vector<Picture> testPictures() {
  // Builds header, red plane, padding and green plane. bytesPerColumn is the picture's height
  // divided by 8, so 24, 16 and 8 rows give 3, 2 and 1 bytes.
  auto planes = [](int columns, int bytesPerColumn, uint8_t red, uint8_t green) {
    std::vector<uint8_t> b = header();
    b.insert(b.end(), static_cast<size_t>(columns * bytesPerColumn), red);
    // Fills the red plane up to its full 576 bytes so that green starts at 588. For 192 columns of
    // 3 bytes this adds nothing; for 100 columns of 2 it adds 376 zeros. The green plane gets no
    // such padding, so 100 by 16 ends at 588 + 200 = 788 bytes.
    b.resize(12 + 576, 0);
    b.insert(b.end(), static_cast<size_t>(columns * bytesPerColumn), green);
    return b;
  };
  // The colours cover red alone, both planes together for yellow, and a green of only half
  // brightness that must still count as fully lit. The upper-case ".BMP" checks that the
  // extension's case does not matter.
  return {
      {"red.bmp", 192, 24, QColor(255, 0, 0), planes(192, 3, 0xFF, 0x00)},       // 1164 bytes
      {"yellow.BMP", 100, 16, QColor(255, 255, 0), planes(100, 2, 0xFF, 0xFF)},  // 788 bytes
      {"green.bmp", 8, 8, QColor(0, 128, 0), planes(8, 1, 0x00, 0xFF)},          // 596 bytes
  };
}

void writePictures(const std::string& folder, const std::vector<Picture>& pictures) {
  for (const Picture& p : pictures) {
    QImage image(p.width, p.height, QImage::Format_RGB32);
    image.fill(p.colour);
    // ASSERT_TRUE works only in a function that returns void, and on failure it leaves this
    // helper, not the test that called it.
    ASSERT_TRUE(image.save(QString::fromStdString(folder + "/" + p.file), "BMP"));
  }
  // A file that is no picture by its name. It must be passed over, so the tests still expect 3
  // pictures and not 4.
  std::ofstream(folder + "/notes.txt") << "not a picture";
}

std::vector<uint8_t> readFile(const std::string& path) {
  // A file that does not exist gives an empty vector, not an error. The tests use this to say that
  // a picture is missing from the dumps.
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

TEST(Kt5200Pictures, SendsTheFolderByteForByteAsPicturesFourOnward) {
  TempFolder folder("kt5200-pictures");
  const auto pictures = testPictures();
  writePictures(folder.path(), pictures);
  TempFolder dumps("kt5200-dumps");
  Rig rig({"--card", "COM1:address=0,baud=115200", "--dump-pictures", dumps.path()});
  ASSERT_TRUE(rig.start()) << rig.sim.diagnostics();
  const Finished run = rig.kt5200({"pictures", "--port", "COM1", "--baud", "115200", "--address", "0", folder.path()});
  ASSERT_EQ(run.status, 0) << describe(run);
  ASSERT_EQ(rig.sim.waitForCount("PICTURE number=", 3, kGenerous), 3u) << rig.sim.diagnostics();
  // A multiset compares the contents without regard to order: the test fixes which numbers are
  // used and which pictures arrive, but not which file gets which number.
  std::multiset<std::vector<uint8_t>> expected, received;
  for (const Picture& p : pictures) expected.insert(p.bytes);
  for (int number = 4; number <= 6; ++number) {
    const std::vector<uint8_t> bytes = readFile(dumps.path() + "/COM1-" + std::to_string(number) + ".bin");
    EXPECT_FALSE(bytes.empty()) << "picture " << number << " missing";
    received.insert(bytes);
  }
  EXPECT_EQ(received, expected);
  // Three pictures starting at 4 end at 6, so a number 7 would mean that the text file was sent or
  // a picture went out twice.
  EXPECT_EQ(rig.sim.countLines("PICTURE number=7"), 0u);
  // Not a terminal: one plain line per picture, then the summary.
  ASSERT_EQ(run.out.size(), 4u) << describe(run);
  EXPECT_TRUE(std::regex_match(run.out[0], std::regex(R"(picture 4 sent \(1 of 3, [0-9.]+ s, [0-9.]+ pictures/s\))")))
      << run.out[0];
  EXPECT_TRUE(contains(run.out[3], "3 of 3 pictures sent in")) << run.out[3];
  EXPECT_TRUE(contains(run.out[3], "(numbers 4 to 6)")) << run.out[3];
}

TEST(Kt5200Pictures, StopsAtThePictureTheCardRefuses) {
  TempFolder folder("kt5200-pictures");
  writePictures(folder.path(), testPictures());
  TempFolder dumps("kt5200-dumps");
  // Pictures are numbered from 4, so refusing number 5 hits the second of three: one has arrived
  // before it and one must never be tried.
  Rig rig({"--card", "COM1:address=0,baud=115200,refuse-picture=5", "--dump-pictures", dumps.path()});
  ASSERT_TRUE(rig.start()) << rig.sim.diagnostics();
  const Finished run = rig.kt5200({"pictures", "--port", "COM1", "--baud", "115200", folder.path()});
  EXPECT_EQ(run.status, 1) << describe(run);
  EXPECT_TRUE(oneReasonLine(run));
  EXPECT_TRUE(contains(run.err, "the card refused or did not answer picture 5; 1 of 3 pictures sent")) << run.err;
  ASSERT_TRUE(rig.sim.waitForLine("PICTURE number=4", kGenerous)) << rig.sim.diagnostics();
  EXPECT_EQ(rig.sim.countLines("number=6"), 0u) << rig.sim.diagnostics();
  // An empty result covers both a missing and an empty dump: the refused picture must not have
  // been stored.
  EXPECT_TRUE(readFile(dumps.path() + "/COM1-5.bin").empty());
}

TEST(Kt5200Pictures, AFolderOfSevenHundredSendsNumbersFourToSixHundredFiftyAndSaysWhatWasLeft) {
  TempFolder folder("kt5200-pictures");
  QImage picture(8, 8, QImage::Format_RGB32);
  picture.fill(QColor(255, 0, 0));
  for (int i = 0; i < 700; ++i)
    ASSERT_TRUE(picture.save(QString::fromStdString(folder.path() + "/p" + std::to_string(i) + ".bmp"), "BMP"));
  Rig rig({"--card", "COM1:address=0,baud=115200", "--quiet"});
  ASSERT_TRUE(rig.start()) << rig.sim.diagnostics();
  const Finished run = rig.kt5200({"pictures", "--port", "COM1", "--baud", "115200", folder.path()});
  ASSERT_EQ(run.status, 0) << describe(run);
  // Numbers 4 to 650 are 650 - 4 + 1 = 647 pictures, each with its own line, and the summary makes
  // 648. Index 646 is therefore the last picture's line and 647 the summary.
  ASSERT_EQ(run.out.size(), 648u) << describe(run);
  EXPECT_TRUE(contains(run.out[646], "picture 650 sent (647 of 647")) << run.out[646];
  EXPECT_TRUE(contains(run.out[647], "647 of 647 pictures sent in")) << run.out[647];
  // 700 files less the 647 that have a number leaves 53. Having too many files is no failure, as
  // the status 0 above shows, but the remainder must be stated.
  EXPECT_TRUE(contains(run.out[647], "(numbers 4 to 650); 53 more files not sent: 650 is the last picture number"))
      << run.out[647];
}

TEST(Kt5200Pictures, AFileThatIsNoBitmapEndsTheDownloadWithTheLoadersReason) {
  // Also under a name that would forge a second line and clear the screen:
  // the reason stays one line, the name's controls written as escapes.
  struct Case {
    std::string file;
    std::string shown;
  };
  // The second name contains a real newline and an escape character, both legal in a file name.
  // Printed as it is, it would add a false success line of its own.
  const Case cases[] = {
      {"broken.bmp", "broken.bmp"},
      {"a\nkt5200 pictures: 3 of 3 pictures sent\x1b[2J.bmp", "a\\nkt5200 pictures: 3 of 3 pictures sent\\e[2J.bmp"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shown);
    TempFolder folder("kt5200-pictures");
    // The text starts with "BM", the signature of a bitmap, so looking only at the first two bytes
    // would not be enough to refuse it.
    std::ofstream(folder.path() + "/" + c.file) << "BM this is not a bitmap";
    Rig rig({"--card", "COM1:address=0,baud=115200"});
    ASSERT_TRUE(rig.start()) << rig.sim.diagnostics();
    const Finished run = rig.kt5200({"pictures", "--port", "COM1", "--baud", "115200", folder.path()});
    EXPECT_EQ(run.status, 1) << describe(run);
    EXPECT_TRUE(oneReasonLine(run));
    EXPECT_TRUE(contains(run.err, "kt5200 pictures: " + c.shown + ": ")) << run.err;
    EXPECT_TRUE(contains(run.err, "; 0 of 1 pictures sent in")) << run.err;
    // The file must be found bad before any of it goes out, so not even the first chunk may appear
    // in the simulator's log.
    EXPECT_EQ(rig.sim.countLines("PICTURE_CHUNK"), 0u) << rig.sim.diagnostics();
  }
}

TEST(Kt5200Pictures, AFolderAndAFileNamedInLatin1AreReadByTheirBytes) {
  // "caf\xe9", as a system under a Latin-1 locale names it: not UTF-8.
  TempFolder top("kt5200-pictures");
  const std::string folder = top.path() + "/caf\xe9";
  ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
  QImage image(8, 8, QImage::Format_RGB32);
  image.fill(QColor(255, 0, 0));
  // The bitmap is made in memory and written with ofstream because a QString path could not carry
  // the name: fromStdString reads UTF-8, and the lone byte E9 is not valid there.
  QByteArray bmp;
  QBuffer buffer(&bmp);
  ASSERT_TRUE(buffer.open(QIODevice::WriteOnly) && image.save(&buffer, "BMP"));
  for (const char* name : {"/caf\xe9.bmp", "/plain.bmp"})
    std::ofstream(folder + name, std::ios::binary).write(bmp.constData(), bmp.size());
  Rig rig({"--card", "COM1:address=0,baud=115200"});
  ASSERT_TRUE(rig.start()) << rig.sim.diagnostics();
  const Finished run = rig.kt5200({"pictures", "--port", "COM1", "--baud", "115200", folder});
  ASSERT_EQ(run.status, 0) << describe(run);
  ASSERT_FALSE(run.out.empty()) << describe(run);
  // Both files have to be counted. Had the Latin-1 name been lost in a conversion, only plain.bmp
  // would be left and the summary would not say 2 of 2.
  EXPECT_TRUE(contains(run.out.back(), "2 of 2 pictures sent in")) << run.out.back();
  EXPECT_EQ(rig.sim.waitForCount("PICTURE number=", 2, kGenerous), 2u) << rig.sim.diagnostics();
}

TEST(Kt5200Pictures, ShowsAProgressBarOnATerminal) {
  TempFolder folder("kt5200-pictures");
  writePictures(folder.path(), testPictures());
  Rig rig({"--card", "COM1:address=0,baud=115200"});
  ASSERT_TRUE(rig.start()) << rig.sim.diagnostics();
  const Finished run =
      runKt5200OnTerminal({"pictures", "--port", "COM1", "--baud", "115200", folder.path()}, rig.box.environment());
  ASSERT_EQ(run.status, 0) << describe(run);
  // On a terminal the output is taken as one piece of text, since the bar redraws itself with
  // carriage returns and a split into lines would not show that.
  const std::string& screen = run.out.at(0);
  EXPECT_TRUE(contains(screen, "\r[..............................] 0/3 pictures")) << screen;
  // The bar is 30 places wide, all dots at 0 of 3 above and all # at 3 of 3 here. The times vary
  // from run to run, so only their form is checked.
  EXPECT_TRUE(std::regex_search(screen, std::regex(R"(\r\[#{30}\] 3/3 pictures  [0-9.]+ s  [0-9.]+ pictures/s)")))
      << screen;
  EXPECT_FALSE(contains(screen, "picture 4 sent")) << "plain lines are for pipes and files";
  EXPECT_TRUE(contains(screen, "3 of 3 pictures sent in")) << screen;

  // The bar goes where a person looks, stderr on a terminal, even when the
  // results go to a file; the file gets one plain line per picture.
  const Finished logged = kt5200::testing::runKt5200WithStderrOnTerminal(
      {"pictures", "--port", "COM1", "--baud", "115200", folder.path()}, rig.box.environment());
  ASSERT_EQ(logged.status, 0) << describe(logged);
  EXPECT_TRUE(std::regex_search(logged.err, std::regex(R"(\r\[#{30}\] 3/3 pictures  [0-9.]+ s  [0-9.]+ pictures/s)")))
      << logged.diagnostics;
  ASSERT_EQ(logged.out.size(), 4u) << logged.diagnostics;
  // The first plain line must start with the picture's text and nothing before it, so no carriage
  // return or remains of the bar have got into the file.
  EXPECT_EQ(logged.out[0].rfind("picture 4 sent (1 of 3", 0), 0u) << logged.out[0];
  EXPECT_TRUE(contains(logged.out[3], "3 of 3 pictures sent in")) << logged.out[3];
  EXPECT_FALSE(contains(joined(logged.out), "[#")) << "no bar in the file";
}

TEST(Kt5200Pictures, ASignalEndsTheBarsLineAndSaysWhichPicturesReachedTheCard) {
  TempFolder folder("kt5200-pictures");
  QImage picture(8, 8, QImage::Format_RGB32);
  picture.fill(QColor(255, 0, 0));
  for (int i = 0; i < 12; ++i)
    ASSERT_TRUE(picture.save(QString::fromStdString(folder.path() + "/p" + std::to_string(i) + ".bmp"), "BMP"));
  // Each answer 300 ms late: SIGINT comes while a picture is on its way.
  Rig rig({"--card", "COM1:address=0,baud=115200,delay=300"});
  ASSERT_TRUE(rig.start()) << rig.sim.diagnostics();
  const Finished run = kt5200::testing::runKt5200WithStderrOnTerminal(
      {"pictures", "--port", "COM1", "--baud", "115200", folder.path()}, rig.box.environment(), [&](pid_t pid) {
        // The signal waits for the card to log picture 5, so at least one picture is through and
        // the download is under way. If that line never comes no signal is sent, the download runs
        // to its end, and the status check below fails.
        if (rig.sim.waitForLine("PICTURE number=5", kGenerous)) kill(pid, SIGINT);
      });
  EXPECT_EQ(run.status, 1) << run.diagnostics;
  std::smatch m;
  // The bar's line ends before the reason, which names what the card holds.
  ASSERT_TRUE(std::regex_search(run.err, m,
                                std::regex("pictures/s\r?\n\r?kt5200 pictures: stopped by a signal before picture "
                                           "([0-9]+): pictures 4 to ([0-9]+) reached the card; ([0-9]+) of 12 pictures "
                                           "sent in")))
      << run.diagnostics;
  // The pattern matched above, so all three groups hold digits and can be converted without a
  // check.
  const int next = std::stoi(m[1]), last = std::stoi(m[2]), sent = std::stoi(m[3]);
  EXPECT_EQ(next, last + 1);
  // Numbering starts at 4, so the count is the last number less 3: pictures 4 to 6 are 3 pictures.
  EXPECT_EQ(sent, last - 3);
  // Twelve pictures would take numbers 4 to 15, so a last number of 15 would mean that the signal
  // had stopped nothing.
  EXPECT_LT(last, 15) << "the download went on to the end";
  // What the card received is exactly what kt5200 said.
  EXPECT_EQ(rig.sim.countLines("PICTURE number="), static_cast<std::size_t>(sent)) << rig.sim.diagnostics();
  EXPECT_EQ(rig.sim.countLines("PICTURE number=" + std::to_string(next)), 0u) << rig.sim.diagnostics();
}

// A line that goes away ends the wait early. The message must not claim a full timeout, which
// neither run sat through.
TEST(Kt5200, AHangUpIsRefusedOrDidNotAnswerAndNamesNoWaitThatDidNotHappen) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    const char* cardSaw;  // the card's line after which the line hangs up
    const char* says;
  };
  TempFolder folder("kt5200-pictures");
  writePictures(folder.path(), testPictures());
  const Case cases[] = {
      {"card",
       {"card", "--port", "COM1", "--timeout", "10"},
       "GET_CLOCK",
       "the card refused or did not answer the clock read on COM1 at 38400 bit/s, card address 0 (the library gave "
       "up after "},
      {"pictures",
       {"pictures", "--port", "COM1", "--baud", "38400", "--timeout", "10", folder.path()},
       "PICTURE_CHUNK number=4",
       "the card refused or did not answer picture 4; 0 of 3 pictures sent"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Every answer 1.5 s late: the hang-up comes first.
    Rig rig({"--card", "COM1:address=0,baud=38400,delay=1500"});
    ASSERT_TRUE(rig.start()) << rig.sim.diagnostics();
    CardsimProcess program(c.args, rig.box.environment(), kt5200::testing::kt5200Path());
    ASSERT_TRUE(program.launch());
    // Waiting for the card to log the request makes sure that the program is already waiting for
    // an answer. Killed earlier, the simulator would take the port away before it was opened, and
    // the reason would be another one.
    ASSERT_TRUE(rig.sim.waitForLine(c.cardSaw, kGenerous)) << rig.sim.diagnostics();
    rig.sim.sendSignal(SIGKILL);  // the line hangs up: the terminal's other end is gone
    const auto status = program.waitForExit(kGenerous);
    ASSERT_TRUE(status.has_value()) << program.diagnostics();
    EXPECT_EQ(WEXITSTATUS(*status), 1) << program.diagnostics();
    EXPECT_TRUE(contains(program.stderrText(), c.says)) << program.diagnostics();
    // "no card answered" is the wording for a card that stayed silent through all its timeouts.
    // With 10 s allowed and the line cut off long before that, it would be untrue here.
    EXPECT_FALSE(contains(program.stderrText(), "no card answered")) << program.diagnostics();
  }
}

// ---- command lines ------------------------------------------------------------

TEST(Kt5200, BadCommandLinesGiveStatusTwoAndSendNothing) {
  Rig rig({"--card", "COM1:address=0,baud=38400"});
  ASSERT_TRUE(rig.start()) << rig.sim.diagnostics();
  TempFolder folder("kt5200-pictures");
  // Most values lie just outside what is accepted, such as address 256, timeout 11, retries 0 or
  // UDP port 65536. Others are options that do not belong together, such as --network with --baud,
  // or leave out a required one. The last entry is a call with no arguments at all.
  const std::vector<std::vector<std::string>> cases = {
      {"card", "--port", "LPT1"},
      {"card", "--port", "COM1x"},
      {"card", "--port", "COM20"},
      {"card", "--port", "COM1", "--baud", "12345"},
      {"card", "--port", "COM1", "--address", "256"},
      {"card", "--port", "COM1", "--address", "-1"},
      {"card", "--port", "COM1", "--set-address", "256"},
      {"card", "--port", "COM1", "--set-baud", "300"},
      {"card", "--port", "COM1", "--timeout", "11"},
      {"card", "--port", "COM1", "--retries", "0"},
      {"card"},
      {"clock"},
      {"clock", "--serial", "COM0"},
      {"clock", "--serial", "COM1", "--network"},
      {"clock", "--serial", "COM1", "--baud", "1200"},
      {"clock", "--network", "--baud", "9600"},
      {"clock", "--serial", "COM1", "--udp-port", "5000"},
      {"clock", "--network", "--udp-port", "65536"},
      {"clock", "--serial", "COM1", "--every", "0"},
      {"monitor", "--udp-port", "80"},
      {"monitor", "--life-cycle", "36"},
      {"pictures", "--port", "COM1", folder.path() + "/missing"},
      {"pictures", "--port", "COM1"},
      {"pictures", "--port", "COM1", "--baud", "4800", folder.path()},
      {"frobnicate"},
      {},
  };
  for (const auto& args : cases) {
    std::string line;
    for (const std::string& a : args) line += a + " ";
    SCOPED_TRACE(line);
    // Taken anew for each case, so a line caused by one command line is blamed on that one and not
    // on those after it.
    const std::size_t before = rig.sim.lineCount();
    const Finished run = rig.kt5200(args);
    EXPECT_EQ(run.status, 2) << describe(run);
    EXPECT_TRUE(run.out.empty()) << describe(run);
    EXPECT_TRUE(oneReasonLine(run));
    // Status 2 stands for a command that was never begun, so the log must not have grown by a
    // single line.
    EXPECT_EQ(rig.sim.lineCount(), before) << "the card saw something: " << rig.sim.diagnostics();
  }
}

TEST(Kt5200, EverySubcommandHasHelp) {
  for (const char* command : {"card", "clock", "monitor", "pictures"}) {
    SCOPED_TRACE(command);
    const Finished run = runKt5200({command, "--help"});
    EXPECT_EQ(run.status, 0) << describe(run);
    // The usage line has to name the subcommand, which shows that its own help was printed and not
    // the general one.
    EXPECT_TRUE(contains(joined(run.out), std::string("Usage: kt5200 ") + command)) << describe(run);
  }
}

TEST(Kt5200, NumbersAreDecimalWithLeadingZerosAndNothingElse) {
  // Accepted: what reaches the card shows the value read.
  Rig rig({"--card", "COM1:address=10,baud=38400"});
  ASSERT_TRUE(rig.start()) << rig.sim.diagnostics();
  // "010" read as octal would be 8, where no card answers, so connecting at address 10 proves the
  // decimal reading. The other values check leading zeros in the baud rate and retries, and a plus
  // sign.
  const Finished padded = rig.kt5200(
      {"card", "--port", "COM1", "--address", "010", "--baud", "038400", "--timeout", "+1", "--retries", "01"});
  ASSERT_EQ(padded.status, 0) << describe(padded);
  EXPECT_TRUE(contains(joined(padded.out), "connected: COM1 at 38400 bit/s, card address 10;")) << describe(padded);
  // Again a value that octal would change: "012" would be 10, the address the card already has,
  // whereas decimal moves it to 12.
  const Finished set = rig.kt5200({"card", "--port", "COM1", "--address", "10", "--set-address", "012"});
  ASSERT_EQ(set.status, 0) << describe(set);
  EXPECT_TRUE(contains(joined(set.out), "the card confirmed card address 12, 38400 bit/s")) << describe(set);
  EXPECT_TRUE(rig.sim.waitForLine("CONFIG address=12 baud=38400", kGenerous)) << rig.sim.diagnostics();

  // Refused, naming the option and the value, with nothing sent.
  struct Refused {
    std::vector<std::string> args;
    std::string says;
  };
  const std::string hex = "'0x0A' is not a decimal number";
  // Some values aim at a particular way of misreading: 4294967306 is 2^32 + 10 and would become 10
  // if cut to 32 bits, 99999999999999999999 does not fit into 64 bits, and "1.0", "1e1" and "9600
  // " begin with digits that a lenient parser would accept.
  const std::vector<Refused> refused = {
      {{"card", "--port", "COM1", "--address", "0x0A"}, "--address: '0x0A' is not a decimal number"},
      {{"card", "--port", "COM1", "--set-address", "0x0A"}, "--set-address: '0x0A' is not a decimal number"},
      {{"card", "--port", "COM1", "--timeout", "0x1"}, "--timeout: '0x1' is not a decimal number"},
      {{"card", "--port", "COM1", "--retries", "1.0"}, "--retries: '1.0' is not a decimal number"},
      {{"card", "--port", "COM1", "--baud", "0x9600"}, "--baud: baud rate '0x9600' is not one of 9600"},
      {{"card", "--port", "COM1", "--set-baud", "9600 "}, "--set-baud: baud rate '9600 ' is not one of"},
      {{"card", "--port", "COM1", "--address", "-1"}, "--address: -1 is out of range: give 0 to 254"},
      {{"card", "--port", "COM1", "--address", ""}, "--address: an empty value is not a number"},
      {{"card", "--port", "COM1", "--address", "99999999999999999999"},
       "--address: 99999999999999999999 is out of range: give 0 to 254"},
      {{"card", "--port", "COM1", "--address", "4294967306"}, "--address: 4294967306 is out of range"},
      {{"card", "--port", "COM1", "--address", "1e1"}, "--address: '1e1' is not a decimal number"},
      {{"clock", "--serial", "COM1", "--every", "0x3C"}, "--every: '0x3C' is not a decimal number"},
      {{"clock", "--network", "--udp-port", "0x1F4"}, "--udp-port: '0x1F4' is not a decimal number"},
      {{"monitor", "--udp-port", "0x7530"}, "--udp-port: '0x7530' is not a decimal number"},
      {{"monitor", "--life-cycle", "0x0A"}, "--life-cycle: " + hex},
      {{"monitor", "--watch", "0x0A"}, "--watch: " + hex},
      {{"monitor", "--listen", "0x0A"}, "--listen: " + hex},
      {{"monitor", "--listen", "0"}, "--listen: 0 is out of range: give 1 to 3600"},
      {{"pictures", "--port", "COM1", "--address", "0x0A", "/"}, "--address: " + hex},
  };
  for (const Refused& c : refused) {
    std::string line;
    for (const std::string& a : c.args) line += a + " ";
    SCOPED_TRACE(line);
    // The two counts at the end of the loop look only at log lines from this point on, because the
    // accepted commands above did put frames on the line.
    const std::size_t before = rig.sim.lineCount();
    const Finished run = rig.kt5200(c.args);
    EXPECT_EQ(run.status, 2) << describe(run);
    EXPECT_TRUE(run.out.empty()) << describe(run);
    EXPECT_TRUE(oneReasonLine(run));
    EXPECT_TRUE(contains(run.err, c.says)) << run.err;
    // Nothing reached the line: no frame for a card, no bytes discarded. (Any
    // line at all would be too strict: cardsim may still be logging the end of
    // the earlier commands' traffic when a refusal returns.)
    EXPECT_EQ(rig.sim.countLines("card COM1 addr=", before), 0u) << rig.sim.diagnostics();
    EXPECT_EQ(rig.sim.countLines(" discarded ", before), 0u) << rig.sim.diagnostics();
  }
}

TEST(Kt5200, AnUnknownOptionIsNamedRatherThanWhatItLeftMissing) {
  struct Case {
    std::vector<std::string> args;
    const char* says;
  };
  // In most of these the misspelt name stands where a required option should be. A parser that
  // checked for missing options first would complain about those and leave the user to find the
  // typing error.
  const Case cases[] = {
      {{"card", "--por", "COM1"}, "kt5200 card: unknown option --por; not expected: COM1"},
      {{"card", "--port", "COM1", "--adress", "5"}, "kt5200 card: unknown option --adress; not expected: 5"},
      {{"clock", "--serail", "COM1"}, "kt5200 clock: unknown option --serail"},
      {{"monitor", "--jsno"}, "kt5200 monitor: unknown option --jsno"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.says);
    const Finished run = runKt5200(c.args);
    EXPECT_EQ(run.status, 2) << describe(run);
    EXPECT_TRUE(oneReasonLine(run));
    EXPECT_TRUE(contains(run.err, c.says)) << run.err;
    // The message may name the unknown option and still add that another one is missing, so the
    // absence of that wording is checked separately.
    EXPECT_FALSE(contains(run.err, "is required")) << run.err;
  }
}
