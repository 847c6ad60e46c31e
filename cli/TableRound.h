// SPDX-FileCopyrightText: 2026 KT5200 tool suite authors
// SPDX-License-Identifier: GPL-3.0-or-later
//
// One round of reading the controller library's server table, as `kt5200
// monitor` (and everything else that lists the controllers) makes it: the time
// of the walk, the records, and whether the listing can be incomplete because
// the table was full.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "cli/LibraryServerTable.h"
#include "signbeacon/core/PresenceRecord.h"

namespace kt5200 {

// The most controllers the library's server table holds; a walk that returns
// this many may have left others out.
constexpr std::size_t kServerTableCapacity = 4096;

// How long a one-shot listing listens before it walks the table: longer than
// the 3 s between two announcements of a controller, with room for a late one.
constexpr int kDefaultListenSeconds = 5;

struct TableRound {
  std::chrono::system_clock::time_point walkedAt;
  std::vector<signbeacon::PresenceRecord> records;
  // Presence datagrams of newcomers the library turned away because its table
  // was full: since the table started, and since the round before (nothing
  // when the library cannot tell).
  std::optional<uint64_t> dropped;
  uint64_t newlyDropped = 0;

  bool full() const { return records.size() >= kServerTableCapacity; }
  // Controllers that report may be missing from this round.
  bool incomplete() const { return full() || newlyDropped > 0; }
};

// Walks the table once; `previous` (null for the first round) gives the count
// of turned-away datagrams the new ones are counted from.
TableRound walkRound(LibraryServerTable& table, const TableRound* previous);

// Why the round may be incomplete, in one line ("the server table is full:
// ..."); empty when it is complete.
std::string incompleteText(const TableRound& round);

// The walk's time in UTC with milliseconds, "2026-12-31T16:05:01.234Z".
std::string walkTimeText(const TableRound& round);

}  // namespace kt5200
