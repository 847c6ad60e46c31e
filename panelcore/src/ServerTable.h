// SPDX-FileCopyrightText: 2026 KT5200 tool suite authors
// SPDX-License-Identifier: GPL-3.0-or-later
//
// The server table: controllers that announce themselves with presence
// datagrams on a UDP port, keyed by MAC, each aged out after the life cycle.
//
// One receive thread of the table's own, bound to the port on every local
// address. It only receives. Readers walk a snapshot taken under the table's
// lock, so a walk never sees a record half updated.
#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "panelcore/src/UdpReceiver.h"
#include "panelcore/wire/Wire.h"

namespace panelcore {

class ServerTable {
 public:
  static constexpr std::size_t kMaxEntries = 4096;
  // Asked of the kernel for the receive buffer; it may grant less (net.core.rmem_max).
  static constexpr int kReceiveBufferBytes = 8 * 1024 * 1024;
  static constexpr long kDefaultMinuteMs = 60'000;
  // The range $PANELCORE_MINUTE_MS may set: up to an hour, so that the longest life cycle (65535
  // minutes of an hour each, about 2.4e17 ns) still fits the clock's 64-bit nanoseconds.
  static constexpr long kMinMinuteMs = 1;
  static constexpr long kMaxMinuteMs = 3'600'000;

  struct Stats {
    uint64_t accepted = 0;       // presence datagrams applied to the table
    uint64_t malformed = 0;      // datagrams that were not presence datagrams
    uint64_t droppedFull = 0;    // new MACs turned away because the table was full
    int receiveBufferBytes = 0;  // what the kernel reports for SO_RCVBUF
    std::size_t entries = 0;
  };

  using Record = std::array<uint8_t, libaccess::kServerTableRecordSize>;

  ServerTable() = default;
  ServerTable(const ServerTable&) = delete;
  ServerTable& operator=(const ServerTable&) = delete;
  ~ServerTable();

  // The table behind PX_ServerTable*.
  static ServerTable& instance();

  // Stops a running table, then binds the port (1..65535) and starts the
  // thread with an empty table. Life 0..65535 minutes; 0 means entries never
  // age out. The length of a minute is read from $PANELCORE_MINUTE_MS at each
  // start (see minuteMilliseconds). False when the port cannot be bound.
  bool start(int port, int lifeMinutes);
  // Stops and joins the thread and empties the table; harmless when stopped.
  void stop();
  bool running() const;

  // The current entries, expired ones left out, in ascending MAC order.
  std::vector<Record> snapshot();
  Stats stats();

 private:
  struct Entry {
    wire::Presence presence;
    uint8_t wanIp[4] = {};
    uint16_t wanPort = 0;
    std::chrono::steady_clock::time_point lastSeen;
  };

  void stopLocked();  // under lifecycle_
  void run();
  void ingest(const uint8_t* data, std::size_t length, const uint8_t sourceIp[4], uint16_t sourcePort,
              std::chrono::steady_clock::time_point now);
  void purgeExpired(std::chrono::steady_clock::time_point now);
  bool expired(const Entry& e, std::chrono::steady_clock::time_point now) const;

  mutable std::mutex lifecycle_;  // start/stop
  std::thread thread_;
  UdpReceiver receiver_;

  std::mutex mutex_;  // the entries and the counters
  std::unordered_map<uint64_t, Entry> entries_;
  std::chrono::steady_clock::duration life_{};
  bool ages_ = true;
  Stats stats_;
  std::chrono::steady_clock::time_point nextPurge_{};
  std::chrono::steady_clock::duration purgeInterval_{};
};

// The length of the table's minute for a value of $PANELCORE_MINUTE_MS (null
// or empty: not set): the value when it is a whole number of milliseconds from
// kMinMinuteMs to kMaxMinuteMs, else the real minute. For a value that is set
// but refused, *refusal says so in a line for stderr; otherwise it is cleared.
long minuteMilliseconds(const char* text, std::string* refusal);

// The walk of PX_ServerTableFindFirst / FindNext. One walk per process: a
// FindFirst starts it again from a fresh snapshot.
class TableWalk {
 public:
  static TableWalk& instance();
  bool first(ServerTable& table, uint8_t* record);
  bool next(uint8_t* record);
  void clear();

 private:
  std::mutex mutex_;
  std::vector<ServerTable::Record> records_;
  std::size_t cursor_ = 0;
};

}  // namespace panelcore
