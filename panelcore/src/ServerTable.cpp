// SPDX-FileCopyrightText: 2026 KT5200 tool suite authors
// SPDX-License-Identifier: GPL-3.0-or-later

#include "panelcore/src/ServerTable.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace panelcore {

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kPollMs = 100;        // longest sleep between looks at expired entries (Close wakes it at once)
constexpr int kRoundsPerWake = 64;  // batches handled before the thread checks for a stop again

uint64_t macKey(const uint8_t mac[6]) {
  uint64_t key = 0;
  for (int i = 0; i < 6; ++i) key = (key << 8) | mac[i];
  return key;
}

}  // namespace

long minuteMilliseconds(const char* text, std::string* refusal) {
  refusal->clear();
  if (text == nullptr || *text == '\0') return ServerTable::kDefaultMinuteMs;
  char* end = nullptr;
  errno = 0;
  const long long ms = std::strtoll(text, &end, 10);
  if (errno == 0 && end != text && *end == '\0' && ms >= ServerTable::kMinMinuteMs && ms <= ServerTable::kMaxMinuteMs)
    return static_cast<long>(ms);
  *refusal = std::string("panelcore: PANELCORE_MINUTE_MS=") + text + " is not a whole number of milliseconds from " +
             std::to_string(ServerTable::kMinMinuteMs) + " to " + std::to_string(ServerTable::kMaxMinuteMs) +
             "; the server table keeps the real minute of " + std::to_string(ServerTable::kDefaultMinuteMs) + " ms";
  return ServerTable::kDefaultMinuteMs;
}

ServerTable::~ServerTable() { stop(); }

ServerTable& ServerTable::instance() {
  static ServerTable table;
  return table;
}

bool ServerTable::running() const {
  std::lock_guard<std::mutex> lock(lifecycle_);
  return thread_.joinable();
}

bool ServerTable::start(int port, int lifeMinutes) {
  std::lock_guard<std::mutex> lock(lifecycle_);
  // A running table stops first, also when the new start then fails: its port may be the one wanted.
  stopLocked();
  if (port < 1 || port > 65535 || lifeMinutes < 0 || lifeMinutes > 65535) return false;

  if (!receiver_.open(port, kReceiveBufferBytes)) return false;

  {
    std::lock_guard<std::mutex> tableLock(mutex_);
    entries_.clear();
    stats_ = Stats{};
    stats_.receiveBufferBytes = receiver_.grantedBufferBytes();
    std::string refusal;
    const long minuteMs = minuteMilliseconds(std::getenv("PANELCORE_MINUTE_MS"), &refusal);
    if (!refusal.empty()) std::fprintf(stderr, "%s\n", refusal.c_str());
    // In 64-bit milliseconds first; the range of the minute keeps the product within the clock's
    // nanoseconds, so the conversion below cannot overflow.
    using Milliseconds64 = std::chrono::duration<int64_t, std::milli>;
    static_assert(std::chrono::duration_cast<Milliseconds64>(Clock::duration::max()).count() / kMaxMinuteMs > 65535,
                  "the longest life cycle must fit the clock");
    ages_ = lifeMinutes > 0;
    life_ = std::chrono::duration_cast<Clock::duration>(Milliseconds64(int64_t{minuteMs} * lifeMinutes));
    // Look for expired entries a few times per life cycle, at least every 10 s.
    purgeInterval_ = ages_ ? std::min<Clock::duration>(life_ / 8, std::chrono::seconds(10)) : Clock::duration::max();
    if (purgeInterval_ < std::chrono::milliseconds(1)) purgeInterval_ = std::chrono::milliseconds(1);
    nextPurge_ = Clock::now() + (ages_ ? purgeInterval_ : std::chrono::hours(24));
  }

  try {
    thread_ = std::thread(&ServerTable::run, this);
  } catch (...) {
    receiver_.close();
    return false;
  }
  return true;
}

void ServerTable::stop() {
  std::lock_guard<std::mutex> lock(lifecycle_);
  stopLocked();
}

void ServerTable::stopLocked() {
  if (thread_.joinable()) {
    receiver_.wake();
    thread_.join();
  }
  receiver_.close();
  std::lock_guard<std::mutex> tableLock(mutex_);
  entries_.clear();
  stats_.entries = 0;
}

bool ServerTable::expired(const Entry& e, Clock::time_point now) const { return ages_ && now - e.lastSeen >= life_; }

void ServerTable::purgeExpired(Clock::time_point now) {
  for (auto it = entries_.begin(); it != entries_.end();) {
    it = expired(it->second, now) ? entries_.erase(it) : std::next(it);
  }
  if (ages_) nextPurge_ = now + purgeInterval_;
}

void ServerTable::ingest(const uint8_t* data, std::size_t length, const uint8_t sourceIp[4], uint16_t sourcePort,
                         Clock::time_point now) {
  const auto presence = wire::decodePresence(data, length);
  if (!presence) {
    ++stats_.malformed;
    return;
  }
  const uint64_t key = macKey(presence->mac);
  auto it = entries_.find(key);
  if (it == entries_.end()) {
    if (entries_.size() >= kMaxEntries) {
      // Full: only a departed controller makes room for a new one.
      if (ages_ && now >= nextPurge_) purgeExpired(now);
      if (entries_.size() >= kMaxEntries) {
        ++stats_.droppedFull;
        return;
      }
    }
    it = entries_.emplace(key, Entry{}).first;
  }
  Entry& e = it->second;
  e.presence = *presence;
  std::memcpy(e.wanIp, sourceIp, 4);
  e.wanPort = sourcePort;
  e.lastSeen = now;
  ++stats_.accepted;
}

void ServerTable::run() {
  std::vector<UdpReceiver::Datagram> batch(UdpReceiver::kBatch);
  for (;;) {
    const UdpReceiver::Wait w = receiver_.wait(kPollMs);
    if (w == UdpReceiver::Wait::Woken || w == UdpReceiver::Wait::Failed) return;
    for (int round = 0; round < kRoundsPerWake && w == UdpReceiver::Wait::Readable; ++round) {
      const int got = receiver_.receive(batch.data());
      if (got <= 0) break;
      const auto now = Clock::now();
      std::lock_guard<std::mutex> lock(mutex_);
      for (int i = 0; i < got; ++i) {
        const auto& d = batch[static_cast<std::size_t>(i)];
        ingest(d.bytes, d.length, d.sourceIp, d.sourcePort, now);
      }
    }
    const auto now = Clock::now();
    std::lock_guard<std::mutex> lock(mutex_);
    if (ages_ && now >= nextPurge_) purgeExpired(now);
  }
}

std::vector<ServerTable::Record> ServerTable::snapshot() {
  std::vector<std::pair<uint64_t, Record>> items;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    const auto now = Clock::now();
    items.reserve(entries_.size());
    for (const auto& [key, e] : entries_) {
      if (expired(e, now)) continue;
      Record r;
      wire::encodeServerTableRecord(e.presence, e.wanIp, e.wanPort, r.data());
      items.emplace_back(key, r);
    }
  }
  std::sort(items.begin(), items.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<Record> out;
  out.reserve(items.size());
  for (auto& item : items) out.push_back(item.second);
  return out;
}

ServerTable::Stats ServerTable::stats() {
  std::lock_guard<std::mutex> lock(mutex_);
  Stats s = stats_;
  s.entries = entries_.size();
  return s;
}

TableWalk& TableWalk::instance() {
  static TableWalk walk;
  return walk;
}

bool TableWalk::first(ServerTable& table, uint8_t* record) {
  std::lock_guard<std::mutex> lock(mutex_);
  records_ = table.running() ? table.snapshot() : std::vector<ServerTable::Record>{};
  cursor_ = 0;
  if (records_.empty()) return false;
  std::memcpy(record, records_[0].data(), libaccess::kServerTableRecordSize);
  cursor_ = 1;
  return true;
}

bool TableWalk::next(uint8_t* record) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (cursor_ >= records_.size()) return false;
  std::memcpy(record, records_[cursor_].data(), libaccess::kServerTableRecordSize);
  ++cursor_;
  return true;
}

void TableWalk::clear() {
  std::lock_guard<std::mutex> lock(mutex_);
  records_.clear();
  cursor_ = 0;
}

}  // namespace panelcore
