// SPDX-FileCopyrightText: 2026 KT5200 tool suite authors
// SPDX-License-Identifier: GPL-3.0-or-later
//
// Panelcore.dll as a Windows program uses it (run under Wine here): linked at
// load time through its import library, as SignBeacon links it, and bound at
// run time by the binder, as Setcard and Timecast bind it. UDP goes over
// Winsock to 127.0.0.1 only.
// clang-format off
#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>
// clang-format on

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "libaccess/Binder.h"
#include "panelcore/Panelcore.h"
#include "panelcore/wire/Wire.h"
#include "setcard/core/ControllerNames.h"
#include "testsupport/UdpPort.h"
#include "testsupport/Wait.h"
#include "timecast/core/ControllerNames.h"

namespace {

using namespace std::chrono_literals;
namespace wire = panelcore::wire;

// PX_ComInitial and PX_NetInitial report success as 0 and failure as 1. The other PX_ calls tested
// here use 0 for failure, so their results must not be compared with this constant.
constexpr int32_t kOpened = 0;

// A UDP socket on 127.0.0.1 (port 0: any free one).
class LoopbackSocket {
 public:
  // Any failure leaves socket_ at INVALID_SOCKET instead of throwing, so a test has to assert ok()
  // before it sends, receives or uses port().
  explicit LoopbackSocket(uint16_t port = 0) {
    // A function-local static runs WSAStartup once, when the first socket is made, and every later
    // socket reuses the result. Without it ::socket would fail.
    static const bool started = [] {
      WSADATA data;
      return WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }();
    if (!started) return;
    socket_ = ::socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    if (socket_ == INVALID_SOCKET) return;
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(port);
    // After a failed bind the handle is closed and reset here, so that ok() turns false and the
    // destructor does not close it a second time.
    if (::bind(socket_, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0) {
      closesocket(socket_);
      socket_ = INVALID_SOCKET;
      return;
    }
    // With port 0 the system picks the number during bind, so it has to be read back from the
    // socket; addr still holds 0 until then.
    int len = sizeof addr;
    ::getsockname(socket_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
  }
  ~LoopbackSocket() {
    if (socket_ != INVALID_SOCKET) closesocket(socket_);
  }
  // The object owns its handle. A copy would close the same socket twice.
  LoopbackSocket(const LoopbackSocket&) = delete;
  LoopbackSocket& operator=(const LoopbackSocket&) = delete;

  bool ok() const { return socket_ != INVALID_SOCKET; }
  uint16_t port() const { return port_; }

  // True means that Winsock took the whole datagram, not that anyone received it. Tests therefore
  // wait for the effect on the other side.
  bool sendTo(uint16_t port, const std::vector<uint8_t>& data) const {
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    to.sin_port = htons(port);
    return ::sendto(socket_, reinterpret_cast<const char*>(data.data()), static_cast<int>(data.size()), 0,
                    reinterpret_cast<const sockaddr*>(&to), sizeof to) == static_cast<int>(data.size());
  }

  // One datagram, or empty after the wait.
  std::vector<uint8_t> receive(std::chrono::milliseconds wait = 10s) const {
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(socket_, &readable);
    // select takes seconds and microseconds apart: a wait of 1500 ms becomes 1 s and 500 * 1000 =
    // 500000 us.
    timeval tv{static_cast<long>(wait.count() / 1000), static_cast<long>((wait.count() % 1000) * 1000)};
    // Winsock ignores the first argument of select. A timeout gives 0 and an error gives
    // SOCKET_ERROR, so any result but 1 means there is nothing to read.
    if (::select(0, &readable, nullptr, nullptr, &tv) != 1) return {};
    char buffer[2048];
    const int n = ::recv(socket_, buffer, sizeof buffer, 0);
    // A datagram longer than the buffer makes recv fail under Winsock, so it comes back empty,
    // just as a zero-length one or a timeout does.
    return n > 0 ? std::vector<uint8_t>(buffer, buffer + n) : std::vector<uint8_t>{};
  }

 private:
  SOCKET socket_ = INVALID_SOCKET;
  uint16_t port_ = 0;
};

wire::Presence presence(uint8_t lastMacByte, const char* name) {
  wire::Presence p;
  const uint8_t mac[6] = {0x02, 0x4B, 0x54, 0x00, 0x00, lastMacByte};
  std::memcpy(p.mac, mac, 6);
  const uint8_t lan[4] = {198, 18, 0, lastMacByte};
  std::memcpy(p.lanIp, lan, 4);
  // Up to 16 bytes, the rest zero, no terminator needed (as strncpy does).
  std::memset(p.name, 0, sizeof p.name);
  std::memcpy(p.name, name, std::min(std::strlen(name), sizeof p.name));
  p.typeCode = 3;
  p.hour = 12;
  p.minute = 34;
  return p;
}

// The records of one walk of the server table.
std::vector<std::array<uint8_t, libaccess::kServerTableRecordSize>> walk() {
  std::vector<std::array<uint8_t, libaccess::kServerTableRecordSize>> out;
  std::array<uint8_t, libaccess::kServerTableRecordSize> record{};
  // Both calls write into the same record, so each result is copied out before the next call
  // overwrites it. A result of 0 ends the walk; an empty or closed table gives 0 at once and so an
  // empty list.
  for (int32_t more = PX_ServerTableFindFirst(record.data(), 0); more; more = PX_ServerTableFindNext(record.data(), 0))
    out.push_back(record);
  return out;
}

// The folder comes without a closing backslash; the caller adds one before the file name.
std::string folderOfThisProgram() { return libaccess::DynamicLibrary::executableFolder(); }

// ---- Bound at run time -----------------------------------------------------------

TEST(PanelcoreDll, BothProgramsBindItAndEverySlotIsItsExport) {
  for (const libaccess::NameTables& names : {setcard::controllerNames(), timecast::controllerNames()}) {
    libaccess::LibraryBinder binder(names);
    ASSERT_TRUE(binder.BindControllerLibrary());
    // Beside this program, and the very module this program imports.
    char path[MAX_PATH];
    // The returned length leaves out the terminator, so it bounds the string directly. The
    // comparison ignores case because Windows paths do.
    const DWORD n = GetModuleFileNameA(static_cast<HMODULE>(binder.handle()), path, MAX_PATH);
    EXPECT_EQ(lstrcmpiA(std::string(path, n).c_str(), (folderOfThisProgram() + "\\Panelcore.dll").c_str()), 0) << path;
    // Equal handles mean that the binder got the module already loaded for this program's imports,
    // not a second copy with its own global state. GetModuleHandleA adds no reference, so nothing
    // has to be released.
    EXPECT_EQ(static_cast<HMODULE>(binder.handle()), GetModuleHandleA("Panelcore.dll"));
    // Each slot is checked against a fresh lookup of its own name, so a table entry that pairs a
    // name with the wrong slot shows up under that name.
    for (const libaccess::NameTable& table : {names.base, names.extension})
      for (std::size_t i = 0; i < table.count; ++i)
        EXPECT_EQ(libaccess::slotAddress(binder.entries(), table.entries[i]),
                  reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(binder.handle()), table.entries[i].name)))
            << table.entries[i].name;
  }
}

// What Explorer shows of the loaded DLL (Properties, Details), read through
// the version API: it names itself the stand-in, not the card maker's library.
TEST(PanelcoreDll, VersionResourceNamesItTheStandIn) {
  const HMODULE module = GetModuleHandleW(L"Panelcore.dll");
  ASSERT_NE(module, nullptr);
  wchar_t path[MAX_PATH];
  ASSERT_GT(GetModuleFileNameW(module, path, MAX_PATH), 0u);
  DWORD ignored = 0;
  const DWORD size = GetFileVersionInfoSizeW(path, &ignored);
  ASSERT_GT(size, 0u) << "Panelcore.dll has no version resource";
  // VerQueryValueW returns pointers into this block, so it has to outlive the lookups. The lambda
  // copies each text out.
  std::vector<char> info(size);
  ASSERT_TRUE(GetFileVersionInfoW(path, 0, size, info.data()));
  const auto value = [&](const wchar_t* name) {
    // String values are filed under language and code page in hex: 0409 is US English and 04B0 is
    // 1200, Unicode. A resource built for another pair would not be found under this key.
    std::wstring key = std::wstring(L"\\StringFileInfo\\040904B0\\") + name;
    void* text = nullptr;
    UINT length = 0;
    // A missing value becomes an empty string, so the expectations below fail with a readable
    // message instead of reading through a null pointer.
    if (!VerQueryValueW(info.data(), key.c_str(), &text, &length) || !text) return std::wstring();
    return std::wstring(static_cast<const wchar_t*>(text));
  };
  EXPECT_NE(value(L"FileDescription").find(L"stand-in Panelcore.dll"), std::wstring::npos);
  EXPECT_NE(value(L"FileDescription").find(L"not the card maker's"), std::wstring::npos);
  EXPECT_EQ(value(L"OriginalFilename"), L"Panelcore.dll");
  EXPECT_EQ(value(L"CompanyName"), L"KT5200 tool suite");
}

TEST(PanelcoreDll, ImportedAndBoundEntriesAreTheSameFunctions) {
  libaccess::LibraryBinder binder(setcard::controllerNames());
  ASSERT_TRUE(binder.BindControllerLibrary());
  // The addresses match only if &PX_ComInitial yields the address from the import table. A local
  // jump stub for the import would have an address of its own.
  EXPECT_EQ(reinterpret_cast<void*>(binder.entries().PX_ComInitial), reinterpret_cast<void*>(&PX_ComInitial));
  EXPECT_EQ(reinterpret_cast<void*>(binder.entries().PX_SendPicture), reinterpret_cast<void*>(&PX_SendPicture));
  EXPECT_EQ(reinterpret_cast<void*>(binder.entries().PX_GetSysConfig), reinterpret_cast<void*>(&PX_GetSysConfig));
}

// ---- Arguments ---------------------------------------------------------------------

struct RefusedCall {
  // This becomes part of the test's name, so it has to be unique and made of letters and digits.
  const char* name;
  // The call is stored and not made here, so that it runs inside the test body and not while the
  // table is being initialised.
  std::function<int32_t()> call;
  int32_t failure;
};

class PanelcoreDllRefuses : public ::testing::TestWithParam<RefusedCall> {};

TEST_P(PanelcoreDllRefuses, WithItsFailureResult) { EXPECT_EQ(GetParam().call(), GetParam().failure); }

// Shared by the calls that need some memory to point at. Its 80 bytes match the full block length
// passed to PX_GetSysConfig; no test relies on its contents.
uint8_t g_buffer[80];

// Several rows sit right at a limit: 79 is one short of the 80-byte block, and 65536 is the first
// value that no longer fits 16 bits (cut down, it would become 0). The picture row names far more
// bytes than g_buffer has, so the refusal must come from the length, before any data is read.
const RefusedCall kRefusedCalls[] = {
    // A port with no device behind it: Wine maps COM200 to nothing.
    {"SerialOpenOfAPortWithoutDevice", [] { return PX_ComInitial(8, 200, 38400, 1, 1, 0); }, 1},
    {"SerialOpenOfPortZero", [] { return PX_ComInitial(8, 0, 38400, 1, 1, 0); }, 1},
    {"SerialOpenOfAnUnsupportedRate", [] { return PX_ComInitial(8, 200, 1234, 1, 1, 0); }, 1},
    {"SerialOpenOnASlotOutOfRange", [] { return PX_ComInitial(99, 200, 38400, 1, 1, 0); }, 1},
    {"NetOpenOfNonAddressText", [] { return PX_NetInitial(11, "", "192.168.1", 0, 1, 9000); }, 1},
    {"NetOpenOfANullAddress", [] { return PX_NetInitial(11, "", nullptr, 0, 1, 9000); }, 1},
    {"NetOpenOfPortZero", [] { return PX_NetInitial(11, "", "127.0.0.1", 0, 1, 0); }, 1},
    {"NetOpenOfPort65536", [] { return PX_NetInitial(11, "", "127.0.0.1", 0, 1, 65536); }, 1},
    {"ClockReadOnAnUnopenedSlot", [] { return PX_GetClock(20, g_buffer); }, 0},
    {"ConfigReadOfAShortBlock", [] { return PX_GetSysConfig(20, g_buffer, 79); }, 0},
    {"PictureOf65536Bytes", [] { return PX_SendPicture(20, 1, g_buffer, 65536); }, 0},
    {"ServerTableOnPortZero", [] { return PX_ServerTableInitial(0, 1); }, 0},
    {"UnsupportedReset", [] { return PX_Reset(8); }, 0},
    {"UnsupportedShowString", [] { return PX_ShowString(8, 0, 0, "text"); }, 0},
    {"UnsupportedGetData100", [] { return PX_GetData100(8, g_buffer, 80); }, 0},
};

// The generator replaces the default numeric suffix, so a failing row is reported by its name.
INSTANTIATE_TEST_SUITE_P(Calls, PanelcoreDllRefuses, ::testing::ValuesIn(kRefusedCalls),
                         [](const auto& info) { return std::string(info.param.name); });

// PX_Close answers 1 even when there was nothing to close, the opposite sense to the open calls.
// The clock call then shows that closing did not leave the slot usable.
TEST(PanelcoreDll, CloseOfASlotThatIsNotOpenIsHarmless) {
  EXPECT_EQ(PX_Close(8), 1);
  EXPECT_EQ(PX_Close(8), 1);
  EXPECT_EQ(PX_SetClock(8), 0);
}

// ---- UDP clock --------------------------------------------------------------------

TEST(PanelcoreDll, NetworkClockSetSendsOneClockDatagramWithTheLocalTime) {
  LoopbackSocket card;
  ASSERT_TRUE(card.ok());
  ASSERT_EQ(PX_NetInitial(11, "", "127.0.0.1", 0, 1, card.port()), kOpened);
  SYSTEMTIME before;
  // Taken before the call, so the time sent can only be equal or later, apart from the wrap at
  // midnight.
  GetLocalTime(&before);
  PX_SetClock(11);
  const std::vector<uint8_t> datagram = card.receive();
  // Closed before the assertions, because a failing ASSERT leaves the test at once and would keep
  // slot 11 open for the tests that follow.
  PX_Close(11);
  ASSERT_EQ(datagram.size(), wire::kClockDatagramSize);
  const auto clock = wire::decodeClockDatagram(datagram.data(), datagram.size());
  ASSERT_TRUE(clock.has_value());
  // The time of day the datagram carries is the local one (a few seconds of
  // leeway for a slow machine, and a wrap at midnight).
  const int sent = clock->hour * 3600 + clock->minute * 60 + clock->second;
  const int local = before.wHour * 3600 + before.wMinute * 60 + before.wSecond;
  int apart = std::abs(sent - local);
  // Across midnight the plain difference is nearly a whole day: 23:59:58 is 86398 and 00:00:01 is
  // 1, so apart is 86397, and 86400 - 86397 gives the true 3 seconds.
  if (apart > 12 * 3600) apart = 24 * 3600 - apart;
  EXPECT_LE(apart, 5) << "sent " << clock->hour << ":" << clock->minute << ":" << clock->second;
  // One year of leeway covers a run across New Year.
  EXPECT_LE(std::abs(clock->year - before.wYear), 1);
}

TEST(PanelcoreDll, NetworkSlotRefusesSerialOnlyOperations) {
  LoopbackSocket card;
  ASSERT_TRUE(card.ok());
  ASSERT_EQ(PX_NetInitial(11, "", "127.0.0.1", 0, 1, card.port()), kOpened);
  uint8_t record[8] = {};
  EXPECT_EQ(PX_GetClock(11, record), 0);
  // The full 80 bytes are passed, so the refusal cannot be put down to a short block as in the
  // refused calls above.
  EXPECT_EQ(PX_GetSysConfig(11, g_buffer, 80), 0);
  PX_Close(11);
}

// ---- Server table (its receive thread is a std::thread over Winsock) ------------------

class ServerTableOverWinsock : public ::testing::Test {
 protected:
  // Runs even after a failed ASSERT, so the receive thread and its port do not carry over into the
  // next test. Closing a table that a test has already closed is allowed.
  void TearDown() override { PX_ServerTableClose(); }
};

TEST_F(ServerTableOverWinsock, AnnouncedControllersAppearUpdateAndCarryTheirSender) {
  const uint16_t port = testsupport::freeUdpPort();
  // Here nonzero means started. The second argument is the life of an entry in minutes; 5 is long
  // enough that nothing ages out during the test.
  ASSERT_NE(PX_ServerTableInitial(port, 5), 0);
  LoopbackSocket controller;
  ASSERT_TRUE(controller.ok());
  ASSERT_TRUE(controller.sendTo(port, wire::encodePresence(presence(1, "first"))));
  ASSERT_TRUE(controller.sendTo(port, wire::encodePresence(presence(2, "second"))));
  // A receive thread fills the table, so a sent datagram shows up only some time later and the
  // walk has to be repeated.
  ASSERT_TRUE(testsupport::waitUntil([] { return walk().size() == 2; }));

  ASSERT_TRUE(controller.sendTo(port, wire::encodePresence(presence(1, "renamed"))));
  // The count must still be 2: the same MAC with a new name updates its entry and does not add a
  // third. The name starts at byte 10 of a record.
  ASSERT_TRUE(testsupport::waitUntil([] {
    const auto records = walk();
    return records.size() == 2 && std::memcmp(records[0].data() + 10, "renamed", 7) == 0;
  }));
  const auto records = walk();
  const uint8_t loopback[4] = {127, 0, 0, 1};
  for (const auto& r : records) {
    EXPECT_EQ(std::memcmp(r.data() + 27, loopback, 4), 0) << "WAN IP is the sender's";
    // For example, port 50000 is 0xC350, so byte 31 holds 0xC3 and byte 32 holds 0x50: 195 * 256 +
    // 80 = 50000.
    EXPECT_EQ((r[31] << 8) | r[32], controller.port()) << "WAN port is the sender's, high byte first";
  }
  // Walks go in ascending MAC order, so the controller ending in 2 comes second whichever was
  // heard last.
  EXPECT_EQ(records[1][5], 2);
}

TEST_F(ServerTableOverWinsock, MalformedDatagramsAreIgnored) {
  const uint16_t port = testsupport::freeUdpPort();
  ASSERT_NE(PX_ServerTableInitial(port, 5), 0);
  LoopbackSocket controller;
  ASSERT_TRUE(controller.ok());
  std::vector<uint8_t> shortOne = wire::encodePresence(presence(7, "short"));
  // One byte less than a presence datagram, with all other content valid, so only the length can
  // be the reason to ignore it.
  shortOne.pop_back();
  std::vector<uint8_t> longOne(600, 0x4B);
  ASSERT_TRUE(controller.sendTo(port, shortOne));
  ASSERT_TRUE(controller.sendTo(port, longOne));
  // Sent last as a marker: once it is listed, whatever was queued ahead of it has been dealt with,
  // and a wrongly accepted datagram would show in the count.
  ASSERT_TRUE(controller.sendTo(port, wire::encodePresence(presence(8, "good"))));
  ASSERT_TRUE(testsupport::waitUntil([] { return !walk().empty(); }));
  const auto records = walk();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0][5], 8);
}

TEST_F(ServerTableOverWinsock, EntriesAgeOutAfterTheLifeCycle) {
  // A "minute" of 300 ms for this process.
  ASSERT_EQ(_putenv("PANELCORE_MINUTE_MS=300"), 0);
  const uint16_t port = testsupport::freeUdpPort();
  // A life of 1 minute is 300 ms here, so the entry has to be seen soon after it is sent and then
  // disappear without any further call to remove it.
  ASSERT_NE(PX_ServerTableInitial(port, 1), 0);
  LoopbackSocket controller;
  ASSERT_TRUE(controller.ok());
  ASSERT_TRUE(controller.sendTo(port, wire::encodePresence(presence(3, "brief"))));
  ASSERT_TRUE(testsupport::waitUntil([] { return walk().size() == 1; }));
  EXPECT_TRUE(testsupport::waitUntil([] { return walk().empty(); }));
  // An empty value removes the variable in the Windows C runtime, so later tests in this process
  // do not inherit the short minute.
  _putenv("PANELCORE_MINUTE_MS=");
}

TEST_F(ServerTableOverWinsock, PortInUseFailsAndARestartTakesAFreshPort) {
  LoopbackSocket holder;
  ASSERT_TRUE(holder.ok());
  // Bound to 127.0.0.1 only: Winsock lets another socket take the wildcard
  // address of the same port unless it is held exclusively, so hold it that way.
  SOCKET exclusive = ::socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
  ASSERT_NE(exclusive, INVALID_SOCKET);
  const BOOL on = TRUE;
  // The option takes effect only if it is set before bind.
  setsockopt(exclusive, SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<const char*>(&on), sizeof on);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_ANY);
  addr.sin_port = 0;
  ASSERT_EQ(::bind(exclusive, reinterpret_cast<const sockaddr*>(&addr), sizeof addr), 0);
  int len = sizeof addr;
  ::getsockname(exclusive, reinterpret_cast<sockaddr*>(&addr), &len);
  const uint16_t taken = ntohs(addr.sin_port);
  // The wildcard address is held exclusively, so the table cannot bind the port and its start must
  // report 0.
  EXPECT_EQ(PX_ServerTableInitial(taken, 1), 0);
  EXPECT_EQ(PX_ServerTableFindFirst(g_buffer, 0), 0) << "a table that did not start holds nothing";
  closesocket(exclusive);

  // The failed start must not block a later one: a new port is taken and entries arrive as usual.
  const uint16_t port = testsupport::freeUdpPort();
  ASSERT_NE(PX_ServerTableInitial(port, 5), 0);
  ASSERT_TRUE(holder.sendTo(port, wire::encodePresence(presence(4, "after"))));
  EXPECT_TRUE(testsupport::waitUntil([] { return walk().size() == 1; }));
  EXPECT_NE(PX_ServerTableClose(), 0);
  EXPECT_NE(PX_ServerTableClose(), 0) << "a second close is harmless";
  EXPECT_TRUE(walk().empty());
}

}  // namespace
