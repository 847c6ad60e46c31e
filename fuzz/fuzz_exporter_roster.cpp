// SPDX-FileCopyrightText: 2026 KT5200 tool suite authors
// SPDX-License-Identifier: GPL-3.0-or-later
//
// Roster files (kt5200 exporter --expect) as anyone may have written them: a
// file is either all good, with unique MACs and UTF-8 names, or refused with
// the number of a line it has.
#include <cstdlib>
#include <set>
#include <string>

#include "cli/ExporterRoster.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const kt5200::RosterResult r = kt5200::parseRoster(text);
  std::size_t lines = 1;
  for (char c : text) lines += c == '\n';
  if (!r.error.empty()) {
    if (!r.entries.empty()) std::abort();
    const std::size_t number = std::strtoul(r.error.c_str(), nullptr, 10);
    if (number < 1 || number > lines) std::abort();
    return 0;
  }
  std::set<kt5200::Mac> macs;
  for (const kt5200::RosterEntry& e : r.entries) {
    if (!macs.insert(e.mac).second) std::abort();
    if (kt5200::parseMac(kt5200::macText(e.mac)) != e.mac) std::abort();
  }
  return 0;
}
