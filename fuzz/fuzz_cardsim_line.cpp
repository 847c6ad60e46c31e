// SPDX-FileCopyrightText: 2026 KT5200 tool suite authors
// SPDX-License-Identifier: GPL-3.0-or-later
//
// cardsim's cards over arbitrary byte streams: a line with a healthy card, a card with faults and the
// broadcast address in reach. Whatever arrives, every card keeps a valid address and baud rate, every
// undamaged answer echoes its request's sequence number, and stored pictures have their announced size.
#include <cstdlib>

#include "cardsim/core/Line.h"

using namespace cardsim;
namespace wire = panelcore::wire;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  // The first byte chooses the piece size, the second the line speed the library "set".
  const size_t piece = 1 + data[0] % 97;
  const uint32_t lineBaud = libaccess::BaudRates[data[1] % libaccess::BaudRates.size()];
  Line line("COM1");
  CardSetup healthy;
  healthy.address = 0;
  healthy.baud = 9600;
  CardSetup faulty;
  faulty.address = 1;
  faulty.baud = 38400;
  faulty.faults.silentConfig = true;
  faulty.faults.refusePictures = {4};
  line.addCard(healthy);
  line.addCard(faulty);

  const MonoTime start{};
  const WallTime wall = WallClock::from_time_t(1767225600);
  for (size_t pos = 2; pos < size; pos += piece) {
    const size_t n = size - pos < piece ? size - pos : piece;
    for (LineFrame& f : line.receive(data + pos, n, start + std::chrono::milliseconds(pos), lineBaud, true)) {
      if (f.receivedAt < start) std::abort();
      std::vector<std::string> log;
      for (CardResult& r : line.dispatch(f.frame, lineBaud, wall, log)) {
        Card& card = line.cards()[r.card];
        if (r.handled.reply) {
          wire::FrameDecoder decoder;
          decoder.feed(r.handled.reply->bytes.data(), r.handled.reply->bytes.size());
          const auto answer = decoder.next();
          if (!answer || answer->sequence != f.frame.sequence || answer->address != card.address()) std::abort();
          if (f.frame.address == wire::kBroadcastAddress) std::abort();  // broadcasts are never answered
          card.replySent();
        }
        if (r.handled.picture &&
            r.handled.picture->bytes.size() != card.pictures().at(r.handled.picture->number).size())
          std::abort();
        if (r.handled.log.empty()) std::abort();
      }
    }
    line.takeDiscarded();
  }
  for (const Card& card : line.cards()) {
    if (card.address() > libaccess::kMaxCardAddress || !libaccess::isBaudRate(card.baud())) std::abort();
    const auto block = card.configBlock();
    if (libaccess::sysconfig::cardAddress(block.data()) != card.address()) std::abort();
  }
  return 0;
}
