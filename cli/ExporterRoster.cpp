// SPDX-FileCopyrightText: 2026 KT5200 tool suite authors
// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/ExporterRoster.h"

#include <algorithm>
#include <cstdio>
#include <set>

namespace kt5200 {

namespace {

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// True when the bytes are well-formed UTF-8 (no overlong forms, no surrogates).
bool validUtf8(const std::string& s) {
  std::size_t i = 0;
  while (i < s.size()) {
    const auto c = static_cast<unsigned char>(s[i]);
    std::size_t n = 0;
    uint32_t cp = 0;
    if (c < 0x80) {
      ++i;
      continue;
    } else if ((c & 0xE0) == 0xC0) {
      n = 1;
      cp = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
      n = 2;
      cp = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
      n = 3;
      cp = c & 0x07;
    } else {
      return false;
    }
    for (std::size_t k = 1; k <= n; ++k) {
      if (i + k >= s.size()) return false;
      const auto d = static_cast<unsigned char>(s[i + k]);
      if ((d & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (d & 0x3F);
    }
    const uint32_t least[] = {0, 0x80, 0x800, 0x10000};
    if (cp < least[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    i += n + 1;
  }
  return true;
}

// Splits a line into words and "quoted texts"; false with a reason.
bool splitFields(const std::string& line, std::vector<std::string>& fields, std::string& error) {
  std::size_t i = 0;
  while (i < line.size()) {
    if (line[i] == ' ' || line[i] == '\t') {
      ++i;
      continue;
    }
    if (line[i] == '#') return true;  // the rest is a comment
    std::string field;
    if (line[i] == '"') {
      ++i;
      bool closed = false;
      while (i < line.size()) {
        const char c = line[i++];
        if (c == '"') {
          closed = true;
          break;
        }
        if (c == '\\') {
          if (i >= line.size() || (line[i] != '"' && line[i] != '\\')) {
            error = "in quotes, a backslash must be followed by \" or \\";
            return false;
          }
          field += line[i++];
        } else {
          field += c;
        }
      }
      if (!closed) {
        error = "a quote is not closed";
        return false;
      }
      if (i < line.size() && line[i] != ' ' && line[i] != '\t') {
        error = "text follows a closing quote without a blank";
        return false;
      }
    } else {
      while (i < line.size() && line[i] != ' ' && line[i] != '\t') {
        if (line[i] == '"') {
          error = "a quote inside a word";
          return false;
        }
        field += line[i++];
      }
    }
    fields.push_back(field);
  }
  return true;
}

}  // namespace

std::string macText(const Mac& mac) {
  char text[18];
  std::snprintf(text, sizeof text, "%02X-%02X-%02X-%02X-%02X-%02X", mac[0], mac[1], mac[2], mac[3], mac[4], mac[5]);
  return text;
}

std::optional<Mac> parseMac(const std::string& text) {
  if (text.size() != 17) return std::nullopt;
  const char separator = text[2];
  if (separator != '-' && separator != ':') return std::nullopt;
  Mac mac{};
  for (int i = 0; i < 6; ++i) {
    const int high = hexDigit(text[static_cast<std::size_t>(i * 3)]);
    const int low = hexDigit(text[static_cast<std::size_t>(i * 3 + 1)]);
    if (high < 0 || low < 0) return std::nullopt;
    if (i < 5 && text[static_cast<std::size_t>(i * 3 + 2)] != separator) return std::nullopt;
    mac[static_cast<std::size_t>(i)] = static_cast<uint8_t>(high * 16 + low);
  }
  return mac;
}

RosterResult parseRoster(const std::string& text) {
  RosterResult result;
  std::set<Mac> seen;
  std::size_t start = 0;
  int lineNumber = 0;
  const auto bad = [&](const std::string& why) {
    result.entries.clear();
    result.error = std::to_string(lineNumber) + ": " + why;
    return result;
  };
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    start = end + 1;
    ++lineNumber;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.find('\0') != std::string::npos) return bad("a NUL byte");
    if (!validUtf8(line)) return bad("not UTF-8 text");
    std::vector<std::string> fields;
    std::string error;
    if (!splitFields(line, fields, error)) return bad(error);
    if (fields.empty()) continue;
    if (fields.size() > 3) return bad("more than MAC, NAME and SITE (quote a name or site that has blanks)");
    const std::optional<Mac> mac = parseMac(fields[0]);
    if (!mac) return bad("'" + fields[0] + "' is not a MAC address such as 00-1A-2B-03-04-FF");
    if (!seen.insert(*mac).second) return bad(macText(*mac) + " is listed twice");
    RosterEntry entry;
    entry.mac = *mac;
    if (fields.size() > 1) entry.name = fields[1];
    if (fields.size() > 2) entry.site = fields[2];
    result.entries.push_back(entry);
  }
  return result;
}

ExpectedControllers::ExpectedControllers(std::vector<RosterEntry> roster)
    : hasRoster_(true), roster_(std::move(roster)) {
  for (std::size_t i = 0; i < roster_.size(); ++i) known_[roster_[i].mac].rosterIndex = static_cast<int>(i);
}

void ExpectedControllers::update(const std::vector<Mac>& present) {
  ++walks_;
  for (auto& [mac, state] : known_) state.up = false;
  for (const Mac& mac : present) {
    auto it = known_.find(mac);
    if (it == known_.end()) {
      if (hasRoster_) continue;  // not on the roster: only the info series shows it
      it = known_.emplace(mac, State{}).first;
    }
    it->second.up = true;
    it->second.lastWalk = walks_;
  }
  // Without a roster the remembered MACs are bounded: the table turns away at
  // most its capacity at a time, but MACs seen over months need not be.
  if (!hasRoster_ && known_.size() > kMaxRemembered) {
    std::vector<std::map<Mac, State>::iterator> silent;
    for (auto it = known_.begin(); it != known_.end(); ++it)
      if (!it->second.up) silent.push_back(it);
    std::stable_sort(silent.begin(), silent.end(),
                     [](const auto& a, const auto& b) { return a->second.lastWalk < b->second.lastWalk; });
    const std::size_t excess = std::min(silent.size(), known_.size() - kMaxRemembered);
    for (std::size_t i = 0; i < excess; ++i) known_.erase(silent[i]);
    forgotten_ += excess;
  }
}

std::vector<ExpectedControllers::Item> ExpectedControllers::items() const {
  std::vector<Item> out;
  out.reserve(known_.size());
  for (const auto& [mac, state] : known_)
    out.push_back(
        {state.rosterIndex >= 0 ? &roster_[static_cast<std::size_t>(state.rosterIndex)] : nullptr, mac, state.up});
  return out;
}

}  // namespace kt5200
