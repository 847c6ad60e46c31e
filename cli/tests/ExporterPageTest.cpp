// SPDX-FileCopyrightText: 2026 KT5200 tool suite authors
// SPDX-License-Identifier: GPL-3.0-or-later
//
// The exporter's page, roster and expected controllers, without a network:
// tables of cases, and the page of hostile names and of a full table read back
// by a parser of the format and, where it is installed, by `promtool check metrics`.
#include <gtest/gtest.h>

#include <QString>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "cli/ExporterMetrics.h"
#include "cli/ExporterRoster.h"
#include "libaccess/ControllerLayout.h"

namespace {

using kt5200::Mac;
using signbeacon::PresenceRecord;
namespace field = libaccess::tablerecord;

PresenceRecord record(uint32_t id, const std::string& nameBytes, uint8_t hour = 10, uint8_t minute = 20,
                      uint8_t type = 3) {
  PresenceRecord r{};
  const uint8_t mac[6] = {0x02,
                          0x4B,
                          static_cast<uint8_t>(id >> 24),
                          static_cast<uint8_t>(id >> 16),
                          static_cast<uint8_t>(id >> 8),
                          static_cast<uint8_t>(id)};
  std::memcpy(r.data() + field::kMac, mac, 6);
  const uint8_t lan[4] = {10, 20, static_cast<uint8_t>(id >> 8), static_cast<uint8_t>(id)};
  std::memcpy(r.data() + field::kLanIp, lan, 4);
  std::memcpy(r.data() + field::kName, nameBytes.data(), std::min<std::size_t>(nameBytes.size(), 16));
  r[field::kTypeCode] = type;
  const uint8_t wan[4] = {192, 0, 2, 20};
  std::memcpy(r.data() + field::kWanIp, wan, 4);
  field::setWanPort(r.data(), 30000);
  r[field::kHour] = hour;
  r[field::kMinute] = minute;
  return r;
}

// One sample line of the text format, read back: the name, the labels with
// their values unescaped, the value. False for a line the format does not allow.
struct Sample {
  std::string name;
  std::vector<std::pair<std::string, std::string>> labels;
  std::string value;
};
bool parseSample(const std::string& line, Sample& s) {
  static const std::regex nameRe("^[a-zA-Z_:][a-zA-Z0-9_:]*");
  std::smatch m;
  if (!std::regex_search(line, m, nameRe)) return false;
  s = Sample{m.str(), {}, {}};
  std::size_t i = m.length();
  if (i < line.size() && line[i] == '{') {
    ++i;
    while (i < line.size() && line[i] != '}') {
      const std::size_t eq = line.find('=', i);
      if (eq == std::string::npos || line[eq + 1] != '"') return false;
      const std::string label = line.substr(i, eq - i);
      static const std::regex labelRe("[a-zA-Z_][a-zA-Z0-9_]*");
      if (!std::regex_match(label, labelRe)) return false;
      std::string value;
      std::size_t j = eq + 2;
      for (;; ++j) {
        if (j >= line.size()) return false;
        if (line[j] == '"') break;
        if (line[j] == '\\') {
          ++j;
          if (j >= line.size()) return false;
          if (line[j] == 'n')
            value += '\n';
          else if (line[j] == '\\' || line[j] == '"')
            value += line[j];
          else
            return false;
        } else {
          value += line[j];
        }
      }
      s.labels.emplace_back(label, value);
      i = j + 1;
      if (i < line.size() && line[i] == ',') ++i;
    }
    if (i >= line.size()) return false;
    ++i;
  }
  if (i >= line.size() || line[i] != ' ') return false;
  s.value = line.substr(i + 1);
  static const std::regex valueRe("-?[0-9]+(\\.[0-9]+)?");
  return std::regex_match(s.value, valueRe);
}

// Every line is a HELP, a TYPE or a sample of the last TYPE's family; returns the samples.
std::vector<Sample> readPage(const std::string& page, std::string& problem) {
  std::vector<Sample> samples;
  std::string family;
  std::size_t start = 0;
  while (start < page.size()) {
    const std::size_t end = page.find('\n', start);
    if (end == std::string::npos) {
      problem = "the page does not end with a line feed";
      return samples;
    }
    const std::string line = page.substr(start, end - start);
    start = end + 1;
    if (line.rfind("# HELP ", 0) == 0) continue;
    if (line.rfind("# TYPE ", 0) == 0) {
      family = line.substr(7, line.find(' ', 7) - 7);
      continue;
    }
    Sample s;
    if (!parseSample(line, s)) {
      problem = "not a sample line: [" + line + "]";
      return samples;
    }
    if (s.name != family) {
      problem = "sample " + s.name + " outside its family (" + family + ")";
      return samples;
    }
    samples.push_back(s);
  }
  return samples;
}

std::string label(const Sample& s, const std::string& name) {
  for (const auto& [k, v] : s.labels)
    if (k == name) return v;
  return "<none>";
}

// `promtool check metrics` on the page: its exit status and what it said; -1 when promtool is not installed.
int promtoolCheck(const std::string& page, std::string& said) {
  if (std::system("command -v promtool >/dev/null 2>&1") != 0) return -1;
  char path[] = "/tmp/kt-exporter-page-XXXXXX";
  const int fd = mkstemp(path);
  if (fd < 0) return -1;
  FILE* f = fdopen(fd, "w");
  std::fwrite(page.data(), 1, page.size(), f);
  std::fclose(f);
  FILE* p = popen(("promtool check metrics <" + std::string(path) + " 2>&1").c_str(), "r");
  char buffer[4096];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, p)) > 0) said.append(buffer, n);
  const int status = pclose(p);
  std::remove(path);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 255;
}

std::string page(const std::vector<PresenceRecord>& records, const char* codePage, int hostMinute = 10 * 60 + 20,
                 const kt5200::ExpectedControllers* expected = nullptr) {
  signbeacon::NameDecoder names(codePage);
  kt5200::ScrapeInput input;
  input.records = &records;
  input.expected = expected;
  input.hostMinuteOfDay = hostMinute;
  input.version = "1.2.3";
  kt5200::TableCounters c;
  c.datagrams = 10;
  c.capacity = 4096;
  c.entries = static_cast<uint32_t>(records.size());
  c.running = true;
  input.counters = c;
  return kt5200::exposition(input, names);
}

}  // namespace

TEST(ExporterPage, HostileNamesComeOutAsTheMonitorDecodesThemInLinesEveryParserTakes) {
  struct Case {
    const char* what;
    std::string bytes;
    const char* codePage;
    QString expected;  // as the monitor decodes it
  };
  const std::vector<Case> cases = {
      {"double quotes", "say \"hi\"", "windows-1252", QString::fromUtf8("say \"hi\"")},
      {"backslashes", "a\\b\\\\", "windows-1252", QString::fromUtf8("a\\b\\\\")},
      {"a line feed and a carriage return", "one\ntwo\rthree", "windows-1252", QString::fromUtf8("one\ntwo\rthree")},
      {"control characters", std::string("\x01\x02\x1b[31m\x7f", 8), "windows-1252",
       QString::fromUtf8("\x01\x02\x1b[31m\x7f")},
      {"a closing brace and a comma", "x\"} 1\nfake{a=\"", "windows-1252", QString::fromUtf8("x\"} 1\nfake{a=\"")},
      {"empty", "", "windows-1252", QString()},
      {"all 16 bytes without a NUL", "ABCDEFGHIJKLMNOP", "windows-1252", QString::fromUtf8("ABCDEFGHIJKLMNOP")},
      {"Latin-1 bytes", "Caf\xe9", "windows-1252", QString::fromUtf8("Café")},
      {"GBK", "\xC4\xE3\xBA\xC3", "windows-936", QString::fromUtf8("你好")},
      // Whatever the monitor's decoder makes of these, the page carries it as valid UTF-8.
      {"GBK cut in the middle of a character", "ab\xC4", "windows-936", QString()},
      {"bytes that are no GBK", "\x80\xFF\xFE", "windows-936", QString()},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.what);
    const std::vector<PresenceRecord> records = {record(static_cast<uint32_t>(i), c.bytes)};
    const std::string text = page(records, c.codePage);
    std::string problem;
    const std::vector<Sample> samples = readPage(text, problem);
    ASSERT_TRUE(problem.empty()) << problem << "\n" << text;
    const Sample* info = nullptr;
    for (const Sample& s : samples)
      if (s.name == "kt5200_controller_info") info = &s;
    ASSERT_NE(info, nullptr) << text;
    // The name reads back as decoded: what the monitor shows (invalid bytes replaced, never passed on).
    signbeacon::NameDecoder names(c.codePage);
    const QString decoded = signbeacon::formatCell(records[0], signbeacon::kNameColumn, names);
    if (!c.expected.isNull() || c.bytes.empty()) {
      EXPECT_EQ(decoded, c.expected);
    }
    EXPECT_EQ(label(*info, "name"), decoded.toUtf8().toStdString());
    EXPECT_EQ(QString::fromUtf8(label(*info, "name").c_str()).toUtf8().toStdString(), label(*info, "name"))
        << "not valid UTF-8";
    std::string said;
    const int status = promtoolCheck(text, said);
    if (status >= 0) {
      EXPECT_EQ(status, 0) << said << "\n" << text;
    }
  }
}

TEST(ExporterPage, AFullTableOf4096ControllersIsOneSeriesEachAndPromtoolTakesIt) {
  std::vector<PresenceRecord> records;
  for (uint32_t id = 0; id < 4096; ++id) {
    std::string name = "Sign-" + std::to_string(id);
    if (id % 7 == 0) name = "q\"\\\n" + std::to_string(id);
    records.push_back(
        record(id, name, static_cast<uint8_t>(id % 30), static_cast<uint8_t>(id % 60), static_cast<uint8_t>(id % 5)));
  }
  kt5200::ExpectedControllers expected;
  std::vector<Mac> macs;
  for (const auto& r : records) macs.push_back(kt5200::recordMac(r));
  expected.update(macs);
  const std::string text = page(records, "windows-1252", 600, &expected);
  std::string problem;
  const std::vector<Sample> samples = readPage(text, problem);
  ASSERT_TRUE(problem.empty()) << problem;
  std::map<std::string, std::size_t> perFamily;
  std::map<std::string, int> macsSeen;
  for (const Sample& s : samples) {
    ++perFamily[s.name];
    if (s.name == "kt5200_controller_info") ++macsSeen[label(s, "mac")];
  }
  EXPECT_EQ(perFamily["kt5200_controller_info"], 4096u);
  EXPECT_EQ(macsSeen.size(), 4096u);
  EXPECT_EQ(perFamily["kt5200_controller_up"], 4096u);
  // Hours 24..29 are no time of day: those controllers have no offset series.
  std::size_t withTime = 0;
  for (const auto& r : records) withTime += r[field::kHour] < 24 ? 1 : 0;
  EXPECT_EQ(perFamily["kt5200_controller_clock_offset_seconds"], withTime);
  EXPECT_EQ(perFamily["kt5200_table_controllers"], 1u);
  std::string said;
  const int status = promtoolCheck(text, said);
  if (status < 0) GTEST_SKIP() << "promtool is not installed; the page was read by the test's own parser only";
  EXPECT_EQ(status, 0) << said;
}

TEST(ExporterPage, EveryFamilyHasHelpAndTypeAndTheCountersAreCounters) {
  const std::string text = page({record(1, "One")}, "windows-1252");
  const std::map<std::string, std::string> types = {
      {"kt5200_build_info", "gauge"},
      {"kt5200_table_controllers", "gauge"},
      {"kt5200_table_capacity", "gauge"},
      {"kt5200_table_datagrams_taken_total", "counter"},
      {"kt5200_table_datagrams_malformed_total", "counter"},
      {"kt5200_table_datagrams_dropped_full_total", "counter"},
      {"kt5200_controller_info", "gauge"},
      {"kt5200_controller_clock_offset_seconds", "gauge"},
  };
  for (const auto& [name, type] : types) {
    EXPECT_NE(text.find("# HELP " + name + " "), std::string::npos) << name;
    EXPECT_NE(text.find("# TYPE " + name + " " + type + "\n"), std::string::npos) << name;
  }
  EXPECT_NE(text.find("kt5200_build_info{version=\"1.2.3\"} 1\n"), std::string::npos);
  EXPECT_NE(text.find("kt5200_table_capacity 4096\n"), std::string::npos);
  EXPECT_NE(text.find("kt5200_controller_info{mac=\"02-4B-00-00-00-01\",name=\"One\",type=\"KT5200\","
                      "lan_address=\"10.20.0.1\",wan_address=\"192.0.2.20\",wan_port=\"30000\"} 1\n"),
            std::string::npos)
      << text;
  // Without the library's counters (the maker's library) the counter families are left out, not made up.
  std::vector<PresenceRecord> one = {record(1, "One")};
  signbeacon::NameDecoder names("windows-1252");
  kt5200::ScrapeInput input;
  input.records = &one;
  input.version = "1";
  const std::string bare = kt5200::exposition(input, names);
  EXPECT_EQ(bare.find("_total"), std::string::npos) << bare;
  EXPECT_EQ(bare.find("kt5200_table_capacity"), std::string::npos) << bare;
  EXPECT_NE(bare.find("kt5200_table_controllers 1\n"), std::string::npos) << bare;
}

TEST(ExporterPage, LabelValuesEscapeBackslashQuoteAndLineFeedOnly) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"plain", "plain"}, {"a\\b", "a\\\\b"}, {"\"q\"", "\\\"q\\\""},           {"l1\nl2", "l1\\nl2"}, {"\r\t", "\r\t"},
      {"\\n", "\\\\n"},   {"", ""},           {"\xE4\xBD\xA0", "\xE4\xBD\xA0"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(kt5200::escapeLabelValue(in), out) << in;
}

TEST(ExporterPage, ClockOffsetIsFoldedIntoTwelveHoursEitherWay) {
  struct Case {
    int hour, minute, host;
    std::optional<int> offset;
  };
  const std::vector<Case> cases = {
      {10, 25, 10 * 60 + 20, 5}, {10, 15, 10 * 60 + 20, -5},   {10, 20, 10 * 60 + 20, 0},   {0, 2, 23 * 60 + 58, 4},
      {23, 58, 2, -4},           {22, 20, 10 * 60 + 20, -720}, {22, 19, 10 * 60 + 20, 719}, {0, 0, 0, 0},
      {23, 59, 0, -1},           {24, 0, 0, std::nullopt},     {7, 60, 0, std::nullopt},    {255, 255, 0, std::nullopt},
  };
  for (const Case& c : cases)
    EXPECT_EQ(kt5200::clockOffsetMinutes(static_cast<uint8_t>(c.hour), static_cast<uint8_t>(c.minute), c.host),
              c.offset)
        << c.hour << ":" << c.minute << " at host minute " << c.host;
  const std::string text = page({record(1, "Late", 10, 15)}, "windows-1252", 10 * 60 + 20);
  EXPECT_NE(text.find("kt5200_controller_clock_offset_seconds{mac=\"02-4B-00-00-00-01\"} -300\n"), std::string::npos)
      << text;
}

TEST(ExporterPage, AClockThatHasStoodStillForLongerThanItsMinuteGetsNoOffset) {
  using std::chrono::seconds;
  kt5200::ClockFreshness clocks;
  const auto t0 = std::chrono::steady_clock::time_point() + std::chrono::hours(1);
  const PresenceRecord ticking0 = record(1, "Ticking", 10, 20), silent = record(2, "Silent", 10, 20);
  struct Step {
    seconds at;
    PresenceRecord first;
    std::vector<bool> current;
  };
  const std::vector<Step> steps = {
      {seconds(0), ticking0, {true, true}},
      {seconds(60), record(1, "Ticking", 10, 21), {true, true}},
      {seconds(150), record(1, "Ticking", 10, 22), {true, true}},   // silent's exactly at the limit
      {seconds(151), record(1, "Ticking", 10, 22), {true, false}},  // past it: an old record
      {seconds(200), record(1, "Ticking", 10, 23), {true, false}},
  };
  for (const Step& step : steps) {
    const std::vector<PresenceRecord> records = {step.first, silent};
    EXPECT_EQ(clocks.update(records, t0 + step.at), step.current) << step.at.count() << " s";
  }
  // The page leaves the old one's offset out and keeps the current one's.
  const std::vector<PresenceRecord> records = {record(1, "Ticking", 10, 24), silent};
  const std::vector<bool> current = clocks.update(records, t0 + seconds(260));
  signbeacon::NameDecoder names("windows-1252");
  kt5200::ScrapeInput input;
  input.records = &records;
  input.currentClocks = &current;
  input.hostMinuteOfDay = 10 * 60 + 24;
  const std::string text = kt5200::exposition(input, names);
  EXPECT_NE(text.find("kt5200_controller_clock_offset_seconds{mac=\"02-4B-00-00-00-01\"} 0\n"), std::string::npos)
      << text;
  EXPECT_EQ(text.find("kt5200_controller_clock_offset_seconds{mac=\"02-4B-00-00-00-02\"}"), std::string::npos) << text;
  // A controller that leaves the table and comes back starts afresh.
  EXPECT_EQ(clocks.update({ticking0}, t0 + seconds(300)), std::vector<bool>{true});
  EXPECT_EQ(clocks.update({ticking0, silent}, t0 + seconds(301)), (std::vector<bool>{true, true}));
}

TEST(ExporterRoster, GoodLinesAreReadAndTheFirstBadLineIsNamed) {
  struct Case {
    const char* what;
    std::string text;
    std::string error;  // empty: good
    std::size_t entries;
  };
  const std::vector<Case> cases = {
      {"MACs with names and sites, comments, blanks, CRLF",
       "# roster\n00-1A-2B-03-04-FF Lobby Main\r\n\n  02:4b:54:00:00:01   \"Car park\" \"North \\\"B\\\"\" # west\n"
       "\t# indented comment\n02-4B-54-00-00-02\n",
       "", 3},
      {"empty file", "", "", 0},
      {"a bad MAC", "00-1A-2B-03-04-FF\n00-1A-2B-03-04\n", "2: '00-1A-2B-03-04' is not a MAC", 0},
      {"mixed separators", "00-1A:2B-03-04-FF\n", "1: '00-1A:2B-03-04-FF' is not a MAC", 0},
      {"a MAC twice in other spellings", "00-1a-2b-03-04-ff\n00:1A:2B:03:04:FF\n",
       "2: 00-1A-2B-03-04-FF is listed twice", 0},
      {"too many fields", "00-1A-2B-03-04-FF Main Street Lobby\n", "1: more than MAC, NAME and SITE", 0},
      {"an open quote", "00-1A-2B-03-04-FF \"Lobby\n", "1: a quote is not closed", 0},
      {"a bad escape", "00-1A-2B-03-04-FF \"a\\x\"\n", "1: in quotes, a backslash", 0},
      {"not UTF-8", "00-1A-2B-03-04-FF Caf\xe9\n", "1: not UTF-8 text", 0},
      {"a NUL byte", std::string("00-1A-2B-03-04-FF a\0b\n", 22), "1: a NUL byte", 0},
      {"a quote in a word", "00-1A-2B-03-04-FF ab\"c\"\n", "1: a quote inside a word", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const kt5200::RosterResult r = kt5200::parseRoster(c.text);
    if (c.error.empty()) {
      EXPECT_EQ(r.error, "");
      EXPECT_EQ(r.entries.size(), c.entries);
    } else {
      EXPECT_EQ(r.error.rfind(c.error, 0), 0u) << r.error;
      EXPECT_TRUE(r.entries.empty());
    }
  }
  const kt5200::RosterResult good = kt5200::parseRoster(cases[0].text);
  ASSERT_EQ(good.entries.size(), 3u);
  EXPECT_EQ(kt5200::macText(good.entries[0].mac), "00-1A-2B-03-04-FF");
  EXPECT_EQ(good.entries[0].name, "Lobby");
  EXPECT_EQ(good.entries[0].site, "Main");
  EXPECT_EQ(kt5200::macText(good.entries[1].mac), "02-4B-54-00-00-01");
  EXPECT_EQ(good.entries[1].name, "Car park");
  EXPECT_EQ(good.entries[1].site, "North \"B\"");
  EXPECT_EQ(good.entries[2].name, "");
}

TEST(ExporterExpected, ARosterShowsItsSilentControllersAsDownAndOnlyThem) {
  const kt5200::RosterResult roster = kt5200::parseRoster("02-4B-00-00-00-01 One Here\n02-4B-00-00-00-02 Two There\n");
  kt5200::ExpectedControllers expected(roster.entries);
  const Mac one = kt5200::recordMac(record(1, "")), two = kt5200::recordMac(record(2, "")),
            stranger = kt5200::recordMac(record(3, ""));
  expected.update({one, stranger});
  auto items = expected.items();
  ASSERT_EQ(items.size(), 2u);  // the stranger is not on the roster
  EXPECT_TRUE(items[0].up);
  EXPECT_FALSE(items[1].up);  // never seen, yet expected: down, not missing
  ASSERT_NE(items[1].entry, nullptr);
  EXPECT_EQ(items[1].entry->site, "There");
  expected.update({two});
  items = expected.items();
  EXPECT_FALSE(items[0].up);
  EXPECT_TRUE(items[1].up);

  const std::string text = page({record(2, "")}, "windows-1252", 600, &expected);
  EXPECT_NE(text.find("kt5200_controller_up{mac=\"02-4B-00-00-00-01\",name=\"One\",site=\"Here\"} 0\n"),
            std::string::npos)
      << text;
}

TEST(ExporterExpected, WithoutARosterEverySeenMacStaysExpectedUpToTheBound) {
  kt5200::ExpectedControllers expected;
  const Mac one = kt5200::recordMac(record(1, "")), two = kt5200::recordMac(record(2, ""));
  expected.update({one, two});
  expected.update({two});
  auto items = expected.items();
  ASSERT_EQ(items.size(), 2u);
  EXPECT_FALSE(items[0].up);  // went silent: still there, as down
  EXPECT_TRUE(items[1].up);

  // A flood of made-up MACs cannot make the list grow without end: the ones
  // silent longest go first, the ones in the table stay.
  std::vector<Mac> flood;
  for (uint32_t id = 100; id < 100 + kt5200::ExpectedControllers::kMaxRemembered; ++id)
    flood.push_back(kt5200::recordMac(record(id, "")));
  expected.update(flood);
  items = expected.items();
  EXPECT_EQ(items.size(), kt5200::ExpectedControllers::kMaxRemembered);
  EXPECT_EQ(expected.forgotten(), 2u);
  for (const auto& item : items) EXPECT_TRUE(item.up);
}
