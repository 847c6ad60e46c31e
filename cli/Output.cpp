// SPDX-FileCopyrightText: 2026 KT5200 tool suite authors
// SPDX-License-Identifier: GPL-3.0-or-later

#include "cli/Output.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <utility>

#include "cli/Kt5200.h"

namespace kt5200 {

void printLine(const std::string& line) {
  errno = 0;
  const bool written = std::fwrite(line.data(), 1, line.size(), stdout) == line.size() &&
                       std::fputc('\n', stdout) != EOF && std::fflush(stdout) == 0 && !std::ferror(stdout);
  if (written) return;
  const int error = errno;
  throw OutputFailed(std::string("the output could not be written") +
                     (error != 0 ? std::string(": ") + std::strerror(error) : std::string()));
}

namespace {

// The length of the UTF-8 sequence at `i` and its code point; 0 when the bytes
// there are not a well-formed sequence (overlong forms and surrogates included).
std::size_t decodeUtf8(const std::string& s, std::size_t i, char32_t& c) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned char b = byte(i);
  std::size_t length = 0;
  char32_t min = 0;
  if (b < 0x80) {
    c = b;
    return 1;
  }
  if ((b & 0xE0) == 0xC0) {
    length = 2, c = b & 0x1F, min = 0x80;
  } else if ((b & 0xF0) == 0xE0) {
    length = 3, c = b & 0x0F, min = 0x800;
  } else if ((b & 0xF8) == 0xF0) {
    length = 4, c = b & 0x07, min = 0x10000;
  } else {
    return 0;
  }
  if (i + length > s.size()) return 0;
  for (std::size_t k = 1; k < length; ++k) {
    if ((byte(i + k) & 0xC0) != 0x80) return 0;
    c = (c << 6) | (byte(i + k) & 0x3F);
  }
  if (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return 0;
  return length;
}

constexpr std::pair<char32_t, const char*> kNamedEscapes[] = {
    {'\a', "\\a"}, {'\b', "\\b"}, {'\t', "\\t"}, {'\n', "\\n"},
    {'\v', "\\v"}, {'\f', "\\f"}, {'\r', "\\r"}, {0x1B, "\\e"},
};

// Code points that print nothing and change how a terminal shows what follows.
bool invisibleFormat(char32_t c) {
  return (c >= 0x80 && c <= 0x9F) || c == 0xAD || c == 0x061C || (c >= 0x200B && c <= 0x200F) ||
         (c >= 0x2028 && c <= 0x202E) || (c >= 0x2060 && c <= 0x206F) || c == 0xFEFF || (c >= 0xFFF9 && c <= 0xFFFB);
}

}  // namespace

std::string printableText(const std::string& utf8, Backslashes backslashes) {
  std::string out;
  out.reserve(utf8.size());
  char escape[16];
  for (std::size_t i = 0; i < utf8.size();) {
    char32_t c = 0;
    const std::size_t length = decodeUtf8(utf8, i, c);
    if (length == 0) {
      std::snprintf(escape, sizeof escape, "\\x%02X", static_cast<unsigned char>(utf8[i]));
      out += escape;
      ++i;
      continue;
    }
    const char* named = nullptr;
    if (c == '\\' && backslashes == Backslashes::Escaped) named = "\\\\";
    for (const auto& [code, text] : kNamedEscapes)
      if (c == code) named = text;
    if (named) {
      out += named;
    } else if (c < 0x20 || c == 0x7F) {
      std::snprintf(escape, sizeof escape, "\\x%02X", static_cast<unsigned>(c));
      out += escape;
    } else if (invisibleFormat(c)) {
      std::snprintf(escape, sizeof escape, "\\u%04X", static_cast<unsigned>(c));
      out += escape;
    } else {
      out.append(utf8, i, length);
    }
    i += length;
  }
  return out;
}

int fail(const char* command, const std::string& reason, int status) {
  std::fflush(stdout);
  const std::string text = printableText(reason, Backslashes::Kept);
  if (*command)
    std::fprintf(stderr, "kt5200 %s: %s\n", command, text.c_str());
  else
    std::fprintf(stderr, "kt5200: %s\n", text.c_str());
  std::fflush(stderr);
  return status;
}

}  // namespace kt5200
