// SPDX-FileCopyrightText: 2026 KT5200 tool suite authors
// SPDX-License-Identifier: GPL-3.0-or-later
//
// What leaves libPanelcore.so: exactly the 42 names (and our own extras), bindable by both programs'
// binders, and every operation the library does not support says so.
#include <elf.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "libaccess/Binder.h"
#include "libaccess/ControllerApi.h"
#include "panelcore/Panelcore.h"
#include "setcard/core/ControllerNames.h"
#include "testsupport/Environment.h"
#include "timecast/core/ControllerNames.h"

namespace {

// Names of the defined global or weak symbols of default visibility in an ELF
// file's dynamic symbol table: what a loader can resolve in it.
std::set<std::string> definedDynamicSymbols(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  const std::vector<char> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::set<std::string> names;
  if (data.size() < sizeof(Elf64_Ehdr) || std::memcmp(data.data(), ELFMAG, SELFMAG) != 0 ||
      data[EI_CLASS] != ELFCLASS64)
    return names;
  Elf64_Ehdr eh;
  std::memcpy(&eh, data.data(), sizeof eh);
  auto section = [&](std::size_t i) {
    Elf64_Shdr sh;
    std::memcpy(&sh, data.data() + eh.e_shoff + i * eh.e_shentsize, sizeof sh);
    return sh;
  };
  for (std::size_t i = 0; i < eh.e_shnum; ++i) {
    const Elf64_Shdr sh = section(i);
    if (sh.sh_type != SHT_DYNSYM) continue;
    const Elf64_Shdr strtab = section(sh.sh_link);
    for (std::size_t off = 0; off + sizeof(Elf64_Sym) <= sh.sh_size; off += sizeof(Elf64_Sym)) {
      Elf64_Sym sym;
      std::memcpy(&sym, data.data() + sh.sh_offset + off, sizeof sym);
      const int bind = ELF64_ST_BIND(sym.st_info);
      if (sym.st_shndx == SHN_UNDEF || (bind != STB_GLOBAL && bind != STB_WEAK)) continue;
      if (ELF64_ST_VISIBILITY(sym.st_other) != STV_DEFAULT) continue;
      names.insert(std::string(data.data() + strtab.sh_offset + sym.st_name));
    }
  }
  return names;
}

}  // namespace

TEST(LibraryExports, AreExactlyTheFortyTwoControllerNamesAndOurOwnExtras) {
  std::set<std::string> expected;
#define KT_NAME(name, parameters) expected.insert(#name);
  PX_ALL_ENTRIES(KT_NAME)
  ASSERT_EQ(expected.size(), 42u);
  PX_EXTRA_ENTRIES(KT_NAME)
#undef KT_NAME
  const std::set<std::string> exported = definedDynamicSymbols(testsupport::executableFolder() + "/libPanelcore.so");
  EXPECT_EQ(exported, expected);
}

TEST(LibraryExports, BindForSetcardAndForTimecast) {
  for (const libaccess::NameTables& names : {setcard::controllerNames(), timecast::controllerNames()}) {
    libaccess::LibraryBinder binder(names, testsupport::executableFolder());
    ASSERT_TRUE(binder.BindControllerLibrary());
    // The binder resolved our own functions, not some other copy.
    EXPECT_EQ(reinterpret_cast<void*>(binder.entries().PX_ComInitial), reinterpret_cast<void*>(&PX_ComInitial));
    EXPECT_EQ(reinterpret_cast<void*>(binder.entries().PX_SetClock), reinterpret_cast<void*>(&PX_SetClock));
  }
}

TEST(LibraryExports, BindForTheServerTableWithOurOwnExportsAsOptionalNames) {
  libaccess::LibraryBinder binder(libaccess::serverTableNames(), testsupport::executableFolder());
  ASSERT_TRUE(binder.BindControllerLibrary());
  const libaccess::EntryTable& px = binder.entries();
  EXPECT_EQ(reinterpret_cast<void*>(px.PX_ServerTableInitial), reinterpret_cast<void*>(&PX_ServerTableInitial));
  EXPECT_EQ(reinterpret_cast<void*>(px.PX_ServerTableClose), reinterpret_cast<void*>(&PX_ServerTableClose));
  // This library has both of its own exports, so both optional names are bound.
  EXPECT_EQ(reinterpret_cast<void*>(px.PX_ServerTableStats), reinterpret_cast<void*>(&PX_ServerTableStats));
  EXPECT_EQ(reinterpret_cast<void*>(px.PX_ComInitialError), reinterpret_cast<void*>(&PX_ComInitialError));
  // Nothing of the window programs' tables was asked for.
  EXPECT_EQ(px.PX_ComInitial, nullptr);
}

struct UnsupportedCase {
  const char* name;
  std::function<int32_t(uint8_t* buffer, int32_t length)> call;
};

TEST(LibraryExports, UnsupportedOperationsFailAndTouchNothing) {
  const UnsupportedCase cases[] = {
      {"PX_Reset", [](uint8_t*, int32_t) { return PX_Reset(0); }},
      {"PX_SetRemoteIP", [](uint8_t*, int32_t) { return PX_SetRemoteIP(0, "127.0.0.1", 5000); }},
      {"PX_ControlPlay", [](uint8_t*, int32_t) { return PX_ControlPlay(0, 1); }},
      {"PX_SetBright", [](uint8_t*, int32_t) { return PX_SetBright(0, 8); }},
      {"PX_SetPowerMode", [](uint8_t*, int32_t) { return PX_SetPowerMode(0, 1); }},
      {"PX_SetAutoPower", [](uint8_t* b, int32_t n) { return PX_SetAutoPower(0, 1, b, n); }},
      {"PX_SendBrightTable", [](uint8_t* b, int32_t n) { return PX_SendBrightTable(0, b, n); }},
      {"PX_SetDispParams", [](uint8_t* b, int32_t n) { return PX_SetDispParams(0, b, n); }},
      {"PX_GetRunTimeInfo", [](uint8_t* b, int32_t n) { return PX_GetRunTimeInfo(0, b, n); }},
      {"PX_ChangeGroup", [](uint8_t*, int32_t) { return PX_ChangeGroup(0, 2); }},
      {"PX_SendProgList", [](uint8_t* b, int32_t n) { return PX_SendProgList(0, b, n); }},
      {"PX_SendQRGFPic", [](uint8_t* b, int32_t n) { return PX_SendQRGFPic(0, 4, b, n); }},
      {"PX_GetQRGFPic", [](uint8_t* b, int32_t n) { return PX_GetQRGFPic(0, 4, b, n); }},
      {"PX_SendRTView", [](uint8_t* b, int32_t n) { return PX_SendRTView(0, b, n); }},
      {"PX_GetRTViewPkt", [](uint8_t* b, int32_t n) { return PX_GetRTViewPkt(0, b, n); }},
      {"PX_SendFontInfo", [](uint8_t* b, int32_t n) { return PX_SendFontInfo(0, b, n); }},
      {"PX_SendFontLibPkt", [](uint8_t* b, int32_t n) { return PX_SendFontLibPkt(0, 1, b, n); }},
      {"PX_ShowString", [](uint8_t*, int32_t) { return PX_ShowString(0, 0, 0, "text"); }},
      {"PX_TxtToQRGFFile", [](uint8_t*, int32_t) { return PX_TxtToQRGFFile(0, "text", "/nonexistent/out.bin"); }},
      {"PX_ShowQRGFPic", [](uint8_t*, int32_t) { return PX_ShowQRGFPic(0, 4); }},
      {"PX_InitForPackage", [](uint8_t* b, int32_t n) { return PX_InitForPackage(0, b, n); }},
      {"PX_GetPackage", [](uint8_t* b, int32_t n) { return PX_GetPackage(0, b, n); }},
      {"PX_CheckAnswer", [](uint8_t* b, int32_t n) { return PX_CheckAnswer(0, b, n); }},
      {"PX_Send2Buff", [](uint8_t* b, int32_t n) { return PX_Send2Buff(0, b, n); }},
      {"PX_UpdateProg", [](uint8_t* b, int32_t n) { return PX_UpdateProg(0, b, n); }},
      {"PX_SendLEDRoute", [](uint8_t* b, int32_t n) { return PX_SendLEDRoute(0, b, n); }},
      {"PX_GetLEDRoute", [](uint8_t* b, int32_t n) { return PX_GetLEDRoute(0, b, n); }},
      {"PX_SetNetConfig", [](uint8_t* b, int32_t n) { return PX_SetNetConfig(0, b, n); }},
      {"PX_GetData100", [](uint8_t* b, int32_t n) { return PX_GetData100(0, b, n); }},
  };
  // The table covers every name that is neither called by the programs nor one of the server-table four.
  std::set<std::string> uncalled;
#define KT_NAME(name, parameters) uncalled.insert(#name);
  PX_ALL_ENTRIES(KT_NAME)
#undef KT_NAME
  for (const char* called : {"PX_ComInitial", "PX_NetInitial", "PX_Close", "PX_SetLEDNum", "PX_SetClock", "PX_GetClock",
                             "PX_SendPicture", "PX_SendSysConfig", "PX_GetSysConfig", "PX_ServerTableInitial",
                             "PX_ServerTableFindFirst", "PX_ServerTableFindNext", "PX_ServerTableClose"})
    uncalled.erase(called);
  std::set<std::string> covered;
  for (const auto& c : cases) covered.insert(c.name);
  EXPECT_EQ(covered, uncalled);
  for (const auto& c : cases) {
    std::vector<uint8_t> buffer(100, 0x5C);
    EXPECT_EQ(c.call(buffer.data(), static_cast<int32_t>(buffer.size())), 0) << c.name;
    EXPECT_EQ(buffer, std::vector<uint8_t>(100, 0x5C)) << c.name;
    EXPECT_EQ(c.call(nullptr, -1), 0) << c.name;
  }
}

TEST(LibraryExports, ComInitialErrorSaysWhyTheLastOpenOfTheSlotFailedInWholeCharacters) {
  const testsupport::TempFolder ports("kt-ports");
  const std::string folder = ports.path();
  const testsupport::ScopedEnv portsVariable("PANELCORE_PORTS", folder.c_str());
  // A link whose target holds a two-byte character, leading nowhere.
  const std::string link = folder + "/COM7";
  ASSERT_EQ(symlink("/nonexistent/caf\xC3\xA9", link.c_str()), 0);
  char text[256];
  ASSERT_NE(PX_ComInitial(5, 7, 38400, 1, 1, 0), 0);
  const std::string whole = "COM7 -> /nonexistent/caf\xC3\xA9: the link leads to nothing that exists";
  EXPECT_EQ(PX_ComInitialError(5, text, sizeof text), static_cast<int32_t>(whole.size()));
  EXPECT_EQ(std::string(text), whole);
  // Room for "COM7 -> /nonexistent/caf" and one byte of the é: the é is left out, not cut.
  EXPECT_EQ(PX_ComInitialError(5, text, 26), 24);
  EXPECT_EQ(std::string(text), "COM7 -> /nonexistent/caf");

  ASSERT_NE(PX_ComInitial(5, 8, 38400, 1, 1, 0), 0);
  EXPECT_GT(PX_ComInitialError(5, text, sizeof text), 0);
  EXPECT_EQ(std::string(text), "COM8: no link COM8 in " + folder);
  ASSERT_NE(PX_ComInitial(5, 7, 12345, 1, 1, 0), 0);
  EXPECT_GT(PX_ComInitialError(5, text, sizeof text), 0);
  EXPECT_TRUE(std::string(text).find("settings the library does not take") == 0) << text;

  // Other slots, a slot out of range and a missing buffer say nothing.
  EXPECT_EQ(PX_ComInitialError(6, text, sizeof text), 0);
  EXPECT_STREQ(text, "");
  EXPECT_EQ(PX_ComInitialError(32, text, sizeof text), 0);
  EXPECT_EQ(PX_ComInitialError(5, nullptr, 10), 0);
  EXPECT_EQ(PX_ComInitialError(5, text, 0), 0);
}
