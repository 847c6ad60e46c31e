// SPDX-FileCopyrightText: 2026 KT5200 tool suite authors
// SPDX-License-Identifier: GPL-3.0-or-later
//
// kt5200 card: Setcard's Connect, and with --set-address / --set-baud its Set.
#pragma once

#include <CLI/CLI.hpp>
#include <cstdint>
#include <optional>
#include <string>

#include "libaccess/Binder.h"
#include "setcard/core/SettingsWorkflow.h"

namespace kt5200 {

struct LinkOptions {
  std::string port;
  setcard::LinkParameters link;
};

struct CardOptions {
  LinkOptions link;
  std::optional<int32_t> setAddress;
  std::optional<int32_t> setBaud;
};

// --port, --baud, --address, --timeout and --retries, with Setcard's lists and defaults.
void addLinkOptions(CLI::App& command, LinkOptions& options, int32_t defaultBaud);

CLI::App* addCardCommand(CLI::App& app, CardOptions& options);
int runCard(const CardOptions& options);

// "COM1 at 38400 bit/s, card address 0".
std::string linkText(const LinkOptions& options);

// Binds the controller library as Setcard does and connects to the card.
// Returns 0 when connected (slot 8 open), else the exit status after the
// reason has been reported for `command`.
int connectAsSetcard(const char* command, libaccess::LibraryBinder& binder, const LinkOptions& options,
                     setcard::ClockRecord* clock);

}  // namespace kt5200
