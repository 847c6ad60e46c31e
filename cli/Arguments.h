// SPDX-FileCopyrightText: 2026 KT5200 tool suite authors
// SPDX-License-Identifier: GPL-3.0-or-later
//
// Argument checks shared by the subcommands: the texts and values the windows'
// pick lists offer, so a command line asks for nothing a window could not.
//
// Every number on the command line is read as decimal, through parseDecimal:
// "010" is ten and "0x0A" is refused (CLI11 alone would read them as octal and
// hexadecimal).
#pragma once

#include <CLI/CLI.hpp>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kt5200 {

// "COM1" .. "COM<count>" (any letter case) to 1 .. count; nothing for any other text.
std::optional<int32_t> portNumberFromText(const std::string& text, int32_t count);

// CLI11 check of a port text against COM1 .. COM<count>.
CLI::Validator portText(int32_t count);

// A decimal number: an optional sign and one or more digits 0-9, nothing else
// (no spaces, no base prefix); leading zeros are decimal. Nothing when the
// text is not that or does not fit 64 bits.
std::optional<int64_t> parseDecimal(const std::string& text);

// CLI11 check of a decimal number in [low, high]; it leaves the number in its
// plain form ("010" becomes "10"), so that CLI11's own reading (which takes a
// leading 0 as octal) sees only that.
CLI::Validator decimalIn(int64_t low, int64_t high);

// CLI11 check of a decimal number against a list ("9600, 19200, ..."),
// normalised as decimalIn does.
CLI::Validator oneOf(const std::vector<int32_t>& values, const std::string& what);

// CLI11 check of a baud rate against the rates a card speaks (libaccess::BaudRates).
CLI::Validator baudRateIn();

// Adds an integer option that must be a decimal number in [low, high].
CLI::Option* addRange(CLI::App& app, const std::string& name, int32_t& value, int32_t low, int32_t high,
                      const std::string& description, bool showDefault = true);

}  // namespace kt5200
