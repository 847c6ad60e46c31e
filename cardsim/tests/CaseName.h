// SPDX-FileCopyrightText: 2026 KT5200 tool suite authors
// SPDX-License-Identifier: GPL-3.0-or-later
//
// Test names for tables of cases whose rows carry a `name`: letters and digits kept, the rest '_'.
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <string>

namespace cardsim {

struct CaseName {
  template <class Case>
  std::string operator()(const ::testing::TestParamInfo<Case>& info) const {
    std::string name = info.param.name;
    for (char& ch : name) {
      if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
    }
    return name;
  }
};

}  // namespace cardsim
