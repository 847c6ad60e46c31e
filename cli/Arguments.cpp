#include "cli/Arguments.h"

#include <cctype>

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

CLI::Validator oneOf(const std::vector<int32_t>& values, const std::string& what) {
  std::string list;
  for (int32_t v : values) list += (list.empty() ? "" : ", ") + std::to_string(v);
  return CLI::Validator(
      [values, list, what](std::string& text) -> std::string {
        for (int32_t v : values)
          if (text == std::to_string(v)) return {};
        return what + " " + text + " is not one of " + list;
      },
      "one of " + list, what);
}

CLI::Option* addRange(CLI::App& app, const std::string& name, int32_t& value, int32_t low, int32_t high,
                      const std::string& description, bool showDefault) {
  CLI::Option* option = app.add_option(name, value, description)->check(CLI::Range(low, high));
  if (showDefault) option->capture_default_str();
  return option;
}

}  // namespace kt5200
