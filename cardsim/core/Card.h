// SPDX-FileCopyrightText: 2026 KT5200 tool suite authors
// SPDX-License-Identifier: GPL-3.0-or-later
//
// One simulated controller card on a serial line: address, baud rate, configuration block, clock and
// picture store, plus the faults it is told to show. Pure logic: it is handed decoded frames with the
// time and the line speed, and says what it puts back on the line.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "cardsim/core/Clock.h"
#include "libaccess/ControllerFacts.h"
#include "libaccess/ControllerLayout.h"
#include "panelcore/wire/Wire.h"

namespace cardsim {

// A card's picture store: pictures numbered 0..kMaxPictureNumber, together at most
// kPictureStoreBytes (the test page sends numbers 4..650, each picture at most 1164 bytes).
constexpr uint16_t kMaxPictureNumber = 1023;
constexpr std::size_t kPictureStoreBytes = 4u << 20;

// Faults a card can be told to show. Several may be combined.
struct Faults {
  bool noAnswer = false;                   // hears nothing, does nothing (a dead card)
  std::chrono::milliseconds delay{0};      // waits this long before answering
  std::chrono::milliseconds slowBytes{0};  // sends each byte of an answer this far apart
  bool badCrc = false;                     // answers with a damaged checksum
  bool truncate = false;                   // sends only the first half of each answer
  bool otherAddress = false;               // answers under the next address (address + 1, mod 255)
  bool refuseConfig = false;               // refuses every configuration write (NAK)
  bool silentConfig = false;               // applies a configuration write without acknowledging it
  std::set<uint16_t> refusePictures;       // refuses these picture numbers (NAK)
  bool anyBaud = false;                    // answers frames at any line speed

  bool any() const;
  // "bad-crc,delay=200" style list of the faults set, empty for none.
  std::string describe() const;
};

struct CardSetup {
  std::string port = "COM1";  // name of the line's link in the ports folder
  uint8_t address = 0;
  uint32_t baud = 38400;
  Faults faults;
};

// What a card puts on the line in answer to one frame.
struct Reply {
  std::vector<uint8_t> bytes;            // exactly as sent (a fault may have damaged or shortened them)
  std::chrono::milliseconds delay{0};    // before the first byte
  std::chrono::milliseconds perByte{0};  // fixed byte time from the slow-bytes fault; zero: line pacing
  bool commitsConfig = false;            // a configuration write takes effect once this has been sent
};

struct StoredPicture {
  uint16_t number = 0;
  std::vector<uint8_t> bytes;
};

struct Handled {
  std::vector<std::string> log;  // log lines without the time prefix
  std::optional<Reply> reply;
  std::optional<StoredPicture> picture;  // a picture this frame completed
};

const char* commandName(uint8_t command);
uint32_t crc32(const std::vector<uint8_t>& data);

class Card {
 public:
  explicit Card(CardSetup setup);

  const std::string& port() const { return setup_.port; }
  uint8_t address() const { return setup_.address; }
  uint32_t baud() const { return setup_.baud; }
  const Faults& faults() const { return setup_.faults; }
  // The configuration block as a read returns it: the stored block with the current address and baud rate.
  std::array<uint8_t, libaccess::kSysConfigBlockSize> configBlock() const;
  // Card clock minus host clock.
  std::chrono::microseconds clockOffset() const { return clockOffset_; }
  WallTime cardTime(WallTime hostNow) const { return hostNow + clockOffset_; }
  const std::map<uint16_t, std::vector<uint8_t>>& pictures() const { return pictures_; }
  bool hasPendingConfig() const { return pending_.has_value(); }

  // Whether a frame to `address` is meant for this card (its own address or the broadcast address).
  bool isAddressedBy(uint8_t address) const;

  // Handles a frame addressed to this card that arrived complete at `now` on a line running at `lineBaud`.
  Handled handle(const panelcore::wire::Frame& frame, uint32_t lineBaud, WallTime now);

  // The reply of the last handle() is fully on the line: a configuration write takes effect now.
  std::vector<std::string> replySent();

 private:
  struct Assembly {
    uint16_t number = 0;
    uint16_t total = 0;
    std::vector<uint8_t> bytes;
  };

  std::string prefix(const panelcore::wire::Frame& frame) const;
  Reply answer(const panelcore::wire::Frame& request, uint8_t command, std::vector<uint8_t> payload,
               std::string& faultNote) const;
  Handled nak(const panelcore::wire::Frame& request, uint8_t reason, const std::string& why) const;
  Handled answered(const panelcore::wire::Frame& request, std::vector<uint8_t> payload, std::string detail = {}) const;
  Handled handleSetClock(const panelcore::wire::Frame& frame, WallTime now);
  Handled handleSendConfig(const panelcore::wire::Frame& frame);
  Handled handlePicture(const panelcore::wire::Frame& frame);
  std::vector<std::string> applyConfig(const std::array<uint8_t, libaccess::kSysConfigBlockSize>& block);

  CardSetup setup_;
  std::array<uint8_t, libaccess::kSysConfigBlockSize> block_{};
  std::chrono::microseconds clockOffset_{0};
  std::optional<std::array<uint8_t, libaccess::kSysConfigBlockSize>> pending_;
  std::optional<Assembly> assembly_;
  std::map<uint16_t, std::vector<uint8_t>> pictures_;
  std::size_t pictureBytes_ = 0;  // of all pictures_ together
};

}  // namespace cardsim
