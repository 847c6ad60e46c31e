#include "cli/CardCommand.h"

#include <chrono>
#include <cstdio>
#include <thread>

#include "cli/Arguments.h"
#include "cli/Kt5200.h"
#include "cli/LibraryExtras.h"
#include "cli/Output.h"
#include "panelcore/wire/Wire.h"
#include "setcard/ControllerNames.h"

namespace kt5200 {

namespace {

std::vector<int32_t> baudList() { return {setcard::BaudRates.begin(), setcard::BaudRates.end()}; }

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
  command.add_option("--port", options.port, "serial port, COM1 to COM19")
      ->required()
      ->check(portText(setcard::kPortCount));
  command.add_option("--baud", options.link.baudRate, "the card's baud rate")
      ->transform(oneOf(baudList(), "baud rate"))
      ->capture_default_str();
  addRange(command, "--address", options.link.cardAddress, 0, setcard::kMaxCardAddress, "the card's address");
  addRange(command, "--timeout", options.link.timeoutSeconds, 1, setcard::kMaxTimeoutSeconds,
           "seconds to wait for each answer");
  addRange(command, "--retries", options.link.retries, 1, setcard::kMaxRetries, "sends after a timeout");
}

CLI::App* addCardCommand(CLI::App& app, CardOptions& options) {
  CLI::App* card = app.add_subcommand(
      "card",
      "Connect to a card (read its clock, as Setcard's 连接 does); with --set-address or --set-baud, "
      "write its configuration as Setcard's 设置 does");
  addLinkOptions(*card, options.link, 38400);
  card->add_option("--set-address", options.setAddress, "new card address, 0 to 254")
      ->transform(decimalIn(0, setcard::kMaxCardAddress));
  card->add_option("--set-baud", options.setBaud, "new baud rate")->transform(oneOf(baudList(), "baud rate"));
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
  switch (setcard::connectCard(binder.entries(), options.link, {}, clock)) {
    case setcard::ConnectOutcome::Connected:
      return kSuccess;
    case setcard::ConnectOutcome::PortNotOpened: {
      const std::string reason = comInitialError(binder.handle(), setcard::kSlot);
      return fail(command,
                  "COM" + std::to_string(options.link.port) + " could not be opened at " +
                      bauds(options.link.baudRate) + (reason.empty() ? "" : ": " + reason),
                  kFailure);
    }
    case setcard::ConnectOutcome::NoAnswer:
      break;
  }
  return fail(command,
              "no card answered on " + linkText(options) + " (timeout " + std::to_string(options.link.timeoutSeconds) +
                  " s, " + std::to_string(options.link.retries) + (options.link.retries == 1 ? " retry)" : " retries)"),
              kFailure);
}

int runCard(const CardOptions& options) {
  LinkOptions link = options.link;
  link.link.port = *portNumberFromText(link.port, setcard::kPortCount);
  libaccess::LibraryBinder binder(setcard::controllerNames());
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
  switch (setcard::setConfiguration(px, settings, pause)) {
    case setcard::SetOutcome::ReadFailed:
      return fail("card", "the card did not answer the configuration read; nothing written", kFailure);
    case setcard::SetOutcome::Confirmed:
      printLine("configured: the card confirmed " + target + "; connect with --address " + std::to_string(address) +
                " --baud " + std::to_string(baud));
      return kSuccess;
    case setcard::SetOutcome::AnswersAtNewAddress:
      printLine("configured: the card did not confirm the write, but " + std::to_string(setcard::kVerificationPauseMs) +
                " ms later it answered a clock read at card address " + std::to_string(address) + " (link still at " +
                bauds(link.link.baudRate) + "); asked for " + target);
      return kSuccess;
    case setcard::SetOutcome::NoAnswerAtNewAddress:
      break;
  }
  return fail("card",
              "the card did not confirm the write of " + target + ", and " +
                  std::to_string(setcard::kVerificationPauseMs) + " ms later no card answered at card address " +
                  std::to_string(address) + " (link at " + bauds(link.link.baudRate) + ")",
              kFailure);
}

}  // namespace kt5200
