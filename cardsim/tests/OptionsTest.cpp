// SPDX-FileCopyrightText: 2026 KT5200 tool suite authors
// SPDX-License-Identifier: GPL-3.0-or-later

#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "CaseName.h"
#include "cardsim/core/Options.h"

namespace cardsim {
namespace {

using namespace std::chrono;

EnvLookup envOf(std::map<std::string, std::string> values) {
  return [values = std::move(values)](const char* name) -> const char* {
    auto it = values.find(name);
    return it == values.end() ? nullptr : it->second.c_str();
  };
}

const EnvLookup kNoEnv = envOf({});

struct ValidCase {
  const char* name;
  std::vector<std::string> args;
  std::function<void(const Options&)> check;
};

class ValidOptions : public ::testing::TestWithParam<ValidCase> {};

TEST_P(ValidOptions, Parse) {
  const ValidCase& c = GetParam();
  const ParseResult r = parseOptions(c.args, envOf({{"PANELCORE_PORTS", "/env/ports"}}));
  ASSERT_TRUE(r.options) << c.name << ": " << r.error;
  c.check(*r.options);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ValidOptions,
    ::testing::Values(ValidCase{"card defaults",
                                {"--card", "COM1"},
                                [](const Options& o) {
                                  ASSERT_EQ(o.cards.size(), 1u);
                                  EXPECT_EQ(o.cards[0].port, "COM1");
                                  EXPECT_EQ(o.cards[0].address, 0);
                                  EXPECT_EQ(o.cards[0].baud, 38400u);
                                  EXPECT_FALSE(o.cards[0].faults.any());
                                  EXPECT_EQ(o.portsDir, "/env/ports");
                                  EXPECT_TRUE(o.pacing);
                                }},
                      ValidCase{"card settings and ports option",
                                {"--ports", "/p", "--card=COM12:address=254,baud=115200", "--no-pacing"},
                                [](const Options& o) {
                                  ASSERT_EQ(o.cards.size(), 1u);
                                  EXPECT_EQ(o.cards[0].port, "COM12");
                                  EXPECT_EQ(o.cards[0].address, 254);
                                  EXPECT_EQ(o.cards[0].baud, 115200u);
                                  EXPECT_EQ(o.portsDir, "/p");
                                  EXPECT_FALSE(o.pacing);
                                }},
                      ValidCase{"every fault",
                                {"--card",
                                 "COM1:no-answer,delay=250,slow-bytes=30,bad-crc,truncate,other-address,refuse-config,"
                                 "silent-config,refuse-picture=5,refuse-picture=7,any-baud"},
                                [](const Options& o) {
                                  const Faults& f = o.cards[0].faults;
                                  EXPECT_TRUE(f.noAnswer && f.badCrc && f.truncate && f.otherAddress &&
                                              f.refuseConfig && f.silentConfig && f.anyBaud);
                                  EXPECT_EQ(f.delay, milliseconds(250));
                                  EXPECT_EQ(f.slowBytes, milliseconds(30));
                                  EXPECT_EQ(f.refusePictures, (std::set<uint16_t>{5, 7}));
                                }},
                      ValidCase{"fault= spelling and default slow bytes",
                                {"--card", "COM2:fault=bad-crc,fault=slow-bytes"},
                                [](const Options& o) {
                                  EXPECT_TRUE(o.cards[0].faults.badCrc);
                                  EXPECT_EQ(o.cards[0].faults.slowBytes, milliseconds(100));
                                }},
                      ValidCase{"two cards on one line",
                                {"--card", "COM1:address=1", "--card", "COM1:address=2"},
                                [](const Options& o) { EXPECT_EQ(o.cards.size(), 2u); }},
                      ValidCase{"udp clocks",
                                {"--udp-clock", "127.0.0.1:5000", "--udp-clock", "0.0.0.0:5001"},
                                [](const Options& o) {
                                  ASSERT_EQ(o.udpClocks.size(), 2u);
                                  EXPECT_EQ(o.udpClocks[1].host, "0.0.0.0");
                                  EXPECT_EQ(o.udpClocks[1].port, 5001);
                                  EXPECT_TRUE(o.portsDir.empty());
                                }},
                      ValidCase{"generated controllers",
                                {"--announce", "127.0.0.1:9000", "--controllers", "6", "--interval", "250",
                                 "--silent-after", "900"},
                                [](const Options& o) {
                                  ASSERT_EQ(o.controllers.size(), 6u);
                                  EXPECT_EQ(o.controllers[0].name, "Sign-0001");
                                  EXPECT_EQ(o.controllers[5].typeCode, 0);
                                  EXPECT_EQ(o.controllers[4].typeCode, 4);
                                  EXPECT_EQ(o.controllers[1].mac[5], 2);
                                  EXPECT_EQ(o.interval, milliseconds(250));
                                  EXPECT_EQ(o.silentAfter, milliseconds(900));
                                }},
                      ValidCase{"explicit controller",
                                {"--announce", "127.0.0.1:9000", "--controller",
                                 "name=Lobby,mac=00-1A-2B-03-04-FF,lan=192.168.1.20,type=3,time=9:5"},
                                [](const Options& o) {
                                  ASSERT_EQ(o.controllers.size(), 1u);
                                  const ControllerSetup& c = o.controllers[0];
                                  EXPECT_EQ(c.name, "Lobby");
                                  EXPECT_EQ(c.mac[1], 0x1A);
                                  EXPECT_EQ(c.mac[5], 0xFF);
                                  EXPECT_EQ(c.lanIp[0], 192);
                                  EXPECT_EQ(c.lanIp[3], 20);
                                  EXPECT_EQ(c.typeCode, 3);
                                  EXPECT_EQ(c.fixedTime, std::make_pair(9, 5));
                                }},
                      ValidCase{"a name given by its bytes",
                                {"--announce", "127.0.0.1:9000", "--controller",
                                 "mac=02-00-00-00-00-09,name-hex=B1b1BEA9d6d0cec42d3031"},
                                [](const Options& o) {
                                  ASSERT_EQ(o.controllers.size(), 1u);
                                  EXPECT_EQ(o.controllers[0].name, "\xB1\xB1\xBE\xA9\xD6\xD0\xCE\xC4-01");
                                }},
                      ValidCase{"flood",
                                {"--announce", "127.0.0.1:9000", "--flood", "20000", "--flood-macs", "5000", "--quiet"},
                                [](const Options& o) {
                                  EXPECT_EQ(o.floodRate, 20000.0);
                                  EXPECT_EQ(o.floodMacs, 5000u);
                                  EXPECT_TRUE(o.quiet);
                                }},
                      ValidCase{"namespace target allowed explicitly",
                                {"--announce", "198.18.0.2:9000", "--controllers", "1", "--allow-non-loopback"},
                                [](const Options& o) { EXPECT_EQ(o.announce->host, "198.18.0.2"); }},
                      ValidCase{"help alone", {"--help"}, [](const Options& o) { EXPECT_TRUE(o.help); }},
                      ValidCase{"version alone",
                                {"--version"},
                                [](const Options& o) {
                                  EXPECT_TRUE(o.version);
                                  EXPECT_FALSE(o.help);
                                }}),
    CaseName());

struct InvalidCase {
  std::vector<std::string> args;
  const char* error;  // part of the message
};

class InvalidOptions : public ::testing::TestWithParam<InvalidCase> {};

TEST_P(InvalidOptions, AreRefusedWithAReason) {
  const InvalidCase& c = GetParam();
  const ParseResult r = parseOptions(c.args, envOf({{"XDG_RUNTIME_DIR", "/run/user/1"}}));
  EXPECT_FALSE(r.options);
  EXPECT_NE(r.error.find(c.error), std::string::npos) << r.error;
}

INSTANTIATE_TEST_SUITE_P(
    Table, InvalidOptions,
    ::testing::Values(
        InvalidCase{{}, "nothing to simulate"}, InvalidCase{{"--bogus"}, "unknown option \"--bogus\""},
        InvalidCase{{"--card"}, "--card needs a value"},
        InvalidCase{{"--card", "TTY1"}, "the port must be COM1 .. COM255"},
        InvalidCase{{"--card", "COM0"}, "the port must be COM1 .. COM255"},
        InvalidCase{{"--card", "COM01"}, "the port must be COM1 .. COM255"},
        InvalidCase{{"--card", "COM1:address=255"}, "address must be 0 .. 254"},
        InvalidCase{{"--card", "COM1:address=-1"}, "address must be 0 .. 254"},
        InvalidCase{{"--card", "COM1:baud=4800"}, "baud must be 9600"},
        InvalidCase{{"--card", "COM1:delay=soon"}, "delay must be milliseconds"},
        InvalidCase{{"--card", "COM1:fault=explode"}, "unknown fault \"explode\""},
        InvalidCase{{"--card", "COM1:colour=red"}, "unknown setting \"colour=red\""},
        InvalidCase{{"--card", "COM1:refuse-picture=70000"}, "refuse-picture must be"},
        InvalidCase{{"--card", "COM1:address=3", "--card", "COM1:address=3"}, "two cards on COM1 with address 3"},
        InvalidCase{{"--udp-clock", "localhost:80"}, "dotted IPv4"},
        InvalidCase{{"--udp-clock", "127.0.0.1:0"}, "the port must be 1 .. 65535"},
        InvalidCase{{"--udp-clock", "127.0.0.1:65536"}, "the port must be 1 .. 65535"},
        InvalidCase{{"--announce", "127.0.0.1:9000"}, "--announce needs --controllers"},
        InvalidCase{{"--controllers", "2"}, "controllers need --announce"},
        InvalidCase{{"--announce", "192.168.1.255:9000", "--controllers", "1"}, "not a loopback address"},
        InvalidCase{{"--announce", "127.0.0.1:9", "--controller", "name=x"}, "mac is required"},
        InvalidCase{{"--announce", "127.0.0.1:9", "--controller", "mac=01-02"}, "mac must look like"},
        InvalidCase{{"--announce", "127.0.0.1:9", "--controller", "mac=02-00-00-00-00-01,name=ABCDEFGHIJKLMNOPQ"},
                    "at most 16 characters"},
        InvalidCase{{"--announce", "127.0.0.1:9", "--controller", "mac=02-00-00-00-00-01,name-hex=B1B"},
                    "name-hex must be"},
        InvalidCase{{"--announce", "127.0.0.1:9", "--controller", "mac=02-00-00-00-00-01,name-hex=zz"},
                    "name-hex must be"},
        InvalidCase{{"--announce", "127.0.0.1:9", "--controller",
                     "mac=02-00-00-00-00-01,name-hex=000102030405060708090a0b0c0d0e0f10"},
                    "name-hex must be"},
        InvalidCase{{"--interval", "5", "--udp-clock", "127.0.0.1:1"}, "bad or missing value for --interval"},
        InvalidCase{{"--quiet=yes", "--udp-clock", "127.0.0.1:1"}, "bad or missing value for --quiet"}));

TEST(Options, PortsFolderFallsBackToTheRuntimeFolder) {
#ifdef _WIN32
  // The user's own local application data, where the library looks for the map.
  const char* userFolder = "LOCALAPPDATA";
  const std::string given = "C:\\Users\\seven\\AppData\\Local";
  const std::string expected = given + "\\panelcore\\ports";
#else
  const char* userFolder = "XDG_RUNTIME_DIR";
  const std::string given = "/run/user/7";
  const std::string expected = "/run/user/7/panelcore/ports";
#endif
  const auto fromRuntime = parseOptions({"--card", "COM1"}, envOf({{userFolder, given}}));
  ASSERT_TRUE(fromRuntime.options);
  EXPECT_EQ(fromRuntime.options->portsDir, expected);
  const auto preferred = parseOptions({"--card", "COM1"}, envOf({{userFolder, given}, {"PANELCORE_PORTS", "/mine"}}));
  ASSERT_TRUE(preferred.options);
  EXPECT_EQ(preferred.options->portsDir, "/mine");
  const auto none = parseOptions({"--card", "COM1"}, kNoEnv);
  EXPECT_FALSE(none.options);
  EXPECT_NE(none.error.find("no ports folder"), std::string::npos);
}

TEST(Options, UsageDescribesEveryOption) {
  const std::string text = usage();
  for (const char* option : {"--card",
                             "--ports",
                             "--no-pacing",
                             "--dump-pictures",
                             "--udp-clock",
                             "--announce",
                             "--controllers",
                             "--controller",
                             "--interval",
                             "--silent-after",
                             "--start-silent",
                             "--flood",
                             "--flood-macs",
                             "--flood-duration",
                             "--quiet",
                             "--summary-interval",
                             "--allow-non-loopback",
                             "--help",
                             "no-answer",
                             "delay=",
                             "slow-bytes",
                             "bad-crc",
                             "truncate",
                             "other-address",
                             "refuse-config",
                             "silent-config",
                             "refuse-picture=",
                             "any-baud"}) {
    EXPECT_NE(text.find(option), std::string::npos) << option;
  }
}

}  // namespace
}  // namespace cardsim
