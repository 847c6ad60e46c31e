#include "panelcore/src/ServerTable.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace panelcore {

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kPollMs = 100;        // the longest the thread sleeps without looking at the stop flag
constexpr int kBatch = 64;          // datagrams taken per receive call
constexpr int kRoundsPerWake = 64;  // batches handled before the thread checks for a stop again

long minuteMilliseconds() {
  const char* text = std::getenv("PANELCORE_MINUTE_MS");
  if (text == nullptr || *text == '\0') return ServerTable::kDefaultMinuteMs;
  char* end = nullptr;
  errno = 0;
  const long ms = std::strtol(text, &end, 10);
  if (errno != 0 || end == text || *end != '\0' || ms <= 0) return ServerTable::kDefaultMinuteMs;
  return ms;
}

uint64_t macKey(const uint8_t mac[6]) {
  uint64_t key = 0;
  for (int i = 0; i < 6; ++i) key = (key << 8) | mac[i];
  return key;
}

void closeFd(int& fd) {
  if (fd >= 0) {
    ::close(fd);
    fd = -1;
  }
}

}  // namespace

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

  int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return false;
  // Ask for a large buffer so bursts from thousands of controllers are not lost;
  // SO_RCVBUFFORCE passes net.core.rmem_max where the process may do so.
  const int wanted = kReceiveBufferBytes;
#ifdef SO_RCVBUFFORCE
  if (::setsockopt(fd, SOL_SOCKET, SO_RCVBUFFORCE, &wanted, sizeof wanted) != 0)
#endif
    ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &wanted, sizeof wanted);
  int granted = 0;
  socklen_t len = sizeof granted;
  ::getsockopt(fd, SOL_SOCKET, SO_RCVBUF, &granted, &len);

  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_ANY);
  addr.sin_port = htons(static_cast<uint16_t>(port));
  if (::bind(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0) {
    ::close(fd);
    return false;
  }
  int pipeFds[2];
  if (::pipe(pipeFds) != 0) {
    ::close(fd);
    return false;
  }
  for (int p : pipeFds) {
    ::fcntl(p, F_SETFD, FD_CLOEXEC);
    ::fcntl(p, F_SETFL, O_NONBLOCK);
  }

  {
    std::lock_guard<std::mutex> tableLock(mutex_);
    entries_.clear();
    stats_ = Stats{};
    stats_.receiveBufferBytes = granted;
    const auto minute = std::chrono::milliseconds(minuteMilliseconds());
    ages_ = lifeMinutes > 0;
    life_ = minute * lifeMinutes;
    // Look for expired entries a few times per life cycle, at least every 10 s.
    purgeInterval_ = ages_ ? std::min<Clock::duration>(life_ / 8, std::chrono::seconds(10)) : Clock::duration::max();
    if (purgeInterval_ < std::chrono::milliseconds(1)) purgeInterval_ = std::chrono::milliseconds(1);
    nextPurge_ = Clock::now() + (ages_ ? purgeInterval_ : std::chrono::hours(24));
  }

  socketFd_ = fd;
  wakeRead_ = pipeFds[0];
  wakeWrite_ = pipeFds[1];
  try {
    thread_ = std::thread(&ServerTable::run, this, socketFd_, wakeRead_);
  } catch (...) {
    closeFd(socketFd_);
    closeFd(wakeRead_);
    closeFd(wakeWrite_);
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
    const uint8_t byte = 1;
    while (::write(wakeWrite_, &byte, 1) < 0 && errno == EINTR) {
    }
    thread_.join();
  }
  closeFd(socketFd_);
  closeFd(wakeRead_);
  closeFd(wakeWrite_);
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

void ServerTable::ingest(const uint8_t* data, std::size_t length, uint32_t sourceIp, uint16_t sourcePort,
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
  std::memcpy(e.wanIp, &sourceIp, 4);  // network order: first octet first
  e.wanPort = sourcePort;
  e.lastSeen = now;
  ++stats_.accepted;
}

void ServerTable::run(int socketFd, int wakeFd) {
  uint8_t buffers[kBatch][64];
  sockaddr_in sources[kBatch];
#ifdef __linux__
  mmsghdr messages[kBatch];
  iovec iovs[kBatch];
#endif
  for (;;) {
    pollfd fds[2] = {{socketFd, POLLIN, 0}, {wakeFd, POLLIN, 0}};
    const int r = ::poll(fds, 2, kPollMs);
    if (r < 0 && errno != EINTR) return;
    if (fds[1].revents != 0) return;

    for (int round = 0; round < kRoundsPerWake && r > 0 && (fds[0].revents & POLLIN); ++round) {
      int got = 0;
#ifndef __linux__
      ssize_t single = -1;  // without recvmmsg: one datagram per round
#endif
#ifdef __linux__
      for (int i = 0; i < kBatch; ++i) {
        iovs[i] = {buffers[i], sizeof buffers[i]};
        messages[i] = {};
        messages[i].msg_hdr.msg_iov = &iovs[i];
        messages[i].msg_hdr.msg_iovlen = 1;
        messages[i].msg_hdr.msg_name = &sources[i];
        messages[i].msg_hdr.msg_namelen = sizeof sources[i];
      }
      got = ::recvmmsg(socketFd, messages, kBatch, MSG_DONTWAIT, nullptr);
#else
      socklen_t fromLen = sizeof sources[0];
      single = ::recvfrom(socketFd, buffers[0], sizeof buffers[0], MSG_DONTWAIT,
                          reinterpret_cast<sockaddr*>(&sources[0]), &fromLen);
      got = single >= 0 ? 1 : -1;
#endif
      if (got <= 0) break;
      const auto now = Clock::now();
      std::lock_guard<std::mutex> lock(mutex_);
      for (int i = 0; i < got; ++i) {
#ifdef __linux__
        // A datagram longer than the buffer is truncated and flagged; it cannot be a presence datagram.
        const bool truncated = (messages[i].msg_hdr.msg_flags & MSG_TRUNC) != 0;
        const std::size_t length = truncated ? sizeof buffers[i] + 1 : messages[i].msg_len;
#else
        const std::size_t length = static_cast<std::size_t>(single);
#endif
        ingest(buffers[i], length, sources[i].sin_addr.s_addr, ntohs(sources[i].sin_port), now);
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
  std::memcpy(record, records_[0].data(), wire::kServerTableRecordSize);
  cursor_ = 1;
  return true;
}

bool TableWalk::next(uint8_t* record) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (cursor_ >= records_.size()) return false;
  std::memcpy(record, records_[cursor_].data(), wire::kServerTableRecordSize);
  ++cursor_;
  return true;
}

void TableWalk::clear() {
  std::lock_guard<std::mutex> lock(mutex_);
  records_.clear();
  cursor_ = 0;
}

}  // namespace panelcore
