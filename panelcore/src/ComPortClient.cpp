// SPDX-FileCopyrightText: 2026 KT5200 tool suite authors
// SPDX-License-Identifier: GPL-3.0-or-later
//
// A line of the card simulator over Telnet with the COM port option (RFC 2217) on loopback TCP:
// the client's side. Opening asks for the option, for the server's signature and for the line's
// rate and framing, and succeeds only once the server has answered all of them, so a stale map
// entry (nothing listening, another program, another run of the simulator) fails at once instead
// of giving a dead line.
#include <vector>

#include "panelcore/src/SerialPort.h"
#include "panelcore/src/StreamSocket.h"
#include "panelcore/wire/ComPortOption.h"

namespace panelcore {

namespace telnet = wire::telnet;

namespace {

// How long an open waits for the simulator's answers: it is on this machine and answers at once,
// unless it is stopped or something else listens on its port.
constexpr std::chrono::milliseconds kOpenWait{2000};

using namespace stream;  // the socket calls, each system's own

class ComPortLine final : public SerialPort::Line {
 public:
  ComPortLine(Socket s)
      : s_(s),
        negotiation_({telnet::kBinary, telnet::kSuppressGoAhead, telnet::kComPortOption},
                     {telnet::kBinary, telnet::kSuppressGoAhead}) {}
  ~ComPortLine() override { closeSocket(s_); }

  // The handshake: true once the server has taken the option, given `signature` and set the line
  // to `baud` 8N1.
  bool start(const std::string& signature, int baud) {
    const auto deadline = SteadyClock::now() + kOpenWait;
    std::vector<uint8_t> out;
    negotiation_.ask(telnet::kWill, telnet::kComPortOption, out);
    negotiation_.ask(telnet::kWill, telnet::kBinary, out);
    negotiation_.ask(telnet::kDo, telnet::kBinary, out);
    telnet::appendComCommand(telnet::kSignature, {}, out);
    telnet::appendComCommand(telnet::kSetBaudRate, telnet::baudValue(static_cast<uint32_t>(baud)), out);
    telnet::appendComCommand(telnet::kSetDataSize, {8}, out);
    telnet::appendComCommand(telnet::kSetParity, {telnet::kParityNone}, out);
    telnet::appendComCommand(telnet::kSetStopSize, {telnet::kStopOne}, out);
    telnet::appendComCommand(telnet::kSetControl, {telnet::kControlNoFlow}, out);
    if (!sendAll(out, deadline)) return false;
    wantedBaud_ = static_cast<uint32_t>(baud);
    wantedSignature_ = signature;
    while (!(signatureMatched_ && baudSet_ && dataBitsSet_ && paritySet_ && stopBitsSet_)) {
      if (negotiation_.refused(telnet::kComPortOption) || mismatch_) return false;
      if (!receive(deadline)) return false;
    }
    pending_.clear();
    return true;
  }

  void discardInput() override {
    pending_.clear();
    // What has come and is waiting in the socket, without waiting for more.
    while (waitOn(s_, false, 0) == 1) {
      if (!receive(SteadyClock::now())) break;
      pending_.clear();
    }
  }

  bool writeAll(const uint8_t* data, std::size_t length, SteadyClock::time_point deadline) override {
    std::vector<uint8_t> out;
    out.reserve(length + length / 64 + 8);
    telnet::appendData(data, length, out);
    return sendAll(out, deadline);
  }

  SerialPort::ReadResult readSome(uint8_t* buffer, std::size_t capacity, std::size_t* got,
                                  SteadyClock::time_point deadline) override {
    using ReadResult = SerialPort::ReadResult;
    while (pending_.empty()) {
      if (failed_) return ReadResult::Failed;
      if (millisecondsUntil(deadline) == 0 && waitOn(s_, false, 0) != 1) return ReadResult::Timeout;
      if (!receive(deadline)) return failed_ ? ReadResult::Failed : ReadResult::Timeout;
    }
    const std::size_t n = pending_.size() < capacity ? pending_.size() : capacity;
    for (std::size_t i = 0; i < n; ++i) buffer[i] = pending_[i];
    pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(n));
    *got = n;
    return ReadResult::Data;
  }

 private:
  bool sendAll(const std::vector<uint8_t>& bytes, SteadyClock::time_point deadline) {
    std::size_t done = 0;
    while (done < bytes.size()) {
      const long n = sendSome(s_, bytes.data() + done, bytes.size() - done);
      if (n > 0) {
        done += static_cast<std::size_t>(n);
        continue;
      }
      if (n < 0 && !wouldBlock()) {
        failed_ = true;
        return false;
      }
      const int timeout = millisecondsUntil(deadline);
      if (timeout == 0 || waitOn(s_, true, timeout) < 0) return false;
    }
    return true;
  }

  // Waits up to the deadline for bytes, reads them, answers the server's negotiation and keeps
  // the data in pending_. False when nothing came in time or the connection is gone (failed_).
  bool receive(SteadyClock::time_point deadline) {
    const int ready = waitOn(s_, false, millisecondsUntil(deadline));
    if (ready < 0) failed_ = true;
    if (ready != 1) return false;
    uint8_t buffer[4096];
    const long n = receiveSome(s_, buffer, sizeof buffer);
    if (n < 0 && wouldBlock()) return true;
    if (n <= 0) {
      failed_ = true;  // the simulator has ended, or dropped the line
      return false;
    }
    std::size_t done = 0;
    std::vector<uint8_t> reply;
    while (done < static_cast<std::size_t>(n)) {
      std::vector<telnet::Command> commands;
      done += reader_.feed(buffer + done, static_cast<std::size_t>(n) - done, pending_, commands);
      for (const telnet::Command& c : commands) {
        if (c.verb == telnet::kSb) {
          answered(c);
        } else {
          negotiation_.handle(c, reply);
        }
      }
    }
    return reply.empty() || sendAll(reply, SteadyClock::now() + kOpenWait);
  }

  // The server's answers to the settings; its notifications need nothing.
  void answered(const telnet::Command& c) {
    if (c.option != telnet::kComPortOption || c.value.empty()) return;
    const std::vector<uint8_t> value(c.value.begin() + 1, c.value.end());
    const uint8_t one = value.size() == 1 ? value[0] : 0;
    switch (c.value[0]) {
      case telnet::kServerOffset + telnet::kSignature:
        signatureMatched_ = std::string(value.begin(), value.end()) == wantedSignature_;
        mismatch_ = mismatch_ || !signatureMatched_;
        break;
      case telnet::kServerOffset + telnet::kSetBaudRate:
        baudSet_ = telnet::baudOf(value) == wantedBaud_;
        mismatch_ = mismatch_ || !baudSet_;
        break;
      case telnet::kServerOffset + telnet::kSetDataSize:
        dataBitsSet_ = one == 8;
        mismatch_ = mismatch_ || !dataBitsSet_;
        break;
      case telnet::kServerOffset + telnet::kSetParity:
        paritySet_ = one == telnet::kParityNone;
        mismatch_ = mismatch_ || !paritySet_;
        break;
      case telnet::kServerOffset + telnet::kSetStopSize:
        stopBitsSet_ = one == telnet::kStopOne;
        mismatch_ = mismatch_ || !stopBitsSet_;
        break;
      default:
        break;
    }
  }

  Socket s_;
  telnet::Negotiation negotiation_;
  telnet::Reader reader_;
  std::vector<uint8_t> pending_;
  bool failed_ = false;
  uint32_t wantedBaud_ = 0;
  std::string wantedSignature_;
  bool signatureMatched_ = false, baudSet_ = false, dataBitsSet_ = false, paritySet_ = false, stopBitsSet_ = false;
  bool mismatch_ = false;
};

}  // namespace

std::unique_ptr<SerialPort::Line> openComPortLine(const std::string& text, int baud) {
  const auto entry = telnet::parseMapEntry(text);
  if (!entry) return nullptr;  // never anything but a loopback address
  const Socket s = openSocket();
  if (s == kNoSocket) return nullptr;
  auto line = std::make_unique<ComPortLine>(s);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(entry->port);
  if (::inet_pton(AF_INET, entry->host.c_str(), &address.sin_addr) != 1 || !setNonBlocking(s)) return nullptr;
  const int on = 1;
  ::setsockopt(s, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&on), sizeof on);
  const auto deadline = SteadyClock::now() + kOpenWait;
  if (::connect(s, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    if (!wouldBlock()) return nullptr;
    if (waitOn(s, true, millisecondsUntil(deadline)) != 1 || connectFailed(s)) return nullptr;
  }
  if (!line->start(entry->signature, baud)) return nullptr;
  return line;
}

}  // namespace panelcore
