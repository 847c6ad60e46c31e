// SPDX-FileCopyrightText: 2026 KT5200 tool suite authors
// SPDX-License-Identifier: GPL-3.0-or-later
//
// The server's side of a Telnet COM port connection: settings answered with the value in force,
// the line's bytes kept at the rate they came at, and nothing set before the option is agreed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cardsim/core/ComPortSession.h"

namespace telnet = panelcore::wire::telnet;
using cardsim::ComPortSession;
using Bytes = std::vector<uint8_t>;

namespace {

Bytes comCommand(uint8_t command, const Bytes& value) {
  Bytes out;
  telnet::appendComCommand(command, value, out);
  return out;
}

Bytes agreed() {
  Bytes out;
  telnet::appendNegotiation(telnet::kWill, telnet::kComPortOption, out);
  return out;
}

// The server's COM port answers in `reply`: (command, value) pairs.
std::vector<std::pair<uint8_t, Bytes>> answers(const Bytes& reply) {
  telnet::Reader reader;
  Bytes data;
  std::vector<telnet::Command> commands;
  for (std::size_t done = 0; done < reply.size();)
    done += reader.feed(reply.data() + done, reply.size() - done, data, commands);
  std::vector<std::pair<uint8_t, Bytes>> out;
  for (const auto& c : commands) {
    if (c.verb == telnet::kSb && c.option == telnet::kComPortOption && !c.value.empty()) {
      out.push_back({c.value[0], Bytes(c.value.begin() + 1, c.value.end())});
    }
  }
  return out;
}

}  // namespace

TEST(ComPortSession, AnswersEachSettingWithTheValueInForce) {
  struct Case {
    const char* name;
    uint8_t command;
    Bytes value;
    Bytes answer;
    uint32_t effectiveBaud;  // with the rate 19200 set first
  };
  const std::vector<Case> cases = {
      {"a rate it takes", telnet::kSetBaudRate, telnet::baudValue(38400), telnet::baudValue(38400), 38400},
      {"a rate no line has keeps the rate", telnet::kSetBaudRate, telnet::baudValue(12345), telnet::baudValue(19200),
       19200},
      {"a rate query", telnet::kSetBaudRate, telnet::baudValue(0), telnet::baudValue(19200), 19200},
      {"seven data bits: no card reads that", telnet::kSetDataSize, {7}, {7}, 0},
      {"a data size out of range keeps 8", telnet::kSetDataSize, {9}, {8}, 19200},
      {"even parity: no card reads that", telnet::kSetParity, {3}, {3}, 0},
      {"two stop bits: no card reads that", telnet::kSetStopSize, {2}, {2}, 0},
      {"no flow control", telnet::kSetControl, {telnet::kControlNoFlow}, {telnet::kControlNoFlow}, 19200},
      {"a purge", telnet::kPurgeData, {telnet::kPurgeBoth}, {telnet::kPurgeBoth}, 19200},
  };
  for (const Case& c : cases) {
    ComPortSession session("cardsim-COM1-test");
    Bytes stream = agreed();
    const Bytes rate = comCommand(telnet::kSetBaudRate, telnet::baudValue(19200));
    stream.insert(stream.end(), rate.begin(), rate.end());
    session.feed(stream.data(), stream.size());
    const Bytes request = comCommand(c.command, c.value);
    const auto fed = session.feed(request.data(), request.size());
    const auto got = answers(fed.reply);
    ASSERT_EQ(got.size(), 1u) << c.name;
    EXPECT_EQ(got[0].first, c.command + telnet::kServerOffset) << c.name;
    EXPECT_EQ(got[0].second, c.answer) << c.name;
    EXPECT_EQ(session.settings().effectiveBaud(), c.effectiveBaud) << c.name;
  }
}

TEST(ComPortSession, BytesKeepTheRateInForceWhenTheyCame) {
  ComPortSession session("s");
  Bytes stream = agreed();
  for (const auto& part :
       {comCommand(telnet::kSetBaudRate, telnet::baudValue(9600)), Bytes{1, 2},
        comCommand(telnet::kSetBaudRate, telnet::baudValue(57600)), Bytes{3, telnet::kIac, telnet::kIac}}) {
    stream.insert(stream.end(), part.begin(), part.end());
  }
  const auto fed = session.feed(stream.data(), stream.size());
  ASSERT_EQ(fed.pieces.size(), 2u);
  EXPECT_EQ(fed.pieces[0].data, (Bytes{1, 2}));
  EXPECT_EQ(fed.pieces[0].settings.baud, 9600u);
  EXPECT_EQ(fed.pieces[1].data, (Bytes{3, telnet::kIac}));
  EXPECT_EQ(fed.pieces[1].settings.baud, 57600u);
  EXPECT_TRUE(fed.settingsChanged);
}

TEST(ComPortSession, SetsNothingBeforeTheClientHasOfferedTheOption) {
  ComPortSession session("s");
  const Bytes rate = comCommand(telnet::kSetBaudRate, telnet::baudValue(19200));
  const auto fed = session.feed(rate.data(), rate.size());
  EXPECT_TRUE(fed.reply.empty());
  EXPECT_EQ(session.settings().baud, 0u);  // a line at no rate: no card answers it
  EXPECT_EQ(session.settings().effectiveBaud(), 0u);
  EXPECT_FALSE(session.comPortAgreed());
}

TEST(ComPortSession, GivesItsSignatureWhenAskedAndTakesTheClientsSilently) {
  ComPortSession session("cardsim-COM2-0123");
  Bytes stream = agreed();
  const Bytes ask = comCommand(telnet::kSignature, {});
  const Bytes theirs = comCommand(telnet::kSignature, {'p', 'y'});
  stream.insert(stream.end(), ask.begin(), ask.end());
  stream.insert(stream.end(), theirs.begin(), theirs.end());
  const auto got = answers(session.feed(stream.data(), stream.size()).reply);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].first, telnet::kSignature + telnet::kServerOffset);
  EXPECT_EQ(std::string(got[0].second.begin(), got[0].second.end()), "cardsim-COM2-0123");
}
