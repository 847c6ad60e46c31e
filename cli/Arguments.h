// Argument checks shared by the subcommands: the texts and values the windows'
// pick lists offer, so a command line asks for nothing a window could not.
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

// CLI11 check of a value against a list ("9600, 19200, ...").
CLI::Validator oneOf(const std::vector<int32_t>& values, const std::string& what);

// Adds an integer option that must lie in [low, high].
CLI::Option* addRange(CLI::App& app, const std::string& name, int32_t& value, int32_t low, int32_t high,
                      const std::string& description, bool showDefault = true);

}  // namespace kt5200
