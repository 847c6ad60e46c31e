// SPDX-FileCopyrightText: 2026 KT5200 tool suite authors
// SPDX-License-Identifier: GPL-3.0-or-later
//
// kt5200 clock --textfile FILE: the outcome of each sync for node_exporter's
// textfile collector, in the Prometheus text format, per path (serial,
// network): when it was last tried, when it last succeeded, and how the last
// one ended. The file is replaced whole (written beside it, then renamed), so
// the collector never reads half of it; what it held for the other path, and
// this path's last success, are carried over from it.
#pragma once

#include <cstdint>
#include <map>
#include <string>

namespace kt5200 {

// How one sync ended, as the textfile's outcome label says it.
enum class SyncOutcome { Sent, OpenFailed, SendFailed, NoAdapter };
const char* outcomeName(SyncOutcome outcome);

struct PathRecord {
  double lastAttempt = 0;  // seconds since 1970
  double lastSuccess = 0;  // 0: never
  std::string outcome;     // outcomeName of the last sync
};
using SyncRecords = std::map<std::string, PathRecord>;  // by path: "serial", "network"

// The records a file of ours holds (lines of other metrics, or damaged ones, are left out).
SyncRecords parseSyncTextfile(const std::string& text);
std::string formatSyncTextfile(const SyncRecords& records);

// Writes `text` to `file` by a temporary file beside it ("FILE.tmp") and a
// rename (ClockTextfile_posix.cpp, ClockTextfile_windows.cpp), so a reader sees
// the old file or the new one, never part of one; false with the reason in
// `error`, the temporary file removed.
bool replaceTextFile(const std::string& file, const std::string& text, std::string& error);

// Records one sync of `path` at `now` into FILE, keeping what FILE held for the
// other path. False with the reason; FILE is then as it was.
bool recordSync(const std::string& file, const std::string& path, SyncOutcome outcome, double now, std::string& error);

}  // namespace kt5200
