// SPDX-FileCopyrightText: 2026 KT5200 tool suite authors
// SPDX-License-Identifier: GPL-3.0-or-later

#include "cardsim/core/Line.h"

#include <algorithm>
#include <cstdio>

namespace cardsim {

namespace wire = panelcore::wire;
using namespace std::chrono;

nanoseconds byteTime(uint32_t baud) {
  if (baud == 0) return nanoseconds(0);
  return nanoseconds(10LL * 1000000000LL / baud);
}

nanoseconds silenceLimit(uint32_t baud) { return std::max<nanoseconds>(byteTime(baud) * 4, milliseconds(20)); }

std::size_t bytesDue(std::size_t total, MonoTime start, nanoseconds perByte, MonoTime now) {
  if (perByte.count() <= 0) return total;
  if (now < start) return 0;
  const auto done = static_cast<std::size_t>((now - start) / perByte);
  return std::min(total, done);
}

std::vector<LineFrame> Line::receive(const uint8_t* data, std::size_t length, MonoTime now, uint32_t lineBaud,
                                     bool pacing) {
  if (decoder_.buffered() == 0) frameStart_ = now;
  if (length > 0) lastBytes_ = now;
  decoder_.feed(data, length);
  std::vector<LineFrame> frames;
  while (auto frame = decoder_.next()) {
    LineFrame f;
    f.wireBytes = wire::kFrameOverhead + frame->payload.size();
    f.receivedAt = now;
    if (pacing)
      f.receivedAt = std::max(now, frameStart_ + byteTime(lineBaud) * static_cast<nanoseconds::rep>(f.wireBytes));
    f.frame = std::move(*frame);
    // A frame that follows in the same bytes starts where this one ended.
    frameStart_ = pacing ? f.receivedAt : now;
    frames.push_back(std::move(f));
  }
  if (decoder_.buffered() == 0) frameStart_ = now;
  return frames;
}

std::optional<MonoTime> Line::silenceDeadline(uint32_t lineBaud) const {
  if (decoder_.buffered() == 0) return std::nullopt;
  return lastBytes_ + silenceLimit(lineBaud);
}

std::size_t Line::dropIfSilent(MonoTime now, uint32_t lineBaud) {
  const auto deadline = silenceDeadline(lineBaud);
  if (!deadline || now < *deadline) return 0;
  const std::size_t dropped = decoder_.buffered();
  decoder_.reset();
  return dropped;
}

std::size_t Line::dropUnfinished() {
  const std::size_t dropped = decoder_.buffered();
  decoder_.reset();
  return dropped;
}

std::size_t Line::takeDiscarded() {
  const std::size_t now = decoder_.discarded();
  const std::size_t fresh = now - reportedDiscarded_;
  reportedDiscarded_ = now;
  return fresh;
}

std::vector<CardResult> Line::dispatch(const wire::Frame& frame, uint32_t lineBaud, WallTime now,
                                       std::vector<std::string>& log) {
  std::vector<CardResult> results;
  if (frame.command & wire::kAnswerBit) {
    char command[8];
    std::snprintf(command, sizeof command, "0x%02x", frame.command);
    log.push_back("line " + port_ + " addr=" + std::to_string(frame.address) + " command=" + command +
                  " -> ignored (an answer, not a request)");
    return results;
  }
  for (std::size_t i = 0; i < cards_.size(); ++i) {
    if (!cards_[i].isAddressedBy(frame.address)) continue;
    results.push_back({i, cards_[i].handle(frame, lineBaud, now)});
  }
  if (results.empty()) {
    log.push_back("line " + port_ + " addr=" + std::to_string(frame.address) + " " + commandName(frame.command) +
                  " -> no card at this address");
  }
  return results;
}

}  // namespace cardsim
