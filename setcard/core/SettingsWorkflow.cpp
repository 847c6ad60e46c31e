// SPDX-FileCopyrightText: 2026 KT5200 tool suite authors
// SPDX-License-Identifier: GPL-3.0-or-later

#include "SettingsWorkflow.h"

#include <algorithm>
#include <iterator>

namespace setcard {

ConnectOutcome connectCard(const libaccess::EntryTable& px, const LinkParameters& link,
                           const std::function<void(ConnectOutcome)>& report, ClockRecord* clock) {
  const int32_t opened = LIBACCESS_CALL(px, PX_ComInitial)(kSlot, link.port, link.baudRate, link.timeoutSeconds,
                                                           link.retries, link.cardAddress);
  if (opened != 0) {
    if (report) report(ConnectOutcome::PortNotOpened);
    return ConnectOutcome::PortNotOpened;
  }
  ClockRecord record{};
  if (LIBACCESS_CALL(px, PX_GetClock)(kSlot, record.data()) == 0) {
    if (report) report(ConnectOutcome::NoAnswer);
    LIBACCESS_CALL(px, PX_Close)(kSlot);
    return ConnectOutcome::NoAnswer;
  }
  if (clock) *clock = record;
  if (report) report(ConnectOutcome::Connected);
  return ConnectOutcome::Connected;
}

void writeSettings(uint8_t* block, int32_t cardAddress, int32_t baudRate) {
  libaccess::sysconfig::setCardAddress(block, static_cast<uint8_t>(cardAddress));
  libaccess::sysconfig::setBaudRate(block, static_cast<uint32_t>(baudRate));
}

SetOutcome setConfiguration(const libaccess::EntryTable& px, const NewSettings& settings,
                            const std::function<void(int milliseconds)>& pause,
                            const std::function<void(SetOutcome)>& report) {
  uint8_t block[libaccess::kSysConfigBlockSize];
  std::fill(std::begin(block), std::end(block), uint8_t{0xFF});
  if (LIBACCESS_CALL(px, PX_GetSysConfig)(kSlot, block, libaccess::kSysConfigBlockSize) == 0) {
    if (report) report(SetOutcome::ReadFailed);
    LIBACCESS_CALL(px, PX_Close)(kSlot);
    return SetOutcome::ReadFailed;
  }
  writeSettings(block, settings.cardAddress(), settings.baudRate());

  SetOutcome outcome = SetOutcome::Confirmed;
  if (LIBACCESS_CALL(px, PX_SendSysConfig)(kSlot, block, libaccess::kSysConfigBlockSize) == 0) {
    // No confirmation: the card may still have taken the new address. Ask it
    // there, over the link as opened at Connect.
    if (pause) pause(kVerificationPauseMs);
    LIBACCESS_CALL(px, PX_SetLEDNum)(kSlot, settings.cardAddress());
    uint8_t clock[libaccess::kClockRecordSize] = {};
    outcome = LIBACCESS_CALL(px, PX_GetClock)(kSlot, clock) != 0 ? SetOutcome::AnswersAtNewAddress
                                                                 : SetOutcome::NoAnswerAtNewAddress;
  }
  if (report) report(outcome);
  LIBACCESS_CALL(px, PX_Close)(kSlot);
  return outcome;
}

}  // namespace setcard
