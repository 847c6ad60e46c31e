// SPDX-FileCopyrightText: 2026 KT5200 tool suite authors
// SPDX-License-Identifier: GPL-3.0-or-later

#include "cardsim/core/Card.h"

#include <algorithm>
#include <cstdio>

namespace cardsim {

namespace wire = panelcore::wire;
using namespace std::chrono;

bool Faults::any() const { return !describe().empty(); }

std::string Faults::describe() const {
  std::string out;
  auto add = [&out](const std::string& item) { out += (out.empty() ? "" : ",") + item; };
  if (noAnswer) add("no-answer");
  if (delay.count() > 0) add("delay=" + std::to_string(delay.count()));
  if (slowBytes.count() > 0) add("slow-bytes=" + std::to_string(slowBytes.count()));
  if (badCrc) add("bad-crc");
  if (truncate) add("truncate");
  if (otherAddress) add("other-address");
  if (refuseConfig) add("refuse-config");
  if (silentConfig) add("silent-config");
  for (uint16_t n : refusePictures) add("refuse-picture=" + std::to_string(n));
  if (anyBaud) add("any-baud");
  return out;
}

const char* commandName(uint8_t command) {
  switch (command) {
    case wire::kGetClock:
      return "GET_CLOCK";
    case wire::kSetClock:
      return "SET_CLOCK";
    case wire::kGetSysConfig:
      return "GET_SYSCONFIG";
    case wire::kSendSysConfig:
      return "SEND_SYSCONFIG";
    case wire::kPictureChunk:
      return "PICTURE_CHUNK";
    case wire::kNak:
      return "NAK";
    default:
      return "UNKNOWN";
  }
}

uint32_t crc32(const std::vector<uint8_t>& data) {
  uint32_t crc = 0xFFFFFFFFu;
  for (uint8_t byte : data) {
    crc ^= byte;
    for (int bit = 0; bit < 8; ++bit) crc = (crc & 1u) ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
  }
  return ~crc;
}

namespace {

const char* nakName(uint8_t reason) {
  switch (reason) {
    case wire::kNakRefused:
      return "refused";
    case wire::kNakBadLength:
      return "bad-length";
    case wire::kNakUnknownCommand:
      return "unknown-command";
    case wire::kNakBadSequence:
      return "bad-sequence";
    default:
      return "?";
  }
}

std::string hex32(uint32_t value) {
  char text[9];
  std::snprintf(text, sizeof text, "%08x", value);
  return text;
}

}  // namespace

Card::Card(CardSetup setup) : setup_(std::move(setup)) {
  // A stable pattern that no field of a fresh block shares with a buffer prefilled with 0xFF.
  for (std::size_t i = 0; i < block_.size(); ++i) block_[i] = static_cast<uint8_t>(0x40 + i);
}

std::array<uint8_t, libaccess::kSysConfigBlockSize> Card::configBlock() const {
  auto block = block_;
  libaccess::sysconfig::setCardAddress(block.data(), setup_.address);
  libaccess::sysconfig::setBaudRate(block.data(), setup_.baud);
  return block;
}

bool Card::isAddressedBy(uint8_t address) const {
  return address == setup_.address || address == wire::kBroadcastAddress;
}

std::string Card::prefix(const wire::Frame& frame) const {
  return "card " + setup_.port + " addr=" + std::to_string(setup_.address) + " " + commandName(frame.command);
}

Reply Card::answer(const wire::Frame& request, uint8_t command, std::vector<uint8_t> payload,
                   std::string& faultNote) const {
  const Faults& f = setup_.faults;
  wire::Frame frame;
  frame.address = f.otherAddress ? static_cast<uint8_t>((setup_.address + 1) % 255) : setup_.address;
  frame.command = command;
  frame.sequence = request.sequence;
  frame.payload = std::move(payload);
  Reply reply;
  reply.bytes = wire::encodeFrame(frame);
  reply.delay = f.delay;
  reply.perByte = f.slowBytes;
  if (f.badCrc) {
    reply.bytes[reply.bytes.size() - 1] ^= 0x5A;
    reply.bytes[reply.bytes.size() - 2] ^= 0xA5;
  }
  if (f.truncate) reply.bytes.resize(reply.bytes.size() / 2);
  std::string faults;
  auto add = [&faults](const std::string& item) { faults += (faults.empty() ? "" : ",") + item; };
  if (f.otherAddress) add("other-address");
  if (f.badCrc) add("bad-crc");
  if (f.truncate) add("truncate");
  if (f.delay.count() > 0) add("delay=" + std::to_string(f.delay.count()));
  if (f.slowBytes.count() > 0) add("slow-bytes=" + std::to_string(f.slowBytes.count()));
  faultNote = faults.empty() ? "" : " (fault " + faults + ")";
  return reply;
}

Handled Card::nak(const wire::Frame& request, uint8_t reason, const std::string& why) const {
  Handled h;
  if (request.address == wire::kBroadcastAddress) {
    h.log.push_back(prefix(request) + " -> broadcast, not answered (" + why + ")");
    return h;
  }
  std::string note;
  h.reply = answer(request, wire::kNak, {reason}, note);
  h.log.push_back(prefix(request) + " -> nak " + nakName(reason) + " (" + why + ")" + note);
  return h;
}

Handled Card::answered(const wire::Frame& request, std::vector<uint8_t> payload, std::string detail) const {
  Handled h;
  const std::string head = prefix(request) + (detail.empty() ? "" : " " + detail);
  if (request.address == wire::kBroadcastAddress) {
    h.log.push_back(head + " -> broadcast, not answered");
    return h;
  }
  std::string note;
  h.reply = answer(request, static_cast<uint8_t>(request.command | wire::kAnswerBit), std::move(payload), note);
  h.log.push_back(head + " -> answered" + note);
  return h;
}

Handled Card::handle(const wire::Frame& frame, uint32_t lineBaud, WallTime now) {
  const Faults& f = setup_.faults;
  if (lineBaud != setup_.baud && !f.anyBaud) {
    Handled h;
    h.log.push_back(prefix(frame) + " -> ignored (line at " + std::to_string(lineBaud) + " baud, card at " +
                    std::to_string(setup_.baud) + ")");
    return h;
  }
  if (f.noAnswer) {
    Handled h;
    h.log.push_back(prefix(frame) + " -> not answered (fault no-answer)");
    return h;
  }
  switch (frame.command) {
    case wire::kGetClock: {
      if (!frame.payload.empty())
        return nak(frame, wire::kNakBadLength, "payload of " + std::to_string(frame.payload.size()) + " bytes");
      std::vector<uint8_t> record(libaccess::kClockRecordSize);
      wire::encodeClock(toClockRecord(cardTime(now)), record.data());
      return answered(frame, std::move(record));
    }
    case wire::kSetClock:
      return handleSetClock(frame, now);
    case wire::kGetSysConfig: {
      if (!frame.payload.empty())
        return nak(frame, wire::kNakBadLength, "payload of " + std::to_string(frame.payload.size()) + " bytes");
      const auto block = configBlock();
      return answered(frame, std::vector<uint8_t>(block.begin(), block.end()));
    }
    case wire::kSendSysConfig:
      return handleSendConfig(frame);
    case wire::kPictureChunk:
      return handlePicture(frame);
    default:
      return nak(frame, wire::kNakUnknownCommand, "command 0x" + hex32(frame.command).substr(6));
  }
}

Handled Card::handleSetClock(const wire::Frame& frame, WallTime now) {
  const auto record = wire::decodeClock(frame.payload.data(), frame.payload.size());
  if (!record) {
    return nak(frame, frame.payload.size() == libaccess::kClockRecordSize ? wire::kNakRefused : wire::kNakBadLength,
               "not a clock record");
  }
  const auto instant = fromClockRecord(*record);
  if (!instant) return nak(frame, wire::kNakRefused, "not a local time");
  // A clock in the record's last year would run into a year the card cannot show.
  if (record->year >= kLastRecordYear) {
    return nak(frame, wire::kNakRefused,
               "a clock in " + std::to_string(record->year) + " cannot be carried past the end of " +
                   std::to_string(kLastRecordYear));
  }
  clockOffset_ = duration_cast<microseconds>(*instant - now);
  Handled h = answered(frame, {});
  h.log.push_back("clock " + setup_.port + " addr=" + std::to_string(setup_.address) +
                  " offset_ms=" + formatMilliseconds(clockOffset_));
  return h;
}

Handled Card::handleSendConfig(const wire::Frame& frame) {
  if (frame.payload.size() != libaccess::kSysConfigBlockSize) {
    return nak(frame, wire::kNakBadLength, "block of " + std::to_string(frame.payload.size()) + " bytes");
  }
  std::array<uint8_t, libaccess::kSysConfigBlockSize> block;
  std::copy(frame.payload.begin(), frame.payload.end(), block.begin());
  const uint8_t address = libaccess::sysconfig::cardAddress(block.data());
  const uint32_t baud = libaccess::sysconfig::baudRate(block.data());
  const std::string values = "address=" + std::to_string(address) + " baud=" + std::to_string(baud);
  if (setup_.faults.refuseConfig) return nak(frame, wire::kNakRefused, "fault refuse-config");
  if (address > libaccess::kMaxCardAddress)
    return nak(frame, wire::kNakRefused, "address " + std::to_string(address) + " not allowed");
  if (!libaccess::isBaudRate(baud))
    return nak(frame, wire::kNakRefused, "baud " + std::to_string(baud) + " not supported");

  if (setup_.faults.silentConfig || frame.address == wire::kBroadcastAddress) {
    Handled h;
    h.log.push_back(prefix(frame) + " " + values +
                    (frame.address == wire::kBroadcastAddress ? " -> broadcast, not answered"
                                                              : " -> not answered (fault silent-config)"));
    auto applied = applyConfig(block);
    h.log.insert(h.log.end(), applied.begin(), applied.end());
    return h;
  }
  Handled h = answered(frame, {}, values);
  h.reply->commitsConfig = true;
  pending_ = block;
  return h;
}

std::vector<std::string> Card::replySent() {
  if (!pending_) return {};
  const auto block = *pending_;
  pending_.reset();
  return applyConfig(block);
}

std::vector<std::string> Card::applyConfig(const std::array<uint8_t, libaccess::kSysConfigBlockSize>& block) {
  block_ = block;
  setup_.address = libaccess::sysconfig::cardAddress(block.data());
  setup_.baud = libaccess::sysconfig::baudRate(block.data());
  return {"card " + setup_.port + " CONFIG address=" + std::to_string(setup_.address) +
          " baud=" + std::to_string(setup_.baud)};
}

Handled Card::handlePicture(const wire::Frame& frame) {
  const auto chunk = wire::decodePictureChunk(frame.payload);
  if (!chunk) return nak(frame, wire::kNakBadLength, "not a picture chunk");
  const std::string detail = "number=" + std::to_string(chunk->number) + " offset=" + std::to_string(chunk->offset) +
                             " bytes=" + std::to_string(chunk->data.size()) + " total=" + std::to_string(chunk->total);
  if (setup_.faults.refusePictures.count(chunk->number) != 0) {
    return nak(frame, wire::kNakRefused, detail + ", fault refuse-picture");
  }
  if (chunk->number > kMaxPictureNumber) {
    return nak(frame, wire::kNakRefused,
               "picture number " + std::to_string(chunk->number) + " beyond the card's 0.." +
                   std::to_string(kMaxPictureNumber));
  }
  if (chunk->total == 0) return nak(frame, wire::kNakBadLength, detail + ", an empty picture");
  if (chunk->offset == 0) {
    // The room a picture of this number already takes is given up when the new one is stored.
    const auto old = pictures_.find(chunk->number);
    const std::size_t held = pictureBytes_ - (old == pictures_.end() ? 0 : old->second.size());
    if (held + chunk->total > kPictureStoreBytes) {
      return nak(frame, wire::kNakRefused,
                 detail + ", does not fit: the store holds " + std::to_string(held) + " of " +
                     std::to_string(kPictureStoreBytes) + " bytes");
    }
    assembly_ = Assembly{chunk->number, chunk->total, {}};
  } else if (!assembly_ || assembly_->number != chunk->number || assembly_->total != chunk->total ||
             chunk->offset > assembly_->bytes.size()) {
    return nak(frame, wire::kNakBadSequence, detail + ", out of order");
  }
  // A chunk at an offset already covered is a repeat (its answer was lost): it replaces what followed.
  assembly_->bytes.resize(chunk->offset);
  assembly_->bytes.insert(assembly_->bytes.end(), chunk->data.begin(), chunk->data.end());

  Handled h = answered(frame, {}, detail);
  if (assembly_->bytes.size() == assembly_->total) {
    // The assembly stays, so a repeat of the last chunk is answered (and stored) again.
    StoredPicture picture{assembly_->number, assembly_->bytes};
    std::vector<uint8_t>& slot = pictures_[picture.number];
    pictureBytes_ = pictureBytes_ - slot.size() + picture.bytes.size();
    slot = picture.bytes;
    h.log.push_back("card " + setup_.port + " PICTURE number=" + std::to_string(picture.number) +
                    " bytes=" + std::to_string(picture.bytes.size()) + " crc32=" + hex32(crc32(picture.bytes)));
    h.picture = std::move(picture);
  }
  return h;
}

}  // namespace cardsim
