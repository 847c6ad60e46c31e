// SPDX-FileCopyrightText: 2026 KT5200 tool suite authors
// SPDX-License-Identifier: GPL-3.0-or-later

#include "cli/LibraryServerTable.h"

#include <string>

#include "cli/Kt5200.h"
#include "cli/Output.h"
#include "libaccess/ControllerLayout.h"

namespace kt5200 {

LibraryServerTable::LibraryServerTable() : binder_(libaccess::serverTableNames()) {}

LibraryServerTable::~LibraryServerTable() {
  if (started_ && binder_.entries().PX_ServerTableClose) binder_.entries().PX_ServerTableClose();
}

std::optional<uint64_t> LibraryServerTable::dropped() const {
  uint8_t block[libaccess::kServerTableStatsSize] = {};
  if (!stats(block, static_cast<int32_t>(sizeof block))) return std::nullopt;
  return libaccess::tablestats::read(block, libaccess::tablestats::kDroppedFull, 8);
}

int failedToBind(const char* command) {
  return fail(command,
              std::string("the controller library ") + libaccess::controllerLibraryFileName() +
                  " could not be bound (missing, or without the server-table operations)",
              kFailure);
}

int failedToStart(const char* command, LibraryServerTable& table, int32_t udpPort) {
  table.close();
  return fail(
      command,
      "Initial socket fail: the server table could not start on UDP port " + std::to_string(udpPort) + " (in use?)",
      kFailure);
}

}  // namespace kt5200
