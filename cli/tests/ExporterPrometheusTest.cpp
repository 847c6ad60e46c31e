// SPDX-FileCopyrightText: 2026 KT5200 tool suite authors
// SPDX-License-Identifier: GPL-3.0-or-later
//
// kt5200 exporter scraped by Debian's real Prometheus, in a network namespace
// of the test's own (loopback only, gone with the test's process): two
// exporters on two UDP ports (two sites), cardsim announcing to both, one
// Prometheus scraping both every second with the alert rules loaded. What the
// test knows it asks Prometheus's HTTP API, polling with a deadline.
#include <gtest/gtest.h>
#include <httplib.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "Kt5200Process.h"
#include "cardsim/testing/CardsimProcess.h"
#include "testsupport/Environment.h"
#include "testsupport/NetNamespace.h"
#include "testsupport/Prerequisites.h"

using cardsim::testing::CardsimProcess;
using testsupport::Sandbox;

namespace {

using Clock = std::chrono::steady_clock;
constexpr std::chrono::seconds kDeadline{40};

// This process (and every child it starts) in a network namespace of its own, with loopback up.
// One instant query; the result vector, or nothing while Prometheus cannot answer.
std::optional<nlohmann::json> query(const std::string& expression) {
  httplib::Client client("127.0.0.1", 9090);
  client.set_connection_timeout(2);
  client.set_read_timeout(5);
  const httplib::Result r = client.Get("/api/v1/query", httplib::Params{{"query", expression}}, httplib::Headers{});
  if (!r || r->status != 200) return std::nullopt;
  const nlohmann::json answer = nlohmann::json::parse(r->body, nullptr, false);
  if (answer.is_discarded() || answer.value("status", "") != "success") return std::nullopt;
  return answer["data"]["result"];
}

// Asks until `accept` takes the result or the deadline passes; the last result for the message.
bool waitFor(const std::string& expression, const std::function<bool(const nlohmann::json&)>& accept,
             std::string& last) {
  const auto end = Clock::now() + kDeadline;
  do {
    const std::optional<nlohmann::json> result = query(expression);
    last = result ? result->dump() : "(no answer)";
    if (result && accept(*result)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  } while (Clock::now() < end);
  return false;
}

// A one-sample result whose value is `value`.
std::function<bool(const nlohmann::json&)> isValue(double value) {
  return [value](const nlohmann::json& result) {
    return result.size() == 1 && std::stod(result[0]["value"][1].get<std::string>()) == value;
  };
}

}  // namespace

TEST(ExporterWithPrometheus, TwoSitesAreScrapedCountedPerInstanceAndASilentControllerGoesDown) {
  const std::optional<std::string> prometheus = testsupport::findProgram("prometheus");
  if (!prometheus) GTEST_SKIP() << "prometheus is not installed (Debian package prometheus)";
  std::string why;
  if (!testsupport::enterOwnNetworkNamespace(why)) GTEST_SKIP() << "no network namespace of our own: " << why;

  Sandbox box;
  for (const char* folder : {"/late", "/south"}) ::mkdir((box.portsDir() + folder).c_str(), 0700);
  // The namespace is ours alone: fixed ports cannot clash with anything.
  CardsimProcess northSigns({"--ports", box.portsDir(), "--announce", "127.0.0.1:30001", "--controllers", "3",
                             "--interval", "200", "--quiet"},
                            box.environment());
  CardsimProcess lateSign({"--ports", box.portsDir() + "/late", "--announce", "127.0.0.1:30001", "--controller",
                           "mac=02-00-00-00-00-05,name=Late \"5\",clock=+5", "--interval", "200", "--quiet"},
                          box.environment());
  CardsimProcess southSigns({"--ports", box.portsDir() + "/south", "--announce", "127.0.0.1:30002", "--controllers",
                             "2", "--interval", "200", "--quiet"},
                            box.environment());
  ASSERT_TRUE(northSigns.start()) << northSigns.diagnostics();
  ASSERT_TRUE(lateSign.start()) << lateSign.diagnostics();
  ASSERT_TRUE(southSigns.start()) << southSigns.diagnostics();

  // A short minute: a silent controller leaves the north table about 300 ms after its last announcement.
  std::vector<std::string> env = box.environment();
  env.push_back("PANELCORE_MINUTE_MS=300");
  CardsimProcess north({"exporter", "--listen", "127.0.0.1:9452", "--udp-port", "30001", "--life-cycle", "1"}, env,
                       kt5200::testing::kt5200Path());
  CardsimProcess south({"exporter", "--listen", "127.0.0.1:9453", "--udp-port", "30002"}, box.environment(),
                       kt5200::testing::kt5200Path());
  ASSERT_TRUE(north.launch());
  ASSERT_TRUE(south.launch());
  ASSERT_TRUE(north.waitForLine("serving http://127.0.0.1:9452/metrics")) << north.diagnostics();
  ASSERT_TRUE(south.waitForLine("serving http://127.0.0.1:9453/metrics")) << south.diagnostics();

  const std::string config = box.root() + "/prometheus.yml";
  {
    std::ofstream out(config);
    out << "global:\n  scrape_interval: 1s\n  evaluation_interval: 1s\n"
        << "rule_files:\n  - " << KT_SOURCE_DIR << "/dist/prometheus/kt5200.rules.yml\n"
        << "scrape_configs:\n  - job_name: kt5200\n    static_configs:\n"
        << "      - targets: ['127.0.0.1:9452', '127.0.0.1:9453']\n";
  }
  CardsimProcess server({"--config.file=" + config, "--storage.tsdb.path=" + box.root() + "/tsdb",
                         "--web.listen-address=127.0.0.1:9090", "--log.level=warn"},
                        {}, *prometheus);
  ASSERT_TRUE(server.launch());

  std::string last;
  // Both exporters are up, and the fleet's count is the sum of the sites'.
  EXPECT_TRUE(waitFor("sum(up{job=\"kt5200\"})", isValue(2), last)) << last << "\n" << server.diagnostics();
  EXPECT_TRUE(waitFor("count(kt5200_controller_info)", isValue(6), last)) << last;
  ASSERT_TRUE(waitFor(
      "count by (instance) (kt5200_controller_info)",
      [](const nlohmann::json& result) {
        std::map<std::string, std::string> perInstance;
        for (const auto& s : result) perInstance[s["metric"]["instance"]] = s["value"][1];
        return perInstance == std::map<std::string, std::string>{{"127.0.0.1:9452", "4"}, {"127.0.0.1:9453", "2"}};
      },
      last))
      << last;
  // The name reached Prometheus as announced, quotes and all.
  EXPECT_TRUE(waitFor("kt5200_controller_info{name=\"Late \\\"5\\\"\", type=\"Vantrixel\"}", isValue(1), last)) << last;
  // The late controller's clock, 5 minutes ahead of the host's.
  EXPECT_TRUE(waitFor("kt5200_controller_clock_offset_seconds{mac=\"02-00-00-00-00-05\"}", isValue(300), last)) << last;
  EXPECT_TRUE(waitFor("kt5200_controller_up{mac=\"02-00-00-00-00-05\"}", isValue(1), last)) << last;
  // The library's counters arrive too.
  EXPECT_TRUE(waitFor(
      "kt5200_table_datagrams_taken_total{instance=\"127.0.0.1:9452\"} > 10",
      [](const nlohmann::json& result) { return result.size() == 1; }, last))
      << last;

  // The late one stops: it leaves the table and is down, not gone; the others stay up.
  lateSign.stop();
  EXPECT_TRUE(waitFor("kt5200_controller_up{mac=\"02-00-00-00-00-05\"}", isValue(0), last)) << last;
  EXPECT_TRUE(waitFor("count(kt5200_controller_info{instance=\"127.0.0.1:9452\"})", isValue(3), last)) << last;
  EXPECT_TRUE(waitFor("sum(kt5200_controller_up)", isValue(5), last)) << last;

  // Prometheus loaded the package's rules and evaluates them without error.
  httplib::Client client("127.0.0.1", 9090);
  const httplib::Result rules = client.Get("/api/v1/rules");
  ASSERT_TRUE(rules && rules->status == 200);
  const nlohmann::json groups = nlohmann::json::parse(rules->body)["data"]["groups"];
  ASSERT_EQ(groups.size(), 1u) << rules->body;
  EXPECT_EQ(groups[0]["rules"].size(), 6u) << rules->body;
  for (const auto& rule : groups[0]["rules"]) EXPECT_NE(rule.value("health", ""), "err") << rule.dump();
}
