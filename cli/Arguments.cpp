// SPDX-FileCopyrightText: 2026 KT5200 tool suite authors
// SPDX-License-Identifier: GPL-3.0-or-later

#include "cli/Arguments.h"

#include <cctype>

#include "libaccess/ControllerFacts.h"

namespace kt5200 {

std::optional<int32_t> portNumberFromText(const std::string& text, int32_t count) {
  std::string upper;
  for (char c : text) upper += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  for (int32_t n = 1; n <= count; ++n)
    if (upper == "COM" + std::to_string(n)) return n;
  return std::nullopt;
}

CLI::Validator portText(int32_t count) {
  return CLI::Validator(
      [count](std::string& text) -> std::string {
        if (portNumberFromText(text, count)) return {};
        return "unknown port '" + text + "': give COM1 to COM" + std::to_string(count);
      },
      "COM1..COM" + std::to_string(count), "port text");
}

std::optional<int64_t> parseDecimal(const std::string& text) {
  std::size_t i = 0;
  const bool negative = !text.empty() && text[0] == '-';
  if (!text.empty() && (text[0] == '-' || text[0] == '+')) i = 1;
  if (i == text.size()) return std::nullopt;
  // Accumulated as a negative number, whose range holds INT64_MIN too.
  int64_t value = 0;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (c < '0' || c > '9') return std::nullopt;
    const int digit = c - '0';
    if (value < (INT64_MIN + digit) / 10) return std::nullopt;
    value = value * 10 - digit;
  }
  if (negative) return value;
  if (value == INT64_MIN) return std::nullopt;
  return -value;
}

namespace {

// The reason a text is refused as a number; empty when it is one in [low, high]
// (the text then holds its plain decimal form).
std::string checkDecimal(std::string& text, int64_t low, int64_t high, const std::string& range) {
  const std::optional<int64_t> value = parseDecimal(text);
  if (!value) {
    if (text.empty()) return "an empty value is not a number: give a decimal number, " + range;
    const std::size_t digits = text.find_first_not_of("+-") == 1 ? 1 : 0;
    if (text.size() > digits && text.find_first_not_of("0123456789", digits) == std::string::npos)
      return text + " is out of range: give " + range;
    return "'" + text + "' is not a decimal number (digits 0-9 only): give " + range;
  }
  if (*value < low || *value > high) return text + " is out of range: give " + range;
  text = std::to_string(*value);
  return {};
}

}  // namespace

CLI::Validator decimalIn(int64_t low, int64_t high) {
  const std::string range = std::to_string(low) + " to " + std::to_string(high);
  return CLI::Validator([low, high, range](std::string& text) { return checkDecimal(text, low, high, range); },
                        "decimal " + range, "decimal number");
}

CLI::Validator baudRateIn() { return oneOf({libaccess::BaudRates.begin(), libaccess::BaudRates.end()}, "baud rate"); }

CLI::Validator oneOf(const std::vector<int32_t>& values, const std::string& what) {
  std::string list;
  for (int32_t v : values) list += (list.empty() ? "" : ", ") + std::to_string(v);
  return CLI::Validator(
      [values, list, what](std::string& text) -> std::string {
        std::string plain = text;
        if (checkDecimal(plain, INT64_MIN, INT64_MAX, "").empty())
          for (int32_t v : values)
            if (plain == std::to_string(v)) {
              text = plain;
              return {};
            }
        return what + " '" + text + "' is not one of " + list;
      },
      "one of " + list, what);
}

CLI::Option* addRange(CLI::App& app, const std::string& name, int32_t& value, int32_t low, int32_t high,
                      const std::string& description, bool showDefault) {
  CLI::Option* option = app.add_option(name, value, description)->transform(decimalIn(low, high));
  if (showDefault) option->capture_default_str();
  return option;
}

}  // namespace kt5200
