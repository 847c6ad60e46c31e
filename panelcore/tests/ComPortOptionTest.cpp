// SPDX-FileCopyrightText: 2026 KT5200 tool suite authors
// SPDX-License-Identifier: GPL-3.0-or-later
//
// The Telnet COM port option's codec, as both the library and cardsim use it: the stream split into
// data and commands whatever the reads, two sides' negotiation that settles without a loop, and the
// map entry that only ever names a loopback address.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "panelcore/wire/ComPortOption.h"

namespace telnet = panelcore::wire::telnet;
using Bytes = std::vector<uint8_t>;

namespace {

struct Split {
  Bytes data;
  std::vector<telnet::Command> commands;
};

// Feeds `stream` in pieces of `step` bytes (0: whole), looping as a caller does.
Split readAll(const Bytes& stream, std::size_t step) {
  telnet::Reader reader;
  Split out;
  std::size_t at = 0;
  while (at < stream.size()) {
    const std::size_t n = step == 0 ? stream.size() - at : std::min(step, stream.size() - at);
    std::size_t done = 0;
    while (done < n) done += reader.feed(stream.data() + at + done, n - done, out.data, out.commands);
    at += n;
  }
  return out;
}

struct StreamCase {
  const char* name;
  Bytes stream;
  Bytes data;
  std::vector<telnet::Command> commands;
};

bool sameCommands(const std::vector<telnet::Command>& a, const std::vector<telnet::Command>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i].verb != b[i].verb || a[i].option != b[i].option || a[i].value != b[i].value) return false;
  }
  return true;
}

}  // namespace

TEST(TelnetReader, SplitsDataAndCommandsTheSameWayWhateverTheReads) {
  const uint8_t I = telnet::kIac;
  Bytes overlong = {I, telnet::kSb, telnet::kComPortOption};
  overlong.insert(overlong.end(), telnet::kMaxSubnegotiation + 5, 'x');
  overlong.insert(overlong.end(), {I, telnet::kSe, 'k'});
  const std::vector<StreamCase> cases = {
      {"plain data", {1, 2, 3}, {1, 2, 3}, {}},
      {"a doubled IAC is one data byte", {0xA5, I, I, 7}, {0xA5, I, 7}, {}},
      {"negotiation between data", {1, I, telnet::kWill, 44, 2}, {1, 2}, {{telnet::kWill, 44, {}}}},
      {"subnegotiation with an escaped IAC in its value",
       {I, telnet::kSb, 44, 1, 0, 0, I, I, I, telnet::kSe, 9},
       {9},
       {{telnet::kSb, 44, {1, 0, 0, I}}}},
      {"a subnegotiation cut short by another command is dropped",
       {I, telnet::kSb, 44, 1, 2, I, telnet::kDo, 3, 5},
       {5},
       {{telnet::kDo, 3, {}}}},
      {"an overlong subnegotiation is dropped whole", overlong, {'k'}, {}},
      {"no-operation and go-ahead are dropped", {I, 241, 1, I, 249, 2}, {1, 2}, {}},
  };
  for (const StreamCase& c : cases) {
    for (const std::size_t step : {std::size_t{0}, std::size_t{1}, std::size_t{2}, std::size_t{5}}) {
      const Split got = readAll(c.stream, step);
      EXPECT_EQ(got.data, c.data) << c.name << ", read " << step << " bytes at a time";
      EXPECT_TRUE(sameCommands(got.commands, c.commands)) << c.name << ", read " << step << " bytes at a time";
    }
  }
}

TEST(TelnetReader, StopsAfterEachCommandSoDataKeepsItsPlaceAroundIt) {
  const Bytes stream = {1, telnet::kIac, telnet::kSb, 44, 1, 0, 0, 0x4B, 0, telnet::kIac, telnet::kSe, 2};
  telnet::Reader reader;
  Bytes before, after;
  std::vector<telnet::Command> commands;
  const std::size_t taken = reader.feed(stream.data(), stream.size(), before, commands);
  ASSERT_EQ(commands.size(), 1u);
  EXPECT_EQ(before, Bytes{1});
  reader.feed(stream.data() + taken, stream.size() - taken, after, commands);
  EXPECT_EQ(after, Bytes{2});
}

TEST(TelnetCodec, DataAndCommandsComeBackAsTheyWent) {
  Bytes data;
  for (int i = 0; i < 256; ++i) data.push_back(static_cast<uint8_t>(i));
  Bytes stream;
  telnet::appendData(data.data(), data.size(), stream);
  telnet::appendComCommand(telnet::kSetBaudRate, telnet::baudValue(0xFF00FF), stream);
  const Split got = readAll(stream, 3);
  EXPECT_EQ(got.data, data);
  ASSERT_EQ(got.commands.size(), 1u);
  ASSERT_FALSE(got.commands[0].value.empty());
  EXPECT_EQ(got.commands[0].value[0], telnet::kSetBaudRate);
  EXPECT_EQ(telnet::baudOf(Bytes(got.commands[0].value.begin() + 1, got.commands[0].value.end())), 0xFF00FFu);
  EXPECT_FALSE(telnet::baudOf({1, 2, 3}).has_value());
}

TEST(TelnetNegotiation, TwoSidesSettleWithoutAnsweringEachOtherForEver) {
  // A client that asks for binary both ways and the COM port option, against a server that
  // refuses echo and takes the rest; then each asks again for what it already has.
  telnet::Negotiation client({telnet::kBinary, telnet::kComPortOption}, {telnet::kBinary});
  telnet::Negotiation server({telnet::kBinary}, {telnet::kBinary, telnet::kComPortOption});
  Bytes toServer, toClient;
  client.ask(telnet::kWill, telnet::kComPortOption, toServer);
  client.ask(telnet::kWill, telnet::kBinary, toServer);
  client.ask(telnet::kDo, telnet::kBinary, toServer);
  client.ask(telnet::kDo, 1, toServer);  // echo
  int rounds = 0;
  while (!(toServer.empty() && toClient.empty())) {
    ASSERT_LT(++rounds, 10) << "the two sides keep answering each other";
    Bytes nextToClient, nextToServer;
    for (const auto& c : readAll(toServer, 0).commands) server.handle(c, nextToClient);
    for (const auto& c : readAll(toClient, 0).commands) client.handle(c, nextToServer);
    toServer = nextToServer;
    toClient = nextToClient;
  }
  EXPECT_TRUE(server.theyDo(telnet::kComPortOption));
  EXPECT_TRUE(server.theyDo(telnet::kBinary));
  EXPECT_TRUE(server.weDo(telnet::kBinary));
  EXPECT_FALSE(client.theyDo(1));
  EXPECT_TRUE(client.refused(1));
  EXPECT_FALSE(client.refused(telnet::kComPortOption));
}

TEST(TelnetMapEntry, NamesOnlyALoopbackListener) {
  struct Case {
    const char* text;
    bool valid;
  };
  const std::vector<Case> cases = {
      {"rfc2217://127.0.0.1:4000#cardsim-COM1-0123abcd", true},
      {"rfc2217://127.8.9.10:65535#x", true},
      {"rfc2217://10.0.0.1:4000#cardsim-COM1-0123abcd", false},  // another machine
      {"rfc2217://0.0.0.0:4000#s", false},
      {"rfc2217://localhost:4000#s", false},  // a name is looked up elsewhere
      {"rfc2217://127.1:4000#s", false},      // not four parts
      {"rfc2217://127.0.0.256:4000#s", false},
      {"rfc2217://127.0.0.1:0#s", false},
      {"rfc2217://127.0.0.1:65536#s", false},
      {"rfc2217://127.0.0.1:40x0#s", false},
      {"rfc2217://127.0.0.1:4000", false},  // no signature
      {"rfc2217://127.0.0.1:4000#", false},
      {"rfc2217://127.0.0.1:4000#two words", false},
      {"telnet://127.0.0.1:4000#s", false},
      {"/dev/pts/3", false},
  };
  for (const Case& c : cases) EXPECT_EQ(telnet::parseMapEntry(c.text).has_value(), c.valid) << c.text;
  EXPECT_FALSE(telnet::parseMapEntry("rfc2217://127.0.0.1:4000#" + std::string(65, 'a')).has_value());
  const auto entry = telnet::parseMapEntry("rfc2217://127.0.0.1:4000#cardsim-COM1-0123abcd");
  ASSERT_TRUE(entry.has_value());
  EXPECT_EQ(entry->port, 4000);
  EXPECT_EQ(entry->signature, "cardsim-COM1-0123abcd");
  EXPECT_EQ(entry->text(), "rfc2217://127.0.0.1:4000#cardsim-COM1-0123abcd");
}
