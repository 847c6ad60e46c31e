// SPDX-FileCopyrightText: 2026 KT5200 tool suite authors
// SPDX-License-Identifier: GPL-3.0-or-later
//
// Bad arguments get the failure result, never a crash, and leave the caller's
// buffers and the line alone.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "panelcore/Panelcore.h"
#include "panelcore/tests/TestSupport.h"
#include "testsupport/Environment.h"
#include "testsupport/UdpPort.h"

using panelcore::testing::PtyPeer;
using testsupport::ExportedSandbox;

namespace {

constexpr int32_t kOpened = 0;

struct OpenCase {
  const char* name;
  std::function<int32_t()> open;
};

class LibraryArguments : public ::testing::Test {
 protected:
  void TearDown() override {
    for (int slot = 0; slot < 32; ++slot) PX_Close(slot);
  }
  ExportedSandbox sandbox;
};

}  // namespace

TEST_F(LibraryArguments, SerialOpensWithABadArgumentFailWhileTheGoodOneOpens) {
  // A real line on COM1, so only the argument under test can make an open fail.
  PtyPeer peer(sandbox.portsDir(), 1);
  ASSERT_EQ(PX_ComInitial(8, 1, 38400, 1, 1, 0), kOpened);
  PX_Close(8);

  const OpenCase bad[] = {
      {"slot_minus_1", [] { return PX_ComInitial(-1, 1, 38400, 1, 1, 0); }},
      {"slot_32", [] { return PX_ComInitial(32, 1, 38400, 1, 1, 0); }},
      {"slot_huge", [] { return PX_ComInitial(1 << 30, 1, 38400, 1, 1, 0); }},
      {"port_0", [] { return PX_ComInitial(8, 0, 38400, 1, 1, 0); }},
      {"port_minus_1", [] { return PX_ComInitial(8, -1, 38400, 1, 1, 0); }},
      {"port_256", [] { return PX_ComInitial(8, 256, 38400, 1, 1, 0); }},
      {"port_without_link", [] { return PX_ComInitial(8, 2, 38400, 1, 1, 0); }},
      {"baud_0", [] { return PX_ComInitial(8, 1, 0, 1, 1, 0); }},
      {"baud_4800", [] { return PX_ComInitial(8, 1, 4800, 1, 1, 0); }},
      {"baud_38401", [] { return PX_ComInitial(8, 1, 38401, 1, 1, 0); }},
      {"baud_230400", [] { return PX_ComInitial(8, 1, 230400, 1, 1, 0); }},
      {"baud_negative", [] { return PX_ComInitial(8, 1, -9600, 1, 1, 0); }},
      {"timeout_negative", [] { return PX_ComInitial(8, 1, 38400, -1, 1, 0); }},
      {"timeout_61", [] { return PX_ComInitial(8, 1, 38400, 61, 1, 0); }},
      {"retries_negative", [] { return PX_ComInitial(8, 1, 38400, 1, -1, 0); }},
      {"retries_101", [] { return PX_ComInitial(8, 1, 38400, 1, 101, 0); }},
      {"address_negative", [] { return PX_ComInitial(8, 1, 38400, 1, 1, -1); }},
      {"address_256", [] { return PX_ComInitial(8, 1, 38400, 1, 1, 256); }},
  };
  for (const auto& c : bad) {
    EXPECT_NE(c.open(), kOpened) << c.name;
    // A failed open leaves nothing open: the slot refuses work.
    EXPECT_EQ(PX_SetClock(8), 0) << c.name;
  }
  // Boundaries that are good.
  const OpenCase good[] = {
      {"slot_0", [] { return PX_ComInitial(0, 1, 9600, 0, 0, 0); }},
      {"slot_31", [] { return PX_ComInitial(31, 1, 115200, 60, 100, 255); }},
  };
  for (const auto& c : good) {
    EXPECT_EQ(c.open(), kOpened) << c.name;
    PX_Close(0);
    PX_Close(31);
  }
  EXPECT_TRUE(peer.received().empty()) << "opening must not send anything";
}

TEST_F(LibraryArguments, NetOpensRefuseTextThatIsNotAnAddressAndPortsOutOfRange) {
  const OpenCase bad[] = {
      {"null_address", [] { return PX_NetInitial(11, "", nullptr, 0, 1, 5000); }},
      {"empty_address", [] { return PX_NetInitial(11, "", "", 0, 1, 5000); }},
      {"three_parts", [] { return PX_NetInitial(11, "", "127.0.0", 0, 1, 5000); }},
      {"five_parts", [] { return PX_NetInitial(11, "", "127.0.0.1.1", 0, 1, 5000); }},
      {"part_256", [] { return PX_NetInitial(11, "", "127.0.0.256", 0, 1, 5000); }},
      {"host_name", [] { return PX_NetInitial(11, "", "localhost", 0, 1, 5000); }},
      {"leading_blank", [] { return PX_NetInitial(11, "", " 127.0.0.1", 0, 1, 5000); }},
      {"trailing_blank", [] { return PX_NetInitial(11, "", "127.0.0.1 ", 0, 1, 5000); }},
      {"ipv6", [] { return PX_NetInitial(11, "", "::1", 0, 1, 5000); }},
      {"port_0", [] { return PX_NetInitial(11, "", "127.0.0.1", 0, 1, 0); }},
      {"port_65536", [] { return PX_NetInitial(11, "", "127.0.0.1", 0, 1, 65536); }},
      {"port_99999", [] { return PX_NetInitial(11, "", "127.0.0.1", 0, 1, 99999); }},
      {"port_negative", [] { return PX_NetInitial(11, "", "127.0.0.1", 0, 1, -1); }},
      {"slot_minus_1", [] { return PX_NetInitial(-1, "", "127.0.0.1", 0, 1, 5000); }},
      {"slot_32", [] { return PX_NetInitial(32, "", "127.0.0.1", 0, 1, 5000); }},
  };
  for (const auto& c : bad) {
    EXPECT_NE(c.open(), kOpened) << c.name;
    EXPECT_EQ(PX_SetClock(11), 0) << c.name;
  }
  const OpenCase good[] = {
      {"port_1", [] { return PX_NetInitial(11, "", "127.0.0.1", 0, 1, 1); }},
      {"port_65535", [] { return PX_NetInitial(11, "", "127.255.255.255", 0, 1, 65535); }},
      {"null_text", [] { return PX_NetInitial(11, nullptr, "127.0.0.1", 0, 1, 5000); }},
  };
  for (const auto& c : good) {
    EXPECT_EQ(c.open(), kOpened) << c.name;
    PX_Close(11);
  }
}

TEST_F(LibraryArguments, OperationsOnSlotsThatAreNotOpenFail) {
  std::vector<uint8_t> block(80, 0xFF), clock(8, 0xAA), picture(1164, 1);
  for (int32_t slot : {-1, 0, 8, 11, 31, 32, 1000}) {
    EXPECT_EQ(PX_GetClock(slot, clock.data()), 0) << slot;
    EXPECT_EQ(PX_SetClock(slot), 0) << slot;
    EXPECT_EQ(PX_SetLEDNum(slot, 1), 0) << slot;
    EXPECT_EQ(PX_GetSysConfig(slot, block.data(), 80), 0) << slot;
    EXPECT_EQ(PX_SendSysConfig(slot, block.data(), 80), 0) << slot;
    EXPECT_EQ(PX_SendPicture(slot, 4, picture.data(), 1164), 0) << slot;
    PX_Close(slot);  // closing a slot that is not open (or does not exist) does nothing
    PX_Close(slot);
  }
  EXPECT_EQ(block, std::vector<uint8_t>(80, 0xFF));
  EXPECT_EQ(clock, std::vector<uint8_t>(8, 0xAA));
}

TEST_F(LibraryArguments, BadBuffersAndLengthsOnAnOpenLineFailWithoutSendingAnything) {
  PtyPeer peer(sandbox.portsDir(), 3);
  // A card that would answer everything: only the argument check can make these fail.
  peer.setResponder([](const panelcore::wire::Frame& f) {
    if (f.command == panelcore::wire::kGetSysConfig)
      return std::vector<std::vector<uint8_t>>{PtyPeer::answer(f, std::vector<uint8_t>(80, 0x11))};
    return std::vector<std::vector<uint8_t>>{PtyPeer::answer(f)};
  });
  ASSERT_EQ(PX_ComInitial(8, 3, 115200, 1, 0, 1), kOpened);
  std::vector<uint8_t> block(100, 0x77);
  std::vector<uint8_t> picture(70000, 0x33);
  const struct {
    const char* name;
    std::function<int32_t()> call;
  } cases[] = {
      {"get_clock_null", [] { return PX_GetClock(8, nullptr); }},
      {"get_config_null", [] { return PX_GetSysConfig(8, nullptr, 80); }},
      {"get_config_79", [&] { return PX_GetSysConfig(8, block.data(), 79); }},
      {"get_config_81", [&] { return PX_GetSysConfig(8, block.data(), 81); }},
      {"get_config_0", [&] { return PX_GetSysConfig(8, block.data(), 0); }},
      {"get_config_negative", [&] { return PX_GetSysConfig(8, block.data(), -80); }},
      {"send_config_null", [] { return PX_SendSysConfig(8, nullptr, 80); }},
      {"send_config_79", [&] { return PX_SendSysConfig(8, block.data(), 79); }},
      {"send_config_100", [&] { return PX_SendSysConfig(8, block.data(), 100); }},
      {"picture_null", [] { return PX_SendPicture(8, 4, nullptr, 1164); }},
      {"picture_65536", [&] { return PX_SendPicture(8, 4, picture.data(), 65536); }},
      {"picture_70000", [&] { return PX_SendPicture(8, 4, picture.data(), 70000); }},
      {"picture_empty", [&] { return PX_SendPicture(8, 4, picture.data(), 0); }},
      {"picture_negative_length", [&] { return PX_SendPicture(8, 4, picture.data(), -1); }},
      {"picture_number_negative", [&] { return PX_SendPicture(8, -1, picture.data(), 1164); }},
      {"picture_number_65536", [&] { return PX_SendPicture(8, 65536, picture.data(), 1164); }},
      {"card_address_256", [] { return PX_SetLEDNum(8, 256); }},
      {"card_address_negative", [] { return PX_SetLEDNum(8, -1); }},
  };
  for (const auto& c : cases) EXPECT_EQ(c.call(), 0) << c.name;
  EXPECT_EQ(block, std::vector<uint8_t>(100, 0x77));
  EXPECT_EQ(peer.receivedBytes(), 0u);

  // The slot is still good and still addresses card 1: a proper call goes through.
  ASSERT_NE(PX_GetSysConfig(8, block.data(), 80), 0);
  EXPECT_EQ(std::vector<uint8_t>(block.begin(), block.begin() + 80), std::vector<uint8_t>(80, 0x11));
  ASSERT_EQ(peer.received().size(), 1u);
  EXPECT_EQ(peer.received()[0].address, 1);
}

TEST_F(LibraryArguments, CallsAfterCloseFail) {
  PtyPeer peer(sandbox.portsDir(), 4);
  peer.setResponder([](const panelcore::wire::Frame& f) {
    std::vector<uint8_t> clock = {26, 12, 31, 12, 0, 0, 0, 0};
    return std::vector<std::vector<uint8_t>>{PtyPeer::answer(f, clock)};
  });
  ASSERT_EQ(PX_ComInitial(8, 4, 38400, 1, 0, 0), kOpened);
  uint8_t clock[8] = {};
  ASSERT_NE(PX_GetClock(8, clock), 0);
  PX_Close(8);
  std::vector<uint8_t> block(80, 0);
  EXPECT_EQ(PX_GetClock(8, clock), 0);
  EXPECT_EQ(PX_SetClock(8), 0);
  EXPECT_EQ(PX_SetLEDNum(8, 2), 0);
  EXPECT_EQ(PX_GetSysConfig(8, block.data(), 80), 0);
  EXPECT_EQ(PX_SendSysConfig(8, block.data(), 80), 0);
  EXPECT_EQ(PX_SendPicture(8, 4, block.data(), 80), 0);
  EXPECT_EQ(peer.received().size(), 1u);

  ASSERT_EQ(PX_NetInitial(11, "", "127.0.0.1", 0, 1, testsupport::freeUdpPort()), kOpened);
  PX_Close(11);
  EXPECT_EQ(PX_SetClock(11), 0);
}

TEST_F(LibraryArguments, UdpSlotsOnlySetClocks) {
  ASSERT_EQ(PX_NetInitial(11, "", "127.0.0.1", 0, 1, testsupport::freeUdpPort()), kOpened);
  std::vector<uint8_t> block(80, 0x42), clock(8, 0x42);
  EXPECT_EQ(PX_GetClock(11, clock.data()), 0);
  EXPECT_EQ(PX_SetLEDNum(11, 1), 0);
  EXPECT_EQ(PX_GetSysConfig(11, block.data(), 80), 0);
  EXPECT_EQ(PX_SendSysConfig(11, block.data(), 80), 0);
  EXPECT_EQ(PX_SendPicture(11, 4, block.data(), 80), 0);
  EXPECT_NE(PX_SetClock(11), 0);
  EXPECT_EQ(block, std::vector<uint8_t>(80, 0x42));
  EXPECT_EQ(clock, std::vector<uint8_t>(8, 0x42));
}
