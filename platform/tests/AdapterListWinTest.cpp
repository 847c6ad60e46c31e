// SPDX-FileCopyrightText: 2026 KT5200 tool suite authors
// SPDX-License-Identifier: GPL-3.0-or-later
//
// platform::adapterList() over the real GetAdaptersInfo (run under Wine here).
//
// AdapterList.* runs in whatever network the test machine has and compares the
// list with a read of the same system call through one large buffer.
// AdapterListInNamespace.* is started by platform/testing/adapters-in-namespace-win.sh
// inside a network namespace that holds exactly two veth interfaces, whose
// addresses it passes in KT_NETNS_ADAPTERS ("address mask" pairs in interface
// order, comma separated).
// clang-format off
#include <winsock2.h>
#include <windows.h>
#include <iphlpapi.h>
// clang-format on

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "platform/core/AdapterList.h"

namespace {

using platform::Adapter;
using platform::AdapterListResult;

// One adapter as "type address mask [address mask]..." for readable comparisons.
std::string describe(const Adapter& a) {
  std::ostringstream out;
  out << a.type;
  for (const auto& address : a.addresses) out << " " << address.address << " " << address.mask;
  return out.str();
}

std::vector<std::string> describeAll(const std::vector<Adapter>& adapters) {
  std::vector<std::string> out;
  for (const Adapter& a : adapters) out.push_back(describe(a));
  return out;
}

// The list read once with a buffer far larger than any test machine needs.
struct DirectRead {
  DWORD answer = 0;
  std::vector<std::string> adapters;
  std::vector<std::string> names;
};

DirectRead readDirectly() {
  DirectRead read;
  std::vector<uint64_t> storage(64 * 1024 / sizeof(uint64_t));  // aligned for IP_ADAPTER_INFO
  ULONG size = static_cast<ULONG>(storage.size() * sizeof(uint64_t));
  auto* first = reinterpret_cast<IP_ADAPTER_INFO*>(storage.data());
  read.answer = GetAdaptersInfo(first, &size);
  if (read.answer != NO_ERROR) return read;
  for (const IP_ADAPTER_INFO* info = first; info; info = info->Next) {
    std::ostringstream out;
    out << info->Type;
    for (const IP_ADDR_STRING* a = &info->IpAddressList; a; a = a->Next)
      out << " " << a->IpAddress.String << " " << a->IpMask.String;
    read.adapters.push_back(out.str());
    read.names.push_back(info->AdapterName);
  }
  return read;
}

// The real system call behind adapterListFromQuery, recording each buffer size
// it was offered; the decoder only counts the records.
struct RecordedQuery {
  std::vector<uint32_t> sizesOffered;
  std::size_t records = 0;
  AdapterListResult result;
};

RecordedQuery queryRecorded() {
  RecordedQuery r;
  r.result = platform::adapterListFromQuery(
      [&](uint8_t* buffer, uint32_t* size) {
        r.sizesOffered.push_back(*size);
        ULONG length = *size;
        const DWORD answer = GetAdaptersInfo(reinterpret_cast<IP_ADAPTER_INFO*>(buffer), &length);
        *size = length;
        return static_cast<uint32_t>(answer);
      },
      [&](const uint8_t* buffer, uint32_t) {
        for (auto* info = reinterpret_cast<const IP_ADAPTER_INFO*>(buffer); info; info = info->Next) ++r.records;
        return std::vector<Adapter>{};
      });
  return r;
}

TEST(AdapterList, MatchesAReadOfTheSystemListThroughOneLargeBuffer) {
  const DirectRead direct = readDirectly();
  const AdapterListResult list = platform::adapterList();
  if (direct.answer != NO_ERROR) {
    EXPECT_FALSE(list.ok) << "the system answered " << direct.answer;
    return;
  }
  ASSERT_TRUE(list.ok);
  EXPECT_EQ(describeAll(list.adapters), direct.adapters);
  std::vector<std::string> names;
  for (const Adapter& a : list.adapters) names.push_back(a.name);
  EXPECT_EQ(names, direct.names);
}

TEST(AdapterList, FirstBufferHoldsOneRecordAndALongerListTakesOneRetry) {
  // IP_ADAPTER_INFO is the 640-byte record the first buffer is sized for.
  EXPECT_EQ(sizeof(IP_ADAPTER_INFO), platform::kAdapterInfoFirstBufferSize);
  EXPECT_EQ(static_cast<uint32_t>(ERROR_BUFFER_OVERFLOW), platform::kAdapterInfoBufferOverflow);
  const DirectRead direct = readDirectly();
  if (direct.answer != NO_ERROR) GTEST_SKIP() << "this system lists no adapters (answer " << direct.answer << ")";
  const RecordedQuery r = queryRecorded();
  ASSERT_TRUE(r.result.ok);
  EXPECT_EQ(r.records, direct.adapters.size());
  ASSERT_FALSE(r.sizesOffered.empty());
  EXPECT_EQ(r.sizesOffered.front(), 640u);
  if (direct.adapters.size() > 1) {
    ASSERT_EQ(r.sizesOffered.size(), 2u) << "a list of " << direct.adapters.size() << " records needs the retry";
    EXPECT_GE(r.sizesOffered[1], 640u * direct.adapters.size());
  } else {
    EXPECT_EQ(r.sizesOffered.size(), 1u);
  }
}

// ---- Inside the namespace made by adapters-in-namespace-win.sh ---------------

std::vector<std::string> expectedFromEnvironment() {
  std::vector<std::string> out;
  const char* text = std::getenv("KT_NETNS_ADAPTERS");
  if (!text) return out;
  std::istringstream in(text);
  for (std::string item; std::getline(in, item, ',');)
    if (!item.empty()) out.push_back(std::to_string(platform::kAdapterTypeEthernet) + " " + item);
  return out;
}

TEST(AdapterListInNamespace, ListsTheTwoVethInterfacesInOrder) {
  const std::vector<std::string> expected = expectedFromEnvironment();
  ASSERT_EQ(expected.size(), 2u) << "start this through adapters-in-namespace-win.sh";
  const AdapterListResult list = platform::adapterList();
  ASSERT_TRUE(list.ok);
  EXPECT_EQ(describeAll(list.adapters), expected);
}

TEST(AdapterListInNamespace, TwoInterfacesTakeTheRetryPath) {
  const RecordedQuery r = queryRecorded();
  ASSERT_TRUE(r.result.ok);
  EXPECT_EQ(r.records, 2u);
  ASSERT_EQ(r.sizesOffered.size(), 2u);
  EXPECT_EQ(r.sizesOffered[0], 640u);
  EXPECT_GE(r.sizesOffered[1], 1280u);
}

}  // namespace
