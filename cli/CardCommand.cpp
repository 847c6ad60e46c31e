// SPDX-FileCopyrightText: 2026 KT5200 tool suite authors
// SPDX-License-Identifier: GPL-3.0-or-later

#include "cli/CardCommand.h"

#include <chrono>
#include <cstdio>
#include <thread>

#include "cli/Arguments.h"
#include "cli/Kt5200.h"
#include "cli/LibraryExtras.h"
#include "cli/Output.h"
#include "libaccess/ControllerFacts.h"
#include "panelcore/wire/Wire.h"
#include "setcard/core/ControllerNames.h"

namespace kt5200 {

namespace {

// The card's clock as the stand-in library records it; the bytes themselves
// when the record is not in that form (another library's).
std::string clockText(const setcard::ClockRecord& record) {
  char text[64];
  if (const auto clock = panelcore::wire::decodeClock(record.data(), record.size())) {
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d.%03d", clock->year, clock->month, clock->day,
                  clock->hour, clock->minute, clock->second, clock->millisecond);
    return text;
  }
  std::string bytes = "record";
  for (uint8_t b : record) {
    std::snprintf(text, sizeof text, " %02X", b);
    bytes += text;
  }
  return bytes;
}

std::string bauds(int32_t baud) { return std::to_string(baud) + " bit/s"; }

}  // namespace

void addLinkOptions(CLI::App& command, LinkOptions& options, int32_t defaultBaud) {
  options.link.baudRate = defaultBaud;
  command.add_option("--port", options.port, "serial port, COM1 to COM" + std::to_string(libaccess::kPortCount))
      ->required()
      ->check(portText(libaccess::kPortCount));
  command.add_option("--baud", options.link.baudRate, "the card's baud rate")
      ->transform(baudRateIn())
      ->capture_default_str();
  addRange(command, "--address", options.link.cardAddress, 0, libaccess::kMaxCardAddress, "the card's address");
  addRange(command, "--timeout", options.link.timeoutSeconds, libaccess::kMinTimeoutSeconds,
           libaccess::kMaxTimeoutSeconds, "seconds to wait for each answer");
  addRange(command, "--retries", options.link.retries, libaccess::kMinRetries, libaccess::kMaxRetries,
           "sends after a timeout");
}

CLI::App* addCardCommand(CLI::App& app, CardOptions& options) {
  CLI::App* card = app.add_subcommand(
      "card",
      "Connect to a card (read its clock, as Setcard's 连接 does); with --set-address or --set-baud, "
      "write its configuration as Setcard's 设置 does");
  addLinkOptions(*card, options.link, 38400);
  card->add_option("--set-address", options.setAddress,
                   "new card address, 0 to " + std::to_string(libaccess::kMaxCardAddress))
      ->transform(decimalIn(0, libaccess::kMaxCardAddress));
  card->add_option("--set-baud", options.setBaud, "new baud rate")->transform(baudRateIn());
  return card;
}

std::string linkText(const LinkOptions& options) {
  return "COM" + std::to_string(options.link.port) + " at " + bauds(options.link.baudRate) + ", card address " +
         std::to_string(options.link.cardAddress);
}

int connectAsSetcard(const char* command, libaccess::LibraryBinder& binder, const LinkOptions& options,
                     setcard::ClockRecord* clock) {
  if (!binder.BindControllerLibrary())
    return fail(command,
                std::string("the controller library ") + libaccess::controllerLibraryFileName() +
                    " could not be bound (missing, or without every operation Setcard needs)",
                kFailure);
  const auto start = std::chrono::steady_clock::now();
  switch (setcard::connectCard(binder.entries(), options.link, {}, clock)) {
    case setcard::ConnectOutcome::Connected:
      return kSuccess;
    case setcard::ConnectOutcome::PortNotOpened: {
      const std::string reason = comInitialError(binder.entries(), setcard::kSlot);
      return fail(command,
                  "COM" + std::to_string(options.link.port) + " could not be opened at " +
                      bauds(options.link.baudRate) + (reason.empty() ? "" : ": " + reason),
                  kFailure);
    }
    case setcard::ConnectOutcome::NoAnswer:
      break;
  }
  // The library says only that the clock read failed. A wait as long as every
  // send's timeout means the card did not answer; a quicker end (a line that
  // hung up, an answer the library refused) may be either.
  const double waited = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const std::string limits = "timeout " + std::to_string(options.link.timeoutSeconds) + " s, " +
                             std::to_string(options.link.retries) + (options.link.retries == 1 ? " retry" : " retries");
  if (waited >= options.link.timeoutSeconds * (options.link.retries + 1.0))
    return fail(command, "no card answered on " + linkText(options) + " (" + limits + ")", kFailure);
  char after[32];
  std::snprintf(after, sizeof after, "%.1f s", waited);
  return fail(command,
              "the card refused or did not answer the clock read on " + linkText(options) +
                  " (the library gave up after " + after + "; " + limits + ")",
              kFailure);
}

namespace {

// After an unconfirmed write of a new baud rate, the check Setcard makes asks
// at the old rate, where a card that took the new one cannot hear it: ask
// again at the new address and rate. True when the card answered there.
bool answersAt(const libaccess::LibraryBinder& binder, const LinkOptions& link, int32_t address, int32_t baud) {
  setcard::LinkParameters there = link.link;
  there.cardAddress = address;
  there.baudRate = baud;
  const bool answered = setcard::connectCard(binder.entries(), there) == setcard::ConnectOutcome::Connected;
  if (answered) LIBACCESS_CALL(binder.entries(), PX_Close)(setcard::kSlot);
  return answered;
}

}  // namespace

int runCard(const CardOptions& options) {
  LinkOptions link = options.link;
  link.link.port = *portNumberFromText(link.port, libaccess::kPortCount);
  libaccess::LibraryBinder binder(withLibraryExtras(setcard::controllerNames()));
  setcard::ClockRecord clock{};
  if (const int status = connectAsSetcard("card", binder, link, &clock)) return status;
  printLine("connected: " + linkText(link) + "; card clock " + clockText(clock));
  const libaccess::EntryTable& px = binder.entries();
  if (!options.setAddress && !options.setBaud) {
    LIBACCESS_CALL(px, PX_Close)(setcard::kSlot);
    return kSuccess;
  }

  // What is not given stays as the card has it now.
  const int32_t address = options.setAddress.value_or(link.link.cardAddress);
  const int32_t baud = options.setBaud.value_or(link.link.baudRate);
  const setcard::NewSettings settings{[address] { return address; }, [baud] { return baud; }};
  const auto pause = [](int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); };
  const std::string target = "card address " + std::to_string(address) + ", " + bauds(baud);
  const setcard::SetOutcome outcome = setcard::setConfiguration(px, settings, pause);
  if (outcome == setcard::SetOutcome::ReadFailed)
    return fail("card", "the card did not answer the configuration read; nothing written", kFailure);
  if (outcome == setcard::SetOutcome::Confirmed) {
    printLine("configured: the card confirmed " + target + "; connect with --address " + std::to_string(address) +
              " --baud " + std::to_string(baud));
    return kSuccess;
  }
  const std::string pauseText = std::to_string(setcard::kVerificationPauseMs) + " ms later";
  const bool atOldRate = outcome == setcard::SetOutcome::AnswersAtNewAddress;
  if (baud == link.link.baudRate) {
    if (atOldRate) {
      printLine("configured: the card did not confirm the write, but " + pauseText +
                " it answered a clock read at card address " + std::to_string(address) + " (link still at " +
                bauds(link.link.baudRate) + "); asked for " + target);
      return kSuccess;
    }
    return fail("card",
                "the card did not confirm the write of " + target + ", and " + pauseText +
                    " no card answered at card address " + std::to_string(address) + " (link at " +
                    bauds(link.link.baudRate) + ")",
                kFailure);
  }
  // A new baud rate: what answers where says what the card took.
  const bool atNewRate = !atOldRate && answersAt(binder, link, address, baud);
  if (atNewRate) {
    printLine("configured: the card did not confirm the write, but it answered a clock read at " + target +
              " (not at " + bauds(link.link.baudRate) + "); connect with --address " + std::to_string(address) +
              " --baud " + std::to_string(baud));
    return kSuccess;
  }
  if (atOldRate)
    return fail("card",
                "the card did not confirm the write of " + target + "; " + pauseText + " it answered at card address " +
                    std::to_string(address) + " but at the old " + bauds(link.link.baudRate) +
                    ", so its baud rate did not change",
                kFailure);
  return fail("card",
              "the card did not confirm the write of " + target + ", and " + pauseText +
                  " no card answered at card address " + std::to_string(address) + ", neither at " +
                  bauds(link.link.baudRate) + " nor at " + bauds(baud),
              kFailure);
}

}  // namespace kt5200
