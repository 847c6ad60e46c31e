// SPDX-FileCopyrightText: 2026 KT5200 tool suite authors
// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/ClockTextfile.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>

namespace kt5200 {

namespace {

constexpr const char* kOutcomes[] = {"sent", "open_failed", "send_failed", "no_adapter"};

std::string number(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.3f", value);
  return text;
}

}  // namespace

const char* outcomeName(SyncOutcome outcome) { return kOutcomes[static_cast<int>(outcome)]; }

SyncRecords parseSyncTextfile(const std::string& text) {
  static const std::regex line(
      "^kt5200_clock_(last_attempt_timestamp_seconds|last_success_timestamp_seconds|last_outcome)"
      "\\{path=\"(serial|network)\"(,outcome=\"([a-z_]+)\")?\\} ([0-9]+(\\.[0-9]+)?)$");
  SyncRecords records;
  std::istringstream in(text);
  std::string l;
  while (std::getline(in, l)) {
    std::smatch m;
    if (!std::regex_match(l, m, line)) continue;
    PathRecord& r = records[m[2]];
    const double value = std::strtod(m[5].str().c_str(), nullptr);
    if (m[1] == "last_attempt_timestamp_seconds") r.lastAttempt = value;
    if (m[1] == "last_success_timestamp_seconds") r.lastSuccess = value;
    if (m[1] == "last_outcome" && value == 1 && m[4].matched) r.outcome = m[4];
  }
  return records;
}

std::string formatSyncTextfile(const SyncRecords& records) {
  std::string out;
  out +=
      "# HELP kt5200_clock_last_attempt_timestamp_seconds When kt5200 clock last tried to set the controllers' "
      "clocks over the path.\n# TYPE kt5200_clock_last_attempt_timestamp_seconds gauge\n";
  for (const auto& [path, r] : records)
    out += "kt5200_clock_last_attempt_timestamp_seconds{path=\"" + path + "\"} " + number(r.lastAttempt) + "\n";
  out +=
      "# HELP kt5200_clock_last_success_timestamp_seconds When kt5200 clock last sent the clock over the path "
      "(0: never since the file was made).\n# TYPE kt5200_clock_last_success_timestamp_seconds gauge\n";
  for (const auto& [path, r] : records)
    out += "kt5200_clock_last_success_timestamp_seconds{path=\"" + path + "\"} " + number(r.lastSuccess) + "\n";
  out +=
      "# HELP kt5200_clock_last_outcome How the last sync over the path ended: 1 for its outcome, 0 for the "
      "others.\n# TYPE kt5200_clock_last_outcome gauge\n";
  for (const auto& [path, r] : records)
    for (const char* outcome : kOutcomes)
      out += "kt5200_clock_last_outcome{path=\"" + path + "\",outcome=\"" + outcome + "\"} " +
             (r.outcome == outcome ? "1" : "0") + "\n";
  return out;
}

bool recordSync(const std::string& file, const std::string& path, SyncOutcome outcome, double now, std::string& error) {
  SyncRecords records;
  try {
    std::ifstream in(file, std::ios::binary);
    if (in) records = parseSyncTextfile(std::string(std::istreambuf_iterator<char>(in), {}));
  } catch (const std::exception&) {
    // A folder, or a file that breaks off while read: not one to replace.
    error = "cannot read " + file + " (a folder, or unreadable)";
    return false;
  }
  PathRecord& r = records[path];
  r.lastAttempt = now;
  if (outcome == SyncOutcome::Sent) r.lastSuccess = now;
  r.outcome = outcomeName(outcome);
  return replaceTextFile(file, formatSyncTextfile(records), error);
}

}  // namespace kt5200
