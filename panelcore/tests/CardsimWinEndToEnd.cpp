// SPDX-FileCopyrightText: 2026 KT5200 tool suite authors
// SPDX-License-Identifier: GPL-3.0-or-later
//
// Panelcore.dll under Wine against cardsim on Linux. Started by
// cardsim-e2e-win.sh, which runs cardsim with a card on a pseudo-terminal,
// points the Wine prefix's dosdevices link comN at it, and passes:
//   KT_E2E_COM            the COM port number (\\.\COMn reaches the card)
//   KT_E2E_FAULTS         lines with a faulty card: "COM:fault:answers|fails", comma separated
//   KT_E2E_CLOCK_PORT     cardsim's UDP card clock on 127.0.0.1
//   KT_E2E_ANNOUNCE_PORT  where cardsim's three controllers announce themselves
//   KT_E2E_CARDSIM_LOG    cardsim's output (a Z:\ path)
//   KT_E2E_PICTURES       the folder cardsim dumps received pictures into (Z:\)
// The serial steps run in the order of Setcard's settings workflow.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "libaccess/Binder.h"
#include "panelcore/wire/Wire.h"
#include "setcard/core/ControllerNames.h"
#include "testsupport/Wait.h"

namespace {

using namespace std::chrono_literals;

// Wine and cardsim beside it start slowly on a busy machine.
constexpr auto kWineWait = 15s;
namespace wire = panelcore::wire;

constexpr int32_t kOpened = 0;
constexpr int32_t kSetcardSlot = 8;
constexpr int32_t kTimecastSlot = 11;

int envNumber(const char* name) {
  const char* text = std::getenv(name);
  return text ? std::atoi(text) : 0;
}
std::string envText(const char* name) {
  const char* text = std::getenv(name);
  return text ? text : "";
}

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The library as Setcard binds it: by bare name, from this program's folder.
class AgainstCardsim : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    binder_ = new libaccess::LibraryBinder(setcard::controllerNames());
    bound_ = binder_->BindControllerLibrary();
  }
  void SetUp() override {
    ASSERT_NE(envNumber("KT_E2E_COM"), 0) << "start this through cardsim-e2e-win.sh";
    ASSERT_TRUE(bound_);
    // The server-table operations are not in Setcard's tables.
    lib_ = static_cast<HMODULE>(binder_->handle());
  }
  const libaccess::EntryTable& px() const { return binder_->entries(); }
  template <typename F>
  F entry(const char* name) const {
    return reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(lib_, name)));
  }

  static libaccess::LibraryBinder* binder_;
  static bool bound_;
  HMODULE lib_ = nullptr;
};

libaccess::LibraryBinder* AgainstCardsim::binder_ = nullptr;
bool AgainstCardsim::bound_ = false;

int32_t le32(const uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (p[3] << 24); }
void putLe32(uint8_t* p, int32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

TEST_F(AgainstCardsim, SettingsWorkflowMovesTheCardToANewAddressAndRate) {
  const int com = envNumber("KT_E2E_COM");
  ASSERT_EQ(px().PX_ComInitial(kSetcardSlot, com, 38400, 1, 1, 0), kOpened);
  uint8_t clock[8] = {};
  ASSERT_NE(px().PX_GetClock(kSetcardSlot, clock), 0) << "the card answers a clock read";
  EXPECT_TRUE(wire::decodeClock(clock, sizeof clock).has_value());

  uint8_t block[80] = {};
  ASSERT_NE(px().PX_GetSysConfig(kSetcardSlot, block, 80), 0);
  EXPECT_EQ(block[21], 0) << "the card's address";
  EXPECT_EQ(le32(block + 28), 38400) << "the card's rate";

  block[21] = 5;
  putLe32(block + 28, 19200);
  ASSERT_NE(px().PX_SendSysConfig(kSetcardSlot, block, 80), 0) << "written and confirmed";
  EXPECT_EQ(px().PX_GetClock(kSetcardSlot, clock), 0) << "the card no longer answers at address 0, 38400";

  ASSERT_EQ(px().PX_ComInitial(kSetcardSlot, com, 19200, 1, 1, 5), kOpened);
  ASSERT_NE(px().PX_GetClock(kSetcardSlot, clock), 0) << "the card answers at address 5, 19200";
  uint8_t again[80] = {};
  ASSERT_NE(px().PX_GetSysConfig(kSetcardSlot, again, 80), 0);
  EXPECT_EQ(again[21], 5);
  EXPECT_EQ(le32(again + 28), 19200);
  px().PX_Close(kSetcardSlot);
}

TEST_F(AgainstCardsim, PictureDownloadArrivesWhole) {
  const int com = envNumber("KT_E2E_COM");
  // The card is at address 5, 19200 after the workflow above; it is found
  // at either setting so the test also stands alone.
  int address = 5, rate = 19200;
  uint8_t clock[8];
  ASSERT_EQ(px().PX_ComInitial(kSetcardSlot, com, rate, 1, 1, address), kOpened);
  if (px().PX_GetClock(kSetcardSlot, clock) == 0) {
    address = 0;
    rate = 38400;
    ASSERT_EQ(px().PX_ComInitial(kSetcardSlot, com, rate, 1, 1, address), kOpened);
    ASSERT_NE(px().PX_GetClock(kSetcardSlot, clock), 0);
  }
  std::vector<uint8_t> picture(1164);
  for (std::size_t i = 0; i < picture.size(); ++i) picture[i] = static_cast<uint8_t>(i * 7 + 3);
  ASSERT_NE(px().PX_SendPicture(kSetcardSlot, 3, picture.data(), static_cast<int32_t>(picture.size())), 0);
  px().PX_Close(kSetcardSlot);
  const std::string dumped = envText("KT_E2E_PICTURES") + "\\COM" + std::to_string(com) + "-3.bin";
  ASSERT_TRUE(testsupport::waitUntil([&] { return readFile(dumped).size() == picture.size(); }, kWineWait)) << dumped;
  EXPECT_EQ(readFile(dumped), std::string(picture.begin(), picture.end()));
}

TEST_F(AgainstCardsim, NoCardAtAnAddressGivesTheFailureResult) {
  const int com = envNumber("KT_E2E_COM");
  ASSERT_EQ(px().PX_ComInitial(kSetcardSlot, com, 38400, 1, 1, 77), kOpened) << "no card needs to be there";
  uint8_t clock[8];
  EXPECT_EQ(px().PX_GetClock(kSetcardSlot, clock), 0);
  px().PX_Close(kSetcardSlot);
}

TEST_F(AgainstCardsim, EachFaultyCardGivesTheResultItsFaultAllows) {
  // Rows from the script: a dead card, a damaged checksum, half an answer and
  // the wrong address fail; answer bytes 5 ms apart and an answer 300 ms late
  // still come within the one-second timeout.
  std::vector<std::string> rows;
  const std::string text = envText("KT_E2E_FAULTS");
  for (std::size_t start = 0; start < text.size();) {
    const std::size_t end = std::min(text.find(',', start), text.size());
    rows.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  ASSERT_GE(rows.size(), 2u) << text;
  for (const std::string& row : rows) {
    SCOPED_TRACE(row);
    const int com = std::atoi(row.c_str());
    const bool answers = row.substr(row.rfind(':') + 1) == "answers";
    ASSERT_EQ(px().PX_ComInitial(kSetcardSlot, com, 38400, 1, 0, 0), kOpened);
    uint8_t clock[8] = {};
    uint8_t block[80] = {};
    EXPECT_EQ(px().PX_GetClock(kSetcardSlot, clock) != 0, answers);
    EXPECT_EQ(px().PX_GetSysConfig(kSetcardSlot, block, 80) != 0, answers);
    if (answers) {
      EXPECT_TRUE(wire::decodeClock(clock, sizeof clock).has_value());
      EXPECT_EQ(le32(block + 28), 38400);
    }
    px().PX_Close(kSetcardSlot);
  }
}

TEST_F(AgainstCardsim, NetworkClockSetReachesTheCardClock) {
  const int port = envNumber("KT_E2E_CLOCK_PORT");
  ASSERT_NE(port, 0);
  ASSERT_EQ(px().PX_NetInitial(kTimecastSlot, "", "127.0.0.1", 0, 1, port), kOpened);
  px().PX_SetClock(kTimecastSlot);
  px().PX_Close(kTimecastSlot);
  // cardsim reports each clock datagram with the card's offset from the host.
  const std::regex line("udpclock 127\\.0\\.0\\.1:" + std::to_string(port) + " offset_ms=(-?[0-9.]+)");
  std::smatch m;
  std::string log;
  ASSERT_TRUE(testsupport::waitUntil(
      [&] {
        log = readFile(envText("KT_E2E_CARDSIM_LOG"));
        return std::regex_search(log, m, line);
      },
      kWineWait))
      << log;
  // Both clocks are this machine's: the card is set to within a second of it.
  EXPECT_LT(std::abs(std::stod(m[1].str())), 1000.0) << m[0].str();
}

TEST_F(AgainstCardsim, ServerTableHearsTheAnnouncingControllers) {
  const int port = envNumber("KT_E2E_ANNOUNCE_PORT");
  ASSERT_NE(port, 0);
  using Initial = int32_t(PXAPI*)(int32_t, int32_t);
  using Find = int32_t(PXAPI*)(uint8_t*, int32_t);
  using Close = int32_t(PXAPI*)();
  const auto initial = entry<Initial>("PX_ServerTableInitial");
  const auto first = entry<Find>("PX_ServerTableFindFirst");
  const auto next = entry<Find>("PX_ServerTableFindNext");
  const auto close = entry<Close>("PX_ServerTableClose");
  ASSERT_TRUE(initial && first && next && close);
  ASSERT_NE(initial(port, 5), 0);
  std::set<std::string> names;
  EXPECT_TRUE(testsupport::waitUntil(
      [&] {
        names.clear();
        uint8_t record[35];
        for (int32_t more = first(record, 0); more; more = next(record, 0))
          names.insert(std::string(reinterpret_cast<const char*>(record + 10),
                                   strnlen(reinterpret_cast<const char*>(record + 10), 16)));
        return names.size() == 3;
      },
      kWineWait));
  EXPECT_EQ(names, (std::set<std::string>{"Sign-0001", "Sign-0002", "Sign-0003"}));
  close();
}

}  // namespace
