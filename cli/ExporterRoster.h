// SPDX-FileCopyrightText: 2026 KT5200 tool suite authors
// SPDX-License-Identifier: GPL-3.0-or-later
//
// The controllers an exporter expects, so that one that went silent (and left
// the server table) still shows, as down, and is not confused with one that
// never existed.
//
// Roster file (--expect FILE), UTF-8, one controller a line:
//     MAC [NAME [SITE]]
// MAC as the monitor shows it (00-1A-2B-03-04-FF) or with colons, any case;
// NAME and SITE are words, or "quoted text" with \" and \\ inside. Blank lines
// and lines whose first non-blank character is # are comments. A MAC may appear
// only once.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace kt5200 {

using Mac = std::array<uint8_t, 6>;

// "00-1A-2B-03-04-FF", as the monitor's MAC column.
std::string macText(const Mac& mac);
// "00-1A-2B-03-04-FF" or "00:1a:2b:03:04:ff"; nothing for any other text.
std::optional<Mac> parseMac(const std::string& text);

struct RosterEntry {
  Mac mac{};
  std::string name;
  std::string site;
};

struct RosterResult {
  std::vector<RosterEntry> entries;  // in file order
  std::string error;                 // "LINE: reason" for the first bad line; empty when all were good
};

// The roster in a file's text. Any bad line makes the whole roster bad.
RosterResult parseRoster(const std::string& text);

// The expected controllers and whether each is in the table now. With a
// roster: exactly its MACs. Without: every MAC seen since the start, up to
// kMaxRemembered; past that, the one silent longest is forgotten first.
class ExpectedControllers {
 public:
  static constexpr std::size_t kMaxRemembered = 8192;

  ExpectedControllers() = default;
  explicit ExpectedControllers(std::vector<RosterEntry> roster);

  bool hasRoster() const { return hasRoster_; }
  // One walk's MACs; `walk` counts the walks.
  void update(const std::vector<Mac>& present);

  struct Item {
    const RosterEntry* entry;  // the roster's line; null without a roster
    Mac mac;
    bool up;
  };
  // In MAC order.
  std::vector<Item> items() const;
  std::size_t forgotten() const { return forgotten_; }

 private:
  struct State {
    bool up = false;
    uint64_t lastWalk = 0;  // the walk that last saw it
    int rosterIndex = -1;
  };
  bool hasRoster_ = false;
  std::vector<RosterEntry> roster_;
  std::map<Mac, State> known_;
  uint64_t walks_ = 0;
  std::size_t forgotten_ = 0;
};

}  // namespace kt5200
