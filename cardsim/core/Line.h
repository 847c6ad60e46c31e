// SPDX-FileCopyrightText: 2026 KT5200 tool suite authors
// SPDX-License-Identifier: GPL-3.0-or-later
//
// A serial line: the byte stream from the library, the cards listening on it, and the line's timing.
// Pure logic; the program feeds it what it reads from the line's end (a pseudo-terminal or a socket).
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "cardsim/core/Card.h"
#include "cardsim/core/Clock.h"
#include "panelcore/wire/Wire.h"

namespace cardsim {

// Time one byte takes on a line: 10 bits (start, 8 data, stop) at `baud`.
std::chrono::nanoseconds byteTime(uint32_t baud);
// How many of `total` bytes sent one every `perByte` from `start` are fully on the line at `now`
// (byte i is complete at start + (i + 1) * perByte); all of them when perByte is zero.
std::size_t bytesDue(std::size_t total, MonoTime start, std::chrono::nanoseconds perByte, MonoTime now);

// How long the bytes of a frame may stop before a card gives the frame up and waits for the next sync
// byte: four byte times at `baud`, but not less than 20 ms. A pseudo-terminal carries each write at
// once, so a gap there is the writer's pause (a write of over 2048 bytes goes in two pieces), never the
// line's; the floor keeps such a pause from cutting a frame.
std::chrono::nanoseconds silenceLimit(uint32_t baud);

struct LineFrame {
  panelcore::wire::Frame frame;
  MonoTime receivedAt;  // when its last byte is in, on a line that takes byteTime() per byte
  std::size_t wireBytes = 0;
};

struct CardResult {
  std::size_t card = 0;  // index into Line::cards()
  Handled handled;
};

class Line {
 public:
  explicit Line(std::string port) : port_(std::move(port)) {}

  const std::string& port() const { return port_; }
  std::vector<Card>& cards() { return cards_; }
  const std::vector<Card>& cards() const { return cards_; }
  void addCard(const CardSetup& setup) { cards_.emplace_back(setup); }

  // Bytes read from the line at `now`, which was set to `lineBaud`. Returns the frames they complete.
  // With pacing a frame counts as received once its bytes could have crossed the line at that speed,
  // measured from the arrival of its first byte; without, at `now`.
  std::vector<LineFrame> receive(const uint8_t* data, std::size_t length, MonoTime now, uint32_t lineBaud, bool pacing);
  // Bytes skipped since the last call (noise, damaged frames); log-worthy when not zero.
  std::size_t takeDiscarded();

  // While an unfinished frame is held: when it is to be given up if no byte comes before then
  // (the last byte's arrival plus silenceLimit). Nothing while no frame is begun.
  std::optional<MonoTime> silenceDeadline(uint32_t lineBaud) const;
  // Gives up the unfinished frame if the line has been silent up to `now` past its deadline, so the
  // next sync byte starts afresh (a stray header would otherwise hold the line for the 2048 bytes it
  // announces). Returns the bytes dropped, 0 when the frame is kept.
  std::size_t dropIfSilent(MonoTime now, uint32_t lineBaud);
  // Gives up the unfinished frame at once (the line went down); returns the bytes dropped.
  std::size_t dropUnfinished();

  // Hands a received frame to every card it addresses. Frames that are answers (bit 7 set, as when a
  // line echoes) and frames no card takes are only logged, into `log`.
  std::vector<CardResult> dispatch(const panelcore::wire::Frame& frame, uint32_t lineBaud, WallTime now,
                                   std::vector<std::string>& log);

 private:
  std::string port_;
  std::vector<Card> cards_;
  panelcore::wire::FrameDecoder decoder_;
  MonoTime frameStart_{};
  MonoTime lastBytes_{};
  std::size_t reportedDiscarded_ = 0;
};

}  // namespace cardsim
