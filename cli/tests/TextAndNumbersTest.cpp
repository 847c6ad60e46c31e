// SPDX-FileCopyrightText: 2026 KT5200 tool suite authors
// SPDX-License-Identifier: GPL-3.0-or-later
//
// The two readers of outside text in kt5200: numbers on the command line
// (decimal only) and text bound for a terminal (controls as escapes).
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "cli/Arguments.h"
#include "cli/Output.h"

namespace {

struct NumberCase {
  const char* text;
  std::optional<int64_t> value;
};

TEST(ParseDecimal, ReadsDecimalDigitsOnly) {
  const NumberCase cases[] = {
      {"0", 0},
      {"10", 10},
      {"010", 10},
      {"038400", 38400},
      {"+5", 5},
      {"-1", -1},
      {"-0", 0},
      {"9223372036854775807", INT64_MAX},
      {"-9223372036854775808", INT64_MIN},
      {"9223372036854775808", std::nullopt},
      {"99999999999999999999", std::nullopt},
      {"", std::nullopt},
      {"+", std::nullopt},
      {"-", std::nullopt},
      {"0x0A", std::nullopt},
      {"0b1", std::nullopt},
      {"1e3", std::nullopt},
      {"1.0", std::nullopt},
      {" 5", std::nullopt},
      {"5 ", std::nullopt},
      {"1'000", std::nullopt},
      {"--5", std::nullopt},
      {"\xd9\xa5", std::nullopt},  // ARABIC-INDIC DIGIT FIVE
  };
  for (const NumberCase& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(kt5200::parseDecimal(c.text), c.value);
  }
}

TEST(DecimalValidator, LeavesThePlainNumberForCli11AndNamesWhatIsWrong) {
  const CLI::Validator address = kt5200::decimalIn(0, 254);
  struct Case {
    const char* text;
    const char* plain;   // the text afterwards, when accepted
    const char* reason;  // part of the refusal
  };
  const Case cases[] = {
      {"010", "10", nullptr},
      {"+5", "5", nullptr},
      {"0254", "254", nullptr},
      {"255", nullptr, "255 is out of range: give 0 to 254"},
      {"-1", nullptr, "-1 is out of range"},
      {"4294967306", nullptr, "out of range"},
      {"0x0A", nullptr, "'0x0A' is not a decimal number"},
      {"", nullptr, "an empty value is not a number"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::string text = c.text;
    const std::string reason = address(text);
    if (c.plain) {
      EXPECT_EQ(reason, "");
      EXPECT_EQ(text, c.plain);
    } else {
      EXPECT_NE(reason.find(c.reason), std::string::npos) << reason;
    }
  }
}

struct TextCase {
  const char* name;
  std::string in;
  std::string table;   // backslashes escaped
  std::string reason;  // backslashes kept
};

TEST(PrintableText, WritesWhatATerminalWouldActOnAsEscapes) {
  const TextCase cases[] = {
      {"plain", "Lobby 3", "Lobby 3", "Lobby 3"},
      {"title and bell", "\x1b]0;X\x07", "\\e]0;X\\a", "\\e]0;X\\a"},
      {"clear screen", "\x1b[2J", "\\e[2J", "\\e[2J"},
      {"line feed and return", "a\nb\rc", "a\\nb\\rc", "a\\nb\\rc"},
      {"other C0 and DEL", std::string("a\0b", 3) + "\x01\x7f", "a\\x00b\\x01\\x7F", "a\\x00b\\x01\\x7F"},
      {"C1 control (CSI)",
       "\xc2\x9b"
       "2J",
       "\\u009B2J", "\\u009B2J"},
      {"right-to-left override",
       "ab\xe2\x80\xae"
       "cd",
       "ab\\u202Ecd", "ab\\u202Ecd"},
      {"zero-width space",
       "a\xe2\x80\x8b"
       "b",
       "a\\u200Bb", "a\\u200Bb"},
      {"line separator",
       "a\xe2\x80\xa8"
       "b",
       "a\\u2028b", "a\\u2028b"},
      {"Chinese stays", "\xe4\xbd\xa0\xe5\xa5\xbd", "\xe4\xbd\xa0\xe5\xa5\xbd", "\xe4\xbd\xa0\xe5\xa5\xbd"},
      {"not UTF-8", "caf\xe9", "caf\\xE9", "caf\\xE9"},
      {"overlong slash", "\xc0\xaf", "\\xC0\\xAF", "\\xC0\\xAF"},
      {"cut sequence", "a\xe4\xbd", "a\\xE4\\xBD", "a\\xE4\\xBD"},
      {"surrogate", "\xed\xa0\x80", "\\xED\\xA0\\x80", "\\xED\\xA0\\x80"},
      {"backslash", "C:\\RD6400.log\\n", "C:\\\\RD6400.log\\\\n", "C:\\RD6400.log\\n"},
  };
  for (const TextCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(kt5200::printableText(c.in, kt5200::Backslashes::Escaped), c.table);
    EXPECT_EQ(kt5200::printableText(c.in, kt5200::Backslashes::Kept), c.reason);
  }
}

}  // namespace
