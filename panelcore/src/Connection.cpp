// SPDX-FileCopyrightText: 2026 KT5200 tool suite authors
// SPDX-License-Identifier: GPL-3.0-or-later

#include "panelcore/src/Connection.h"

#include <algorithm>
#include <cstring>

#include "libaccess/ControllerFacts.h"
#include "panelcore/src/HostClock.h"

namespace panelcore {

namespace {}  // namespace

bool SerialConnection::validSettings(const SerialSettings& s) {
  return SerialPort::isSupportedBaud(s.baud) && s.timeoutSeconds >= 0 &&
         s.timeoutSeconds <= libaccess::kOpenMaxTimeoutSeconds && s.retries >= 0 &&
         s.retries <= libaccess::kOpenMaxRetries && s.address >= 0 && s.address <= libaccess::kEveryCardAddress;
}

std::unique_ptr<SerialConnection> SerialConnection::open(const std::string& device, const SerialSettings& settings) {
  if (!validSettings(settings)) return nullptr;
  std::unique_ptr<SerialConnection> c(new SerialConnection(settings));
  if (!c->port_.open(device, settings.baud)) return nullptr;
  return c;
}

std::chrono::steady_clock::duration SerialConnection::answerWait(std::size_t requestBytes,
                                                                 std::size_t answerBytes) const {
  // 10 bit times per byte: start bit, 8 data bits, stop bit.
  const auto lineMicros = static_cast<long long>((requestBytes + answerBytes) * 10) * 1'000'000LL / settings_.baud;
  return std::chrono::seconds(settings_.timeoutSeconds) + std::chrono::microseconds(lineMicros);
}

template <typename MakePayload>
SerialConnection::Outcome SerialConnection::transact(uint8_t command, MakePayload makePayload,
                                                     std::size_t answerPayload, wire::Frame* answer) {
  wire::Frame request;
  request.address = static_cast<uint8_t>(settings_.address);
  request.command = command;
  request.sequence = ++sequence_;
  const bool expectAnswer = settings_.timeoutSeconds > 0 && settings_.address != wire::kBroadcastAddress;

  const int sends = expectAnswer ? settings_.retries + 1 : 1;
  uint8_t buffer[512];
  for (int attempt = 0; attempt < sends; ++attempt) {
    // What the line delivered before this send is stale, and a fresh decoder
    // cannot stay stuck behind a stray sync byte of an earlier attempt.
    port_.discardInput();
    decoder_.reset();
    request.payload = makePayload();
    const std::vector<uint8_t> bytes = wire::encodeFrame(request);
    const auto start = SteadyClock::now();
    const auto deadline = start + answerWait(bytes.size(), wire::kFrameOverhead + answerPayload);
    if (!port_.writeAll(bytes.data(), bytes.size(), deadline)) return Outcome::LineFailed;
    if (!expectAnswer) return Outcome::Sent;

    for (;;) {
      // Every send of one request carries the same sequence number, so a late
      // answer to an earlier send that arrives now counts too.
      while (auto frame = decoder_.next()) {
        if (frame->address != request.address || frame->sequence != request.sequence) continue;
        if (frame->command == wire::kNak) return Outcome::Refused;
        if (frame->command != (command | wire::kAnswerBit)) continue;
        *answer = std::move(*frame);
        return Outcome::Answered;
      }
      std::size_t got = 0;
      const auto r = port_.readSome(buffer, sizeof buffer, &got, deadline);
      if (r == SerialPort::ReadResult::Failed) return Outcome::LineFailed;
      if (r == SerialPort::ReadResult::Timeout) break;
      decoder_.feed(buffer, got);
    }
  }
  return Outcome::NoAnswer;
}

bool SerialConnection::setCardAddress(int address) {
  if (address < 0 || address > wire::kBroadcastAddress) return false;
  settings_.address = address;
  return true;
}

bool SerialConnection::setClock() {
  std::optional<wire::ClockRecord> last = localClockNow();
  if (!last) return false;
  // Read the clock again for every send, so each one carries the time it leaves at.
  auto payload = [&last] {
    if (auto now = localClockNow()) last = now;
    std::vector<uint8_t> p(libaccess::kClockRecordSize);
    wire::encodeClock(*last, p.data());
    return p;
  };
  wire::Frame answer;
  const Outcome o = transact(wire::kSetClock, payload, 0, &answer);
  return o == Outcome::Sent || (o == Outcome::Answered && answer.payload.empty());
}

bool SerialConnection::getClock(uint8_t* record) {
  if (settings_.address == wire::kBroadcastAddress || settings_.timeoutSeconds == 0) return false;
  wire::Frame answer;
  if (transact(
          wire::kGetClock, [] { return std::vector<uint8_t>{}; }, libaccess::kClockRecordSize, &answer) !=
      Outcome::Answered)
    return false;
  if (!wire::decodeClock(answer.payload.data(), answer.payload.size())) return false;
  std::memcpy(record, answer.payload.data(), libaccess::kClockRecordSize);
  return true;
}

bool SerialConnection::getSysConfig(uint8_t* block) {
  if (settings_.address == wire::kBroadcastAddress || settings_.timeoutSeconds == 0) return false;
  wire::Frame answer;
  if (transact(
          wire::kGetSysConfig, [] { return std::vector<uint8_t>{}; }, libaccess::kSysConfigBlockSize, &answer) !=
      Outcome::Answered)
    return false;
  if (answer.payload.size() != libaccess::kSysConfigBlockSize) return false;
  std::memcpy(block, answer.payload.data(), libaccess::kSysConfigBlockSize);
  return true;
}

bool SerialConnection::sendSysConfig(const uint8_t* block) {
  // A write is only good when the card confirms it, so there must be one card that answers.
  if (settings_.address == wire::kBroadcastAddress || settings_.timeoutSeconds == 0) return false;
  std::vector<uint8_t> payload(block, block + libaccess::kSysConfigBlockSize);
  wire::Frame answer;
  return transact(
             wire::kSendSysConfig, [&payload] { return payload; }, 0, &answer) == Outcome::Answered &&
         answer.payload.empty();
}

bool SerialConnection::sendPicture(int number, const uint8_t* data, std::size_t length) {
  if (settings_.address == wire::kBroadcastAddress || settings_.timeoutSeconds == 0) return false;
  if (number < 0 || number > 0xFFFF || length == 0 || length > 0xFFFF) return false;
  for (std::size_t offset = 0; offset < length; offset += wire::kMaxChunkData) {
    wire::PictureChunk chunk;
    chunk.number = static_cast<uint16_t>(number);
    chunk.total = static_cast<uint16_t>(length);
    chunk.offset = static_cast<uint16_t>(offset);
    const std::size_t n = std::min(wire::kMaxChunkData, length - offset);
    chunk.data.assign(data + offset, data + offset + n);
    const std::vector<uint8_t> payload = wire::encodePictureChunk(chunk);
    wire::Frame answer;
    if (transact(
            wire::kPictureChunk, [&payload] { return payload; }, 0, &answer) != Outcome::Answered ||
        !answer.payload.empty())
      return false;
  }
  return true;
}

std::unique_ptr<UdpConnection> UdpConnection::open(const char* address, int port) {
  uint32_t addr = 0;
  if (!UdpSender::parseAddress(address, &addr) || port < 1 || port > 65535) return nullptr;
  std::unique_ptr<UdpConnection> c(new UdpConnection());
  if (!c->sender_.open(addr, port)) return nullptr;
  return c;
}

bool UdpConnection::setClock() {
  const auto now = localClockNow();
  if (!now) return false;
  const std::vector<uint8_t> datagram = wire::encodeClockDatagram(*now);
  return sender_.send(datagram.data(), datagram.size());
}

}  // namespace panelcore
