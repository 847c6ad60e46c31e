// SPDX-FileCopyrightText: 2026 KT5200 tool suite authors
// SPDX-License-Identifier: GPL-3.0-or-later
//
// The one declaration of the controller library's C interface reads the same
// from C as from C++.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "libaccess/ControllerApi.h"

extern "C" {
extern const char* const ktEntryNamesFromC[];
extern const unsigned ktEntryCountFromC;
extern const unsigned ktEntryTypeSizesFromC[];
}

namespace {

TEST(ControllerApi, ReadsTheSameFromCAsFromCxx) {
  std::vector<std::string> names;
  std::vector<unsigned> sizes;
#define KT_ENTRY(name, parameters) \
  names.push_back(#name);          \
  sizes.push_back(sizeof(name##_t));
  PX_ALL_ENTRIES(KT_ENTRY)
  PX_EXTRA_ENTRIES(KT_ENTRY)
#undef KT_ENTRY
  ASSERT_EQ(names.size(), 44u);  // the library's 42 and our own two
  ASSERT_EQ(ktEntryCountFromC, names.size());
  for (std::size_t i = 0; i < names.size(); ++i) {
    EXPECT_EQ(names[i], ktEntryNamesFromC[i]) << i;
    EXPECT_EQ(sizes[i], ktEntryTypeSizesFromC[i]) << names[i];
    EXPECT_EQ(sizes[i], sizeof(void*)) << names[i];
  }
}

}  // namespace
