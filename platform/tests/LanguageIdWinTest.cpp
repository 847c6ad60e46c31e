// SPDX-FileCopyrightText: 2026 KT5200 tool suite authors
// SPDX-License-Identifier: GPL-3.0-or-later
//
// systemLanguageId() over the real GetLocaleInfoA (run under Wine here, where
// the system locale follows the LC_ALL that CTest gives each run), and the
// ANSI code page derived from it against the system's own (GetACP).
#include <gtest/gtest.h>
#include <windows.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/core/LanguageId.h"

namespace {

TEST(SystemLanguageId, IsFourUpperCaseHexDigits) {
  const std::string id = platform::systemLanguageId();
  ASSERT_EQ(id.size(), 4u) << id;
  for (char c : id) EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(c)) || (c >= 'A' && c <= 'F')) << id;
}

TEST(SystemLanguageId, IsTheLanguageOfTheSystemDefaultLocale) {
  // The same value through another system call: GetSystemDefaultLangID.
  char expected[8];
  std::snprintf(expected, sizeof expected, "%04X", static_cast<unsigned>(GetSystemDefaultLangID()));
  EXPECT_EQ(platform::systemLanguageId(), expected);
}

TEST(SystemLanguageId, MatchesTheLocaleThisRunWasStartedWith) {
  // Set by the CTest entry for each locale of the table in CMakeLists.txt.
  const char* expected = std::getenv("KT_EXPECTED_LANGUAGE_ID");
  if (!expected || !*expected) GTEST_SKIP() << "run without KT_EXPECTED_LANGUAGE_ID";
  EXPECT_EQ(platform::systemLanguageId(), expected)
      << "LC_ALL=" << (std::getenv("LC_ALL") ? std::getenv("LC_ALL") : "");
}

TEST(SystemLanguageId, GivesTheSystemsAnsiCodePage) {
  EXPECT_EQ(platform::ansiCodePageForLanguageId(platform::systemLanguageId()), static_cast<int>(GetACP()))
      << "language id " << platform::systemLanguageId();
}

TEST(SystemLanguageId, IsWhatTheLinuxMappingGivesForTheSameLocale) {
  const char* locale = std::getenv("LC_ALL");
  if (!std::getenv("KT_EXPECTED_LANGUAGE_ID") || !locale || !*locale)
    GTEST_SKIP() << "run without a locale of the table";
  EXPECT_EQ(platform::languageIdForLocale(locale), platform::systemLanguageId()) << "LC_ALL=" << locale;
}

}  // namespace
