// SPDX-FileCopyrightText: 2026 KT5200 tool suite authors
// SPDX-License-Identifier: GPL-3.0-or-later
//
// Setcard's settings workflow on connection slot 8, free of widgets: Connect
// (open the serial link; the card must answer a clock read) and Set (read the
// card's 80-byte configuration block, write the card address and baud rate into
// it, send it back, and when the card does not confirm, ask whether it answers
// at its new address). The window and the kt5200 command run these same steps
// and report the outcomes each in its own way.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>

#include "libaccess/ControllerFacts.h"
#include "libaccess/ControllerLayout.h"
#include "libaccess/EntryTable.h"

namespace setcard {

constexpr int32_t kSlot = 8;

// Baud rates by position in the baud-rate list. The link-parameter lists offer
// the ports, timeouts, retries and card addresses of libaccess/ControllerFacts.h.
using libaccess::BaudRates;

// The values PX_ComInitial receives after the slot, in its order.
struct LinkParameters {
  int32_t port = 1;  // 1 = COM1
  int32_t baudRate = 38400;
  int32_t timeoutSeconds = 1;
  int32_t retries = 1;
  int32_t cardAddress = 0;
};

enum class ConnectOutcome {
  Connected,      // slot 8 open, the card answered; the slot stays open
  PortNotOpened,  // PX_ComInitial failed; nothing to release
  NoAnswer,       // the port opened but the card did not answer; slot 8 closed again
};

using ClockRecord = std::array<uint8_t, libaccess::kClockRecordSize>;

// Open slot 8 with the link parameters and read the card's clock (into `clock`
// when given). `report` runs at the moment the outcome is known, before a
// failed connection is released.
ConnectOutcome connectCard(const libaccess::EntryTable& px, const LinkParameters& link,
                           const std::function<void(ConnectOutcome)>& report = {}, ClockRecord* clock = nullptr);

enum class SetOutcome {
  ReadFailed,            // the block could not be read; slot 8 closed
  Confirmed,             // the card confirmed the write
  AnswersAtNewAddress,   // not confirmed, but after the pause the card answered at its new address
  NoAnswerAtNewAddress,  // not confirmed, and no answer at the new address after the pause
};

// True for the outcomes the window reports as "设置成功!".
constexpr bool setSucceeded(SetOutcome outcome) {
  return outcome == SetOutcome::Confirmed || outcome == SetOutcome::AnswersAtNewAddress;
}

// Where Set takes the new settings from, read at the moments Set reads them:
// the address when the block is changed and again for the check after the
// pause, the baud rate when the block is changed.
struct NewSettings {
  std::function<int32_t()> cardAddress;
  std::function<int32_t()> baudRate;
};

// Writes the two fields this tool changes (libaccess::sysconfig) into the
// configuration block; the other bytes go back as the card sent them.
void writeSettings(uint8_t* block, int32_t cardAddress, int32_t baudRate);

// Set on the slot as Connect left it: read the block (0xFF where the card
// writes nothing), write the new address and baud rate into it and send it.
// Unconfirmed, wait `pause`(1000), switch the slot to the new address and read
// the clock there. `report` runs when the outcome is known; slot 8 is closed
// after it in every case.
SetOutcome setConfiguration(const libaccess::EntryTable& px, const NewSettings& settings,
                            const std::function<void(int milliseconds)>& pause,
                            const std::function<void(SetOutcome)>& report = {});

// How long Set waits before it asks the card at its new address.
constexpr int kVerificationPauseMs = 1000;

}  // namespace setcard
