// SPDX-FileCopyrightText: 2026 KT5200 tool suite authors
// SPDX-License-Identifier: GPL-3.0-or-later
//
// The serial frame decoder over arbitrary byte streams fed in arbitrary pieces.
// Every frame it yields must be well formed and survive a round trip; every byte
// fed is accounted for (skipped, part of a frame, or still held); and after a
// reset the decoder reads a fresh frame as if new.
#include <cstdlib>
#include <cstring>

#include "panelcore/wire/Wire.h"

using namespace panelcore::wire;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  // The first byte chooses the piece size, so frames arrive split at every place.
  const size_t piece = 1 + data[0] % 64;
  FrameDecoder decoder;
  size_t fed = 0, inFrames = 0;
  for (size_t pos = 1; pos < size; pos += piece) {
    const size_t n = size - pos < piece ? size - pos : piece;
    decoder.feed(data + pos, n);
    fed += n;
    while (auto frame = decoder.next()) {
      if (frame->payload.size() > kMaxPayload) std::abort();
      inFrames += kFrameOverhead + frame->payload.size();
      const std::vector<uint8_t> bytes = encodeFrame(*frame);
      if (bytes.size() != kFrameOverhead + frame->payload.size()) std::abort();
      FrameDecoder again;
      again.feed(bytes.data(), bytes.size());
      auto back = again.next();
      if (!back || back->address != frame->address || back->command != frame->command ||
          back->sequence != frame->sequence || back->payload != frame->payload)
        std::abort();
      if (frame->command == kPictureChunk) (void)decodePictureChunk(frame->payload);
      if (frame->command == (kGetClock | kAnswerBit)) (void)decodeClock(frame->payload.data(), frame->payload.size());
    }
    if (decoder.buffered() > fed) std::abort();
    if (decoder.discarded() + inFrames + decoder.buffered() != fed) std::abort();
  }
  decoder.reset();
  if (decoder.buffered() != 0) std::abort();
  Frame probe;
  probe.address = 7;
  probe.command = kGetClock | kAnswerBit;
  probe.sequence = static_cast<uint8_t>(size);
  probe.payload.assign(data, data + (size < 16 ? size : 16));
  const std::vector<uint8_t> bytes = encodeFrame(probe);
  decoder.feed(bytes.data(), bytes.size());
  auto back = decoder.next();
  if (!back || back->address != probe.address || back->command != probe.command || back->sequence != probe.sequence ||
      back->payload != probe.payload || decoder.buffered() != 0)
    std::abort();
  return 0;
}
