// SPDX-FileCopyrightText: 2026 KT5200 tool suite authors
// SPDX-License-Identifier: GPL-3.0-or-later
//
// The broadcast address walk, the adapter query's buffer protocol and the Linux
// adapter source (in namespaces the tests make).
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <map>
#include <ostream>
#include <sstream>

#include "platform/core/AdapterList.h"
#include "testsupport/Folders.h"
#include "testsupport/NetNamespace.h"
#include "timecast/core/BroadcastAddress.h"
#include "timecast/core/Schedule.h"

namespace {

using platform::Adapter;
using platform::AdapterListResult;
namespace fs = std::filesystem;

constexpr int kEth = platform::kAdapterTypeEthernet;
constexpr int kWifi = platform::kAdapterTypeWireless;
constexpr int kLoop = platform::kAdapterTypeLoopback;
constexpr int kOther = platform::kAdapterTypeOther;

Adapter adapter(int type, std::vector<std::pair<std::string, std::string>> addresses) {
  Adapter a;
  a.name = "if" + std::to_string(type);
  a.type = type;
  for (auto& [address, mask] : addresses) a.addresses.push_back({address, mask});
  return a;
}

AdapterListResult readable(std::vector<Adapter> adapters) { return {true, std::move(adapters)}; }

std::string broadcastText(const AdapterListResult& list) {
  const uint32_t b = timecast::FindBroadcastAddress(list);
  return b == timecast::kNoBroadcast ? "none" : timecast::ipv4Text(b);
}

// --- the walk over an adapter list ---------------------------------------

struct WalkCase {
  const char* name;
  AdapterListResult list;
  const char* expected;  // dotted text or "none"
};

// Case names instead of byte dumps in test listings.
void PrintTo(const WalkCase& c, std::ostream* os) { *os << c.name; }

class BroadcastWalk : public ::testing::TestWithParam<WalkCase> {};

TEST_P(BroadcastWalk, GivesTheExpectedAddress) { EXPECT_EQ(broadcastText(GetParam().list), GetParam().expected); }

const WalkCase kWalkCases[] = {
    {"ClassCSubnet", readable({adapter(kEth, {{"192.168.1.20", "255.255.255.0"}})}), "192.168.1.255"},
    {"ClassBMaskOnTenNet", readable({adapter(kEth, {{"10.0.5.7", "255.255.0.0"}})}), "10.0.255.255"},
    {"LoopbackRangeGivenAsEthernet", readable({adapter(kEth, {{"127.0.0.1", "255.0.0.0"}})}), "127.255.255.255"},
    {"DisconnectedFirstAdapterIsSkipped",
     readable({adapter(kEth, {{"0.0.0.0", "0.0.0.0"}}), adapter(kEth, {{"10.0.5.7", "255.255.0.0"}})}), "10.0.255.255"},
    {"AllOnesMaskDoesNotQualify", readable({adapter(kEth, {{"192.168.1.20", "255.255.255.255"}})}), "none"},
    {"AllOnesMaskSkippedForLaterAdapter",
     readable({adapter(kEth, {{"192.168.1.20", "255.255.255.255"}}), adapter(kEth, {{"172.16.3.4", "255.240.0.0"}})}),
     "172.31.255.255"},
    {"ZeroMaskDoesNotQualify", readable({adapter(kEth, {{"10.0.0.1", "0.0.0.0"}})}), "none"},
    {"ZeroAddressWithMaskDoesNotQualify", readable({adapter(kEth, {{"0.0.0.0", "255.0.0.0"}})}), "none"},
    {"AllOnesAddressDoesNotQualify", readable({adapter(kEth, {{"255.255.255.255", "255.255.255.0"}})}), "none"},
    {"MalformedAddressTextDoesNotQualify", readable({adapter(kEth, {{"192.168.1", "x"}})}), "none"},
    {"OnlyWirelessGivesNone", readable({adapter(kWifi, {{"192.168.1.20", "255.255.255.0"}})}), "none"},
    {"WirelessAndLoopbackAndOtherAreNeverUsed",
     readable({adapter(kWifi, {{"192.168.1.20", "255.255.255.0"}}), adapter(kLoop, {{"127.0.0.1", "255.0.0.0"}}),
               adapter(kOther, {{"10.8.0.2", "255.255.255.0"}}), adapter(kEth, {{"10.0.5.7", "255.255.0.0"}})}),
     "10.0.255.255"},
    {"TwoAddressesJudgedByTheFirst",
     readable({adapter(kEth, {{"192.168.1.20", "255.255.255.0"}, {"10.0.5.7", "255.255.0.0"}})}), "192.168.1.255"},
    {"UnusableFirstAddressHidesUsableSecond",
     readable({adapter(kEth, {{"0.0.0.0", "0.0.0.0"}, {"10.0.5.7", "255.255.0.0"}})}), "none"},
    {"FirstQualifyingAdapterEndsTheWalk",
     readable({adapter(kEth, {{"192.168.1.20", "255.255.255.0"}}), adapter(kEth, {{"10.0.5.7", "255.255.0.0"}})}),
     "192.168.1.255"},
    {"AllOnesResultMeansNoneAndEndsTheWalk",
     readable({adapter(kEth, {{"255.255.255.1", "255.255.255.0"}}), adapter(kEth, {{"10.0.5.7", "255.255.0.0"}})}),
     "none"},
    {"EmptyListGivesNone", readable({}), "none"},
    {"UnreadableListGivesNone", AdapterListResult{false, {adapter(kEth, {{"10.0.5.7", "255.255.0.0"}})}}, "none"},
};

INSTANTIATE_TEST_SUITE_P(Timecast, BroadcastWalk, ::testing::ValuesIn(kWalkCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(TimecastIpv4Text, IsDottedDecimalOfNetworkOrder) {
  for (const char* text : {"0.0.0.0", "192.168.1.255", "10.0.255.255", "1.2.3.4", "255.255.255.254"})
    EXPECT_EQ(timecast::ipv4Text(timecast::ipv4FromText(text)), text);
}

// --- the buffer protocol of the Windows adapter query ---------------------

// A scripted system: holds adapters, needs 640 bytes per record, and answers
// from a script of results (0 meaning "fill if the buffer is large enough").
struct ScriptedSystem {
  std::vector<Adapter> adapters;
  std::vector<uint32_t> answers;  // consumed in order; past the end: the honest answer
  std::vector<uint32_t> sizesSeen;
  bool buffersZeroed = true;

  uint32_t needed() const { return static_cast<uint32_t>(std::max<size_t>(1, adapters.size()) * 640); }

  uint32_t query(uint8_t* buffer, uint32_t* size) {
    sizesSeen.push_back(*size);
    for (uint32_t i = 0; i < *size; ++i) buffersZeroed = buffersZeroed && buffer[i] == 0;
    const size_t call = sizesSeen.size() - 1;
    uint32_t answer = call < answers.size() ? answers[call] : (*size < needed() ? 111u : 0u);
    if (answer == 111) *size = needed();
    if (answer == 0) {
      if (*size < needed()) return 111;  // a script error would show here as a failed case
      const uint32_t count = static_cast<uint32_t>(adapters.size());
      std::memcpy(buffer, &count, sizeof count);
    }
    return answer;
  }

  std::vector<Adapter> decode(const uint8_t* buffer, uint32_t) const {
    uint32_t count = 0;
    std::memcpy(&count, buffer, sizeof count);
    return std::vector<Adapter>(adapters.begin(), adapters.begin() + count);
  }
};

struct QueryCase {
  const char* name;
  std::vector<Adapter> adapters;
  std::vector<uint32_t> answers;  // empty: the system answers honestly
  bool ok;
  std::vector<uint32_t> sizesSeen;
  const char* broadcast;
};

void PrintTo(const QueryCase& c, std::ostream* os) { *os << c.name; }

class AdapterQuery : public ::testing::TestWithParam<QueryCase> {};

TEST_P(AdapterQuery, FollowsTheBufferProtocol) {
  const QueryCase& c = GetParam();
  ScriptedSystem system{c.adapters, c.answers, {}, true};
  const AdapterListResult list =
      platform::adapterListFromQuery([&](uint8_t* b, uint32_t* s) { return system.query(b, s); },
                                     [&](const uint8_t* b, uint32_t s) { return system.decode(b, s); });
  EXPECT_EQ(list.ok, c.ok);
  EXPECT_EQ(system.sizesSeen, c.sizesSeen);
  EXPECT_TRUE(system.buffersZeroed);
  if (c.ok) {
    EXPECT_EQ(list.adapters.size(), c.adapters.size());
  }
  EXPECT_EQ(broadcastText(list), c.broadcast);
}

const Adapter kWifiFirst = adapter(kWifi, {{"192.168.7.9", "255.255.255.0"}});
const Adapter kEthDown = adapter(kEth, {{"0.0.0.0", "0.0.0.0"}});
const Adapter kEthUp = adapter(kEth, {{"192.168.1.20", "255.255.255.0"}});

const QueryCase kQueryCases[] = {
    {"OneAdapterFitsTheFirstBuffer", {kEthUp}, {}, true, {640}, "192.168.1.255"},
    {"TwoAdaptersTakeTheRetryAndAreWalkedInFull", {kWifiFirst, kEthUp}, {}, true, {640, 1280}, "192.168.1.255"},
    {"ThreeAdaptersRetryWithTheReportedSize", {kEthDown, kWifiFirst, kEthUp}, {}, true, {640, 1920}, "192.168.1.255"},
    {"ListGrowingAgainBetweenQueriesIsAFailure", {kWifiFirst, kEthUp}, {111, 111}, false, {640, 1280}, "none"},
    {"OtherFailureOnFirstQueryIsNotRetried", {kEthUp}, {232}, false, {640}, "none"},
    {"OtherFailureOnRetryIsAFailure", {kWifiFirst, kEthUp}, {111, 5}, false, {640, 1280}, "none"},
};

INSTANTIATE_TEST_SUITE_P(Timecast, AdapterQuery, ::testing::ValuesIn(kQueryCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(TimecastAdapterQueryDecoder, DecoderRunsOnlyAfterASuccessfulQuery) {
  int decodes = 0;
  platform::adapterListFromQuery([](uint8_t*, uint32_t*) { return 1u; },
                                 [&](const uint8_t*, uint32_t) {
                                   ++decodes;
                                   return std::vector<Adapter>{};
                                 });
  EXPECT_EQ(decodes, 0);
}

// --- Linux: types from what the kernel reports ------------------------------

#ifndef _WIN32

struct KernelTypeCase {
  const char* name;
  int hardwareType;  // ARPHRD_* as SIOCGIFHWADDR reports it
  bool wireless;     // the interface answers SIOCGIWNAME
  int expected;
};

void PrintTo(const KernelTypeCase& c, std::ostream* os) { *os << c.name; }

class KernelType : public ::testing::TestWithParam<KernelTypeCase> {};

TEST_P(KernelType, ClassifiesTheInterface) {
  EXPECT_EQ(platform::adapterTypeFromKernel(GetParam().hardwareType, GetParam().wireless), GetParam().expected);
}

const KernelTypeCase kKernelTypeCases[] = {
    {"Loopback", 772, false, kLoop},
    {"PlainEthernetVethBridgeOrTap", 1, false, kEth},
    {"EthernetAnsweringTheWirelessQueryIsWireless", 1, true, kWifi},
    {"MonitorModeRadioIsWireless", 803, true, kWifi},
    {"TunIsOther", 65534, false, kOther},
    {"IpipTunnelIsOther", 768, false, kOther},
    {"UnknownHardwareTypeIsOther", -1, false, kOther},
};

INSTANTIATE_TEST_SUITE_P(Timecast, KernelType, ::testing::ValuesIn(kKernelTypeCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(TimecastLinuxAdapterSource, ListsLoopbackAsType24WithItsAddress) {
  const AdapterListResult list = platform::adapterList();
  ASSERT_TRUE(list.ok);
  ASSERT_FALSE(list.adapters.empty());
  const Adapter& lo = list.adapters.front();  // index 1
  EXPECT_EQ(lo.name, "lo");
  EXPECT_EQ(lo.type, kLoop);
  ASSERT_FALSE(lo.addresses.empty());
  EXPECT_EQ(lo.addresses.front().address, "127.0.0.1");
  EXPECT_EQ(lo.addresses.front().mask, "255.0.0.0");
}

TEST(TimecastLinuxAdapterSource, VethInATestNamespaceIsEthernetInIndexOrder) {
  std::string why;
  if (!testsupport::namespacesAvailable(&why)) GTEST_SKIP() << "cannot make network namespaces: " << why;
  testsupport::NetNamespace ns("adapters");
  ASSERT_TRUE(ns.ok());
  // vtA gets an address; vtB, its peer in the same namespace, has none.
  ASSERT_TRUE(testsupport::linkPair(ns, "vtA", "198.18.0.1/24", ns, "vtB", "198.18.0.2/24"));
  ASSERT_EQ(ns.run("ip addr flush dev vtB"), 0);
  std::string out;
  ASSERT_EQ(ns.run(testsupport::executableFolder() + "/timecast_adapter_dump", &out), 0) << out;
  std::string links;
  ASSERT_EQ(ns.run("ip -o link show", &links), 0);

  // "3: vtA@vtB: <...>" -> index of each interface, as the kernel numbered them.
  std::map<std::string, int> indexOf;
  std::istringstream linkLines(links);
  for (std::string line; std::getline(linkLines, line);) {
    const int index = std::stoi(line);
    std::string name = line.substr(line.find(": ") + 2);
    name = name.substr(0, name.find_first_of("@:"));
    indexOf[name] = index;
  }
  std::vector<std::string> lines;
  std::map<std::string, std::string> byName;
  std::istringstream dumpLines(out);
  for (std::string line; std::getline(dumpLines, line);) {
    lines.push_back(line);
    byName[line.substr(0, line.find(' '))] = line;
  }
  ASSERT_EQ(lines.size(), 3u) << out;
  for (size_t i = 1; i < lines.size(); ++i) {
    const std::string before = lines[i - 1].substr(0, lines[i - 1].find(' '));
    const std::string after = lines[i].substr(0, lines[i].find(' '));
    EXPECT_LT(indexOf.at(before), indexOf.at(after)) << out;
  }
  EXPECT_EQ(byName["lo"], "lo 24 127.0.0.1 255.0.0.0");
  EXPECT_EQ(byName["vtA"], "vtA 6 198.18.0.1 255.255.255.0");
  EXPECT_EQ(byName["vtB"], "vtB 6 0.0.0.0 0.0.0.0") << "an interface without IPv4 is listed with 0.0.0.0";
}

// What timecast_adapter_dump printed, by line and by interface name, and the
// list it stands for (first address of each adapter), for the broadcast walk.
struct AdapterDump {
  std::vector<std::string> lines;
  std::map<std::string, std::string> byName;
  AdapterListResult list{true, {}};
};

AdapterDump parseDump(const std::string& out) {
  AdapterDump dump;
  std::istringstream lines(out);
  for (std::string line; std::getline(lines, line);) {
    std::istringstream fields(line);
    Adapter a;
    std::string address, mask;
    if (!(fields >> a.name >> a.type >> address >> mask)) {
      dump.list.ok = false;
      continue;
    }
    a.addresses.push_back({address, mask});
    dump.lines.push_back(line);
    dump.byName[a.name] = line;
    dump.list.adapters.push_back(a);
  }
  return dump;
}

// Empty where this process can make network namespaces, else the reason why not.
std::string whyNoNamespaces() {
  std::string why;
  return testsupport::namespacesAvailable(&why) ? std::string() : why;
}

TEST(TimecastLinuxAdapterSource, DownAndNoCarrierAdaptersAreListedAsTheWindowsListShowsThem) {
  if (const std::string why = whyNoNamespaces(); !why.empty())
    GTEST_SKIP() << "cannot make network namespaces: " << why;
  testsupport::NetNamespace ns("updown");
  ASSERT_TRUE(ns.ok());
  // Made in this order; the kernel numbers each peer before its partner: vdB, vdA, vcB, vcA, vwB, vwA.
  // vdA and vdB: administratively down, vdA keeping an address.
  ASSERT_TRUE(testsupport::linkPair(ns, "vdA", "198.18.1.1/24", ns, "vdB", "198.18.1.2/24"));
  ASSERT_EQ(ns.run("ip link set vdA down"), 0);
  ASSERT_EQ(ns.run("ip link set vdB down"), 0);
  // vcA: up with an address, but its peer is down, so it has no carrier.
  ASSERT_TRUE(testsupport::linkPair(ns, "vcA", "198.18.2.1/24", ns, "vcB", "198.18.2.2/24"));
  ASSERT_EQ(ns.run("ip link set vcB down"), 0);
  // vwA and vwB: up and connected.
  ASSERT_TRUE(testsupport::linkPair(ns, "vwA", "198.18.3.1/24", ns, "vwB", "198.18.3.2/24"));
  std::string links;
  ns.run("ip -o link show", &links);
  std::string out;
  ASSERT_EQ(ns.run(testsupport::executableFolder() + "/timecast_adapter_dump", &out), 0) << out;
  AdapterDump dump = parseDump(out);

  EXPECT_EQ(dump.byName.count("vdA"), 0u) << "an adapter that is down is not listed\n" << out << links;
  EXPECT_EQ(dump.byName.count("vdB"), 0u) << out;
  EXPECT_EQ(dump.byName.count("vcB"), 0u) << out;
  EXPECT_EQ(dump.byName["vcA"], "vcA 6 0.0.0.0 0.0.0.0") << "without carrier: listed with no address\n" << out << links;
  EXPECT_EQ(dump.byName["vwA"], "vwA 6 198.18.3.1 255.255.255.0") << out;
  EXPECT_EQ(dump.byName["vwB"], "vwB 6 198.18.3.2 255.255.255.0") << out;
  const std::vector<std::string> expected = {"lo 24 127.0.0.1 255.0.0.0", "vcA 6 0.0.0.0 0.0.0.0",
                                             "vwB 6 198.18.3.2 255.255.255.0", "vwA 6 198.18.3.1 255.255.255.0"};
  EXPECT_EQ(dump.lines, expected) << out;
  EXPECT_EQ(broadcastText(dump.list), "198.18.3.255") << "the sync goes to the working adapter\n" << out;
}

TEST(TimecastLinuxAdapterSource, LabelledAddressCountsAsTheInterfacesFirstAddress) {
  if (const std::string why = whyNoNamespaces(); !why.empty())
    GTEST_SKIP() << "cannot make network namespaces: " << why;
  testsupport::NetNamespace ns("label");
  ASSERT_TRUE(ns.ok());
  // vlA: its only address carries the label vlA:svc.
  ASSERT_TRUE(testsupport::linkPair(ns, "vlA", "198.18.4.1/24", ns, "vlB", "198.18.4.2/24"));
  ASSERT_EQ(ns.run("ip addr flush dev vlA"), 0);
  ASSERT_EQ(ns.run("ip addr add 198.18.4.1/24 dev vlA label vlA:svc"), 0);
  // vlB: a labelled first address, then an unlabelled one; the first one counts.
  ASSERT_EQ(ns.run("ip addr flush dev vlB"), 0);
  ASSERT_EQ(ns.run("ip addr add 198.18.5.2/25 dev vlB label vlB:first"), 0);
  ASSERT_EQ(ns.run("ip addr add 198.18.6.2/24 dev vlB"), 0);
  std::string addresses;
  ns.run("ip -o -4 addr show", &addresses);
  std::string out;
  ASSERT_EQ(ns.run(testsupport::executableFolder() + "/timecast_adapter_dump", &out), 0) << out;
  AdapterDump dump = parseDump(out);
  EXPECT_EQ(dump.byName["vlA"], "vlA 6 198.18.4.1 255.255.255.0") << out << addresses;
  EXPECT_EQ(dump.byName["vlB"], "vlB 6 198.18.5.2 255.255.255.128") << out << addresses;
  EXPECT_EQ(dump.byName.count("vlA:svc"), 0u) << "a label is not an adapter of its own\n" << out;
  EXPECT_EQ(dump.lines.size(), 3u) << out;
  // vlB, numbered before its partner, is the first Ethernet adapter: its labelled /25 decides.
  EXPECT_EQ(broadcastText(dump.list), "198.18.5.127") << out;
}

// unshare --net makes a namespace but leaves /sys as it was, showing the
// interfaces of the namespace that mounted it, as the demo runs Timecast.
TEST(TimecastLinuxAdapterSource, UnderUnshareNetTheTypesAreThoseOfTheProcesssOwnNamespace) {
  if (const std::string why = whyNoNamespaces(); !why.empty())
    GTEST_SKIP() << "cannot make network namespaces: " << why;
  if (testsupport::runCommand("unshare --help") != 0) GTEST_SKIP() << "no unshare(1)";
  const std::string script =
      "ip link set lo up && ip link add vuA type veth peer name vuB && ip addr add 198.18.7.1/24 dev vuA && "
      "ip link set vuA up && ip link set vuB up && exec " +
      testsupport::executableFolder() + "/timecast_adapter_dump";
  std::string out;
  ASSERT_EQ(testsupport::runCommand("unshare --net sh -c '" + script + "' 2>&1", &out), 0) << out;
  AdapterDump dump = parseDump(out);
  const std::vector<std::string> expected = {"lo 24 127.0.0.1 255.0.0.0", "vuB 6 0.0.0.0 0.0.0.0",
                                             "vuA 6 198.18.7.1 255.255.255.0"};
  EXPECT_EQ(dump.lines, expected) << out;
  EXPECT_EQ(broadcastText(dump.list), "198.18.7.255") << out;
}

#endif

// --- pick-list values -------------------------------------------------------

TEST(TimecastPickLists, PeriodOfEachEntryAndOfNoSelection) {
  const std::vector<std::pair<int, int32_t>> cases = {{0, 300},  {1, 600},   {2, 1800},   {3, 3600},
                                                      {4, 7200}, {5, 14400}, {-1, 14400}, {6, 14400}};
  for (auto [index, seconds] : cases) EXPECT_EQ(timecast::periodSeconds(index), seconds) << "index " << index;
}

TEST(TimecastPickLists, BaudRateOfEachEntryAndOfAnyOther) {
  const std::vector<std::pair<int, int32_t>> cases = {{0, 9600},   {1, 19200}, {2, 38400}, {3, 57600},
                                                      {4, 115200}, {5, 38400}, {-1, 38400}};
  for (auto [index, rate] : cases) EXPECT_EQ(timecast::baudRateForIndex(index), rate) << "index " << index;
}

}  // namespace
