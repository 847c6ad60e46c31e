// SPDX-FileCopyrightText: 2026 KT5200 tool suite authors
// SPDX-License-Identifier: GPL-3.0-or-later
//
// The exporter's page for server-table records of any content, in any code
// page: every line is a comment or a sample whose label values are closed
// quotes with only the format's three escapes, in valid UTF-8.
#include <QString>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "cli/ExporterMetrics.h"

namespace {

void checkSample(const std::string& line) {
  std::size_t i = line.find('{');
  if (i == std::string::npos) return;
  ++i;
  while (line[i] != '}') {
    const std::size_t eq = line.find("=\"", i);
    if (eq == std::string::npos) std::abort();
    std::size_t j = eq + 2;
    for (; j < line.size() && line[j] != '"'; ++j) {
      if (line[j] == '\\') {
        ++j;
        if (j >= line.size() || (line[j] != '\\' && line[j] != '"' && line[j] != 'n')) std::abort();
      }
    }
    if (j >= line.size()) std::abort();
    i = j + 1;
    if (line[i] == ',') ++i;
  }
  if (line.compare(i, 2, "} ") != 0) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  static const char* const kCodePages[] = {"windows-1252", "windows-936", "windows-950", "windows-932", "windows-949"};
  signbeacon::NameDecoder names(kCodePages[data[0] % 5]);
  const int hostMinute = (data[1] * 256 + data[2]) % 1440;
  std::vector<signbeacon::PresenceRecord> records;
  for (std::size_t at = 3; at + libaccess::kServerTableRecordSize <= size; at += libaccess::kServerTableRecordSize) {
    signbeacon::PresenceRecord r;
    std::memcpy(r.data(), data + at, r.size());
    records.push_back(r);
  }
  kt5200::ExpectedControllers expected;
  std::vector<kt5200::Mac> macs;
  for (const auto& r : records) macs.push_back(kt5200::recordMac(r));
  expected.update(macs);
  kt5200::ScrapeInput input;
  input.records = &records;
  input.expected = &expected;
  input.hostMinuteOfDay = hostMinute;
  input.version = "fuzz";
  const std::string page = kt5200::exposition(input, names);
  if (QString::fromUtf8(page.data(), static_cast<qsizetype>(page.size())).toUtf8().toStdString() != page) std::abort();
  std::size_t start = 0;
  while (start < page.size()) {
    const std::size_t end = page.find('\n', start);
    if (end == std::string::npos) std::abort();
    const std::string line = page.substr(start, end - start);
    if (line.rfind("# HELP kt5200_", 0) != 0 && line.rfind("# TYPE kt5200_", 0) != 0) {
      if (line.rfind("kt5200_", 0) != 0) std::abort();
      checkSample(line);
    }
    start = end + 1;
  }
  return 0;
}
