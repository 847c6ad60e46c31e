// SPDX-FileCopyrightText: 2026 KT5200 tool suite authors
// SPDX-License-Identifier: GPL-3.0-or-later

#include "cli/ClockCommand.h"

#include <chrono>
#include <ctime>

#include "cli/Arguments.h"
#include "cli/ClockTextfile.h"
#include "cli/Kt5200.h"
#include "cli/LibraryExtras.h"
#include "cli/Output.h"
#include "cli/StopRequest.h"
#include "libaccess/Binder.h"
#include "libaccess/ControllerFacts.h"
#include "timecast/core/ControllerNames.h"
#include "timecast/core/Schedule.h"
#include "timecast/core/SyncDispatch.h"

namespace kt5200 {

namespace {

SyncOutcome outcomeOf(timecast::PathResult result) {
  switch (result) {
    case timecast::PathResult::Sent:
      return SyncOutcome::Sent;
    case timecast::PathResult::SendFailed:
      return SyncOutcome::SendFailed;
    case timecast::PathResult::NoAdapter:
      return SyncOutcome::NoAdapter;
    default:
      return SyncOutcome::OpenFailed;
  }
}

int syncOnce(const libaccess::LibraryBinder& binder, const ClockOptions& options, timecast::PathResult& result);

// One sync, and its outcome in the textfile when one is asked for. A textfile
// that cannot be written is a failure of its own (the sync's message stands).
int syncAndRecord(const libaccess::LibraryBinder& binder, const ClockOptions& options) {
  timecast::PathResult result = timecast::PathResult::NotOpened;
  const int status = syncOnce(binder, options, result);
  if (options.textfile.empty()) return status;
  std::string error;
  if (!recordSync(options.textfile, options.network ? "network" : "serial", outcomeOf(result),
                  static_cast<double>(std::time(nullptr)), error))
    return fail("clock", "--textfile " + error, kFailure);
  return status;
}

// One sync; prints what was sent, or reports why nothing was. Returns the status.
int syncOnce(const libaccess::LibraryBinder& binder, const ClockOptions& options, timecast::PathResult& result) {
  const libaccess::EntryTable& px = binder.entries();
  using timecast::PathResult;
  if (!options.network) {
    const int32_t port = *portNumberFromText(options.serial, libaccess::kPortCount);
    const std::string where = "COM" + std::to_string(port) + " at " + std::to_string(options.baud) + " bit/s";
    result = timecast::syncSerialPath(px, port, options.baud).result;
    switch (result) {
      case PathResult::Sent:
        printLine("clock sent on " + where + " to every card (address " + std::to_string(timecast::kSerialCardAddress) +
                  ")");
        return kSuccess;
      case PathResult::SendFailed:
        return fail("clock", "the clock could not be sent on " + where, kFailure);
      default: {
        const std::string reason = comInitialError(binder.entries(), timecast::kConnectionSlot);
        return fail("clock",
                    "COM" + std::to_string(port) + " could not be opened at " + std::to_string(options.baud) +
                        " bit/s" + (reason.empty() ? "" : ": " + reason) + "; nothing sent",
                    kFailure);
      }
    }
  }
  const timecast::PathOutcome outcome =
      timecast::syncNetworkPath(px, &platform::adapterList, [&] { return std::optional<int32_t>(options.udpPort); });
  const std::string where = outcome.address + ":" + std::to_string(outcome.udpPort);
  result = outcome.result;
  switch (outcome.result) {
    case PathResult::Sent:
      printLine("clock sent by UDP broadcast to " + where);
      return kSuccess;
    case PathResult::NoAdapter:
      return fail("clock", "no usable Ethernet adapter (an IPv4 address and mask on the first one); nothing sent",
                  kFailure);
    case PathResult::SendFailed:
      return fail("clock", "the clock datagram could not be sent to " + where, kFailure);
    default:
      return fail("clock", "UDP to " + where + " could not be opened; nothing sent", kFailure);
  }
}

}  // namespace

CLI::App* addClockCommand(CLI::App& app, ClockOptions& options) {
  CLI::App* clock = app.add_subcommand(
      "clock",
      "Set the cards' clocks as Timecast's sync does: over a serial port (every card on the line) or by "
      "UDP broadcast on the first Ethernet adapter's subnet");
  options.serialOption =
      clock->add_option("--serial", options.serial, "serial port, COM1 to COM" + std::to_string(libaccess::kPortCount))
          ->check(portText(libaccess::kPortCount));
  options.networkOption = clock->add_flag("--network", options.network,
                                          "UDP broadcast to the directed broadcast address of the first usable "
                                          "Ethernet adapter");
  options.serialOption->excludes(options.networkOption);
  clock->add_option("--baud", options.baud, "baud rate of the serial line")
      ->transform(baudRateIn())
      ->needs(options.serialOption)
      ->capture_default_str();
  addRange(*clock, "--udp-port", options.udpPort, 1, 65535, "UDP port of the cards' clocks")
      ->needs(options.networkOption);
  addRange(*clock, "--every", options.every, 1, 7 * 24 * 3600,
           "sync again every SECONDS until SIGINT or SIGTERM (each sync's outcome is printed)", false);
  clock->add_option("--textfile", options.textfile,
                    "after each sync, write its outcome and time to FILE (replaced whole) for node_exporter's textfile "
                    "collector, e.g. /var/lib/prometheus/node-exporter/kt5200-clock.prom");
  clock->callback([&options] {
    if (options.serialOption->count() == 0 && options.networkOption->count() == 0)
      throw CLI::ValidationError(
          "nothing to sync: give --serial COMn or --network; nothing sent (the kt5200-clock units take them from "
          "KT5200_CLOCK_ARGS, set in ~/.config/kt5200/clock.env or /etc/default/kt5200-clock)");
  });
  return clock;
}

int runClock(const ClockOptions& options) {
  libaccess::LibraryBinder binder(withLibraryExtras(timecast::controllerNames()));
  if (!binder.BindControllerLibrary())
    return fail("clock",
                std::string("the controller library ") + libaccess::controllerLibraryFileName() +
                    " could not be bound (missing, or without every operation Timecast needs)",
                kFailure);
  if (options.every == 0) return syncAndRecord(binder, options);

  // Until stopped; a failed sync is reported and the next one comes on time,
  // as Timecast's schedule goes on. The status is that of the last sync.
  catchStopSignals();
  int status = kSuccess;
  auto next = std::chrono::steady_clock::now();
  while (!stopRequested()) {
    status = syncAndRecord(binder, options);
    next += std::chrono::seconds(options.every);
    const auto now = std::chrono::steady_clock::now();
    if (next < now) next = now;
    if (!waitUnlessStopped(std::chrono::duration_cast<std::chrono::milliseconds>(next - now))) break;
  }
  return status;
}

}  // namespace kt5200
