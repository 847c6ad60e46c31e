// SPDX-FileCopyrightText: 2026 KT5200 tool suite authors
// SPDX-License-Identifier: GPL-3.0-or-later
//
// Timecast's broadcast address from the real GetAdaptersInfo list (run under
// Wine here), started by platform/testing/adapters-in-namespace-win.sh inside a
// network namespace that holds exactly two veth interfaces; the first one's
// directed broadcast address arrives in KT_NETNS_BROADCAST.
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/core/AdapterList.h"
#include "timecast/core/BroadcastAddress.h"

namespace {

TEST(BroadcastAddressInNamespace, ComesFromTheFirstInterface) {
  const char* expected = std::getenv("KT_NETNS_BROADCAST");
  ASSERT_NE(expected, nullptr) << "start this through adapters-in-namespace-win.sh";
  const uint32_t broadcast = timecast::FindBroadcastAddress(platform::adapterList());
  ASSERT_NE(broadcast, timecast::kNoBroadcast);
  EXPECT_EQ(timecast::ipv4Text(broadcast), expected);
}

}  // namespace
