// SPDX-FileCopyrightText: 2026 KT5200 tool suite authors
// SPDX-License-Identifier: GPL-3.0-or-later
//
// A namespace the test makes is there with its loopback up, a veth pair joins
// two of them with the addresses asked for, and both are gone afterwards, so a
// failing test leaves no interface behind; a process's own namespace holds
// only its loopback. Nothing is sent.
#include <gtest/gtest.h>
#include <net/if.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "testsupport/NetNamespace.h"

namespace {

using testsupport::NetNamespace;

bool listed(const std::string& name) {
  std::string list;
  testsupport::runCommand("ip netns list", &list);
  return list.find(name + " ") != std::string::npos || list.find(name + "\n") != std::string::npos;
}

TEST(NetNamespace, StandsWithItsLoopbackUpAndIsGoneAfterwards) {
  std::string why;
  if (!testsupport::namespacesAvailable(&why)) GTEST_SKIP() << "cannot make network namespaces: " << why;
  std::string first, second;
  {
    NetNamespace a("selftest"), b("selftest");
    ASSERT_TRUE(a.ok());
    ASSERT_TRUE(b.ok());
    first = a.name();
    second = b.name();
    EXPECT_NE(first, second);
    EXPECT_TRUE(listed(first));
    std::string lo;
    ASSERT_EQ(a.run("ip -o link show lo", &lo), 0);
    EXPECT_NE(lo.find(",UP"), std::string::npos) << lo;

    ASSERT_TRUE(testsupport::linkPair(a, "kts0", "198.18.0.1/24", b, "kts1", "198.18.0.2/24"));
    std::string address;
    ASSERT_EQ(b.run("ip -o -4 addr show dev kts1", &address), 0);
    EXPECT_NE(address.find("198.18.0.2/24"), std::string::npos) << address;
    // The pair lives only in the two namespaces, never on the host.
    EXPECT_NE(testsupport::runCommand("ip link show kts0"), 0);
  }
  EXPECT_FALSE(listed(first));
  EXPECT_FALSE(listed(second));
}

// The process's own namespace holds its loopback, up, and nothing else (the
// test runs as a process of its own, which stays in there until it ends).
TEST(EnterOwnNetworkNamespace, LeavesThisProcessWithItsLoopbackAlone) {
  std::string why;
  if (!testsupport::enterOwnNetworkNamespace(why)) GTEST_SKIP() << "no network namespace of our own: " << why;
  std::vector<std::string> names;
  if (struct if_nameindex* list = ::if_nameindex()) {
    for (struct if_nameindex* i = list; i->if_index != 0; ++i) names.push_back(i->if_name);
    ::if_freenameindex(list);
  }
  EXPECT_EQ(names, std::vector<std::string>{"lo"});
  const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
  ifreq request{};
  std::strncpy(request.ifr_name, "lo", IFNAMSIZ - 1);
  ASSERT_EQ(::ioctl(fd, SIOCGIFFLAGS, &request), 0);
  ::close(fd);
  EXPECT_TRUE(request.ifr_flags & IFF_UP);
}

}  // namespace
