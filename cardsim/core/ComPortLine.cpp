// SPDX-FileCopyrightText: 2026 KT5200 tool suite authors
// SPDX-License-Identifier: GPL-3.0-or-later
#include "cardsim/core/ComPortLine.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>

namespace cardsim {

namespace telnet = panelcore::wire::telnet;

namespace {

// What a client may have queued beyond what the socket took: a few seconds of the fastest line.
constexpr std::size_t kMaxQueued = 1 << 20;

std::string peerText(const sockaddr_in& address) {
  const uint32_t a = ntohl(address.sin_addr.s_addr);
  return std::to_string(a >> 24) + "." + std::to_string((a >> 16) & 255) + "." + std::to_string((a >> 8) & 255) + "." +
         std::to_string(a & 255) + ":" + std::to_string(ntohs(address.sin_port));
}

// A text that names this one run of this line, so that a map entry left by a simulator that ended
// never leads to a line of another one that happens to listen on the same port.
std::string makeSignature(const std::string& portName) {
  std::random_device random;
  char text[40];
  std::snprintf(text, sizeof text, "%08x%08x", random(), random());
  return "cardsim-" + portName + "-" + text;
}

std::string readText(const std::string& path, std::size_t limit) {
  std::ifstream in(path, std::ios::binary);
  std::string text;
  char c;
  while (text.size() < limit && in.get(c)) text.push_back(c);
  return text;
}

}  // namespace

bool isComPortMapEntry(const std::string& path) {
  std::error_code error;
  if (!std::filesystem::is_regular_file(std::filesystem::symlink_status(path, error))) return false;
  std::string text = readText(path, 256);
  if (!text.empty() && text.back() == '\n') text.pop_back();
  return telnet::parseMapEntry(text).has_value();
}

std::unique_ptr<ComPortLine> ComPortLine::open(const std::string& portsDir, const std::string& portName,
                                               const std::string& host, uint16_t port, std::string& error) {
  std::unique_ptr<ComPortLine> line(new ComPortLine);
  line->portName_ = portName;
  line->host_ = host;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  if (inet_pton(AF_INET, host.c_str(), &address.sin_addr) != 1 || (ntohl(address.sin_addr.s_addr) >> 24) != 127) {
    error = "the line's listener must be on a loopback address, not " + host;
    return nullptr;
  }
  line->listener_ = sys::tcpListener(address);
  if (line->listener_ == sys::kNoHandle) {
    error = "cannot listen on " + host + ":" + std::to_string(port) + ": " + sys::lastErrorText();
    return nullptr;
  }
  line->listeningPort_ = sys::localPort(line->listener_);
  line->signature_ = makeSignature(portName);
  const telnet::MapEntry entry{host, line->listeningPort_, line->signature_};
  line->entryText_ = entry.text() + "\n";
  const std::string path = portsDir + sys::kPathSeparator + telnet::mapEntryFileName(portName);
  if (!sys::replaceFile(path, std::vector<uint8_t>(line->entryText_.begin(), line->entryText_.end()), error)) {
    error = "cannot write the map entry " + path + ": " + error;
    return nullptr;
  }
  line->mapPath_ = path;
  return line;
}

ComPortLine::~ComPortLine() {
  removeEntry();
  if (client_ != sys::kNoHandle) sys::closeHandle(client_);
  if (listener_ != sys::kNoHandle) sys::closeHandle(listener_);
}

std::string ComPortLine::describe() const {
  return "rfc2217=" + host_ + ":" + std::to_string(listeningPort_) + " map=" + mapPath_;
}

void ComPortLine::addWaits(std::vector<sys::Wait>& waits) const {
  waits.push_back({listener_, false, false});
  if (client_ != sys::kNoHandle) waits.push_back({client_, !out_.empty(), false});
}

void ComPortLine::accept(Events& events) {
  for (;;) {
    sockaddr_in peer{};
    const sys::Handle incoming = sys::acceptConnection(listener_, peer);
    if (incoming == sys::kNoHandle) return;
    const std::string from = peerText(peer);
    if ((ntohl(peer.sin_addr.s_addr) >> 24) != 127) {
      // The listener is bound to loopback; this holds even where a system routes another source there.
      sys::closeHandle(incoming);
      events.log.push_back("line " + portName_ + " refused a connection from " + from + " (not this machine)");
    } else if (client_ != sys::kNoHandle) {
      sys::closeHandle(incoming);
      events.log.push_back("line " + portName_ + " refused a connection from " + from + " (in use by " + peer_ + ")");
    } else {
      client_ = incoming;
      peer_ = from;
      session_ = std::make_unique<ComPortSession>(signature_);
      out_.clear();
      events.log.push_back("line " + portName_ + " connected from " + from);
    }
  }
}

void ComPortLine::dropClient(Events& events, const std::string& why) {
  sys::closeHandle(client_);
  client_ = sys::kNoHandle;
  session_.reset();
  out_.clear();
  events.dropped = true;
  events.log.push_back("line " + portName_ + " closed by " + peer_ + " (" + why + ")");
  peer_.clear();
}

LineEnd::Events ComPortLine::service() {
  Events events;
  // The user's bytes and hang-up first: a user that closes the line and opens it again at once
  // finds it free, as a COM port would be.
  read(events);
  accept(events);
  read(events);
  flush();
  return events;
}

void ComPortLine::read(Events& events) {
  while (client_ != sys::kNoHandle) {
    uint8_t buffer[4096];
    const long n = sys::receiveBytes(client_, buffer, sizeof buffer);
    if (n < 0 && sys::lastErrorWouldBlock()) break;
    if (n <= 0) {
      dropClient(events, n == 0 ? "it hung up" : sys::lastErrorText());
      break;
    }
    ComPortSession::Fed fed = session_->feed(buffer, static_cast<std::size_t>(n));
    for (auto& piece : fed.pieces) events.pieces.push_back({std::move(piece.data), piece.settings.effectiveBaud()});
    events.purgeReceive |= fed.purgeReceive;
    events.purgeTransmit |= fed.purgeTransmit;
    if (fed.settingsChanged) {
      events.log.push_back("line " + portName_ + " set to " + session_->settings().text() +
                           (session_->settings().effectiveBaud() == 0 && session_->settings().baud != 0
                                ? " (no card reads that framing)"
                                : ""));
    }
    out_.insert(out_.end(), fed.reply.begin(), fed.reply.end());
  }
}

void ComPortLine::flush() {
  while (client_ != sys::kNoHandle && !out_.empty()) {
    const long n = sys::sendBytes(client_, out_.data(), out_.size());
    if (n <= 0) return;  // full, or failed: the next read finds out which
    out_.erase(out_.begin(), out_.begin() + n);
  }
}

uint32_t ComPortLine::baud() const { return session_ ? session_->settings().effectiveBaud() : 0; }

long ComPortLine::write(const uint8_t* data, std::size_t length, std::string& reason) {
  if (client_ == sys::kNoHandle) {
    reason = "nobody is connected";
    return -1;
  }
  if (out_.size() >= kMaxQueued) return 0;
  telnet::appendData(data, length, out_);
  flush();
  return static_cast<long>(length);
}

void ComPortLine::removeEntry() {
  if (mapPath_.empty()) return;
  // Only our own entry: another simulator may have taken the folder over meanwhile.
  if (readText(mapPath_, 256) == entryText_) {
    std::error_code error;
    std::filesystem::remove(mapPath_, error);
  }
  mapPath_.clear();
}

}  // namespace cardsim
