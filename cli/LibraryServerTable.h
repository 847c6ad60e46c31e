// SPDX-FileCopyrightText: 2026 KT5200 tool suite authors
// SPDX-License-Identifier: GPL-3.0-or-later
//
// The controller library's server table, bound at run time by the binder
// (libaccess::serverTableNames(): the library file the binder loads, from the
// program's own folder first), so that a missing library is a reported failure
// of `kt5200 monitor`, not a program that cannot start.
#pragma once

#include <cstdint>
#include <optional>

#include "libaccess/Binder.h"
#include "signbeacon/core/ServerTableAccess.h"

namespace kt5200 {

class LibraryServerTable final : public signbeacon::ServerTableAccess {
 public:
  LibraryServerTable();
  LibraryServerTable(const LibraryServerTable&) = delete;
  LibraryServerTable& operator=(const LibraryServerTable&) = delete;
  // A table still started is closed, so that its UDP port is free again
  // however the command ends (a failed write of its output included).
  ~LibraryServerTable() override;

  // Loads the library and resolves the four server-table operations, all or
  // nothing, and the optional PX_ServerTableStats (our library's own,
  // docs/protocol.md; the maker's library has none). The library stays loaded
  // until the process ends.
  bool bind() { return binder_.BindControllerLibrary(); }

  int32_t initial(int32_t udpPort, int32_t lifeMinutes) override {
    started_ = true;
    return LIBACCESS_CALL(binder_.entries(), PX_ServerTableInitial)(udpPort, lifeMinutes);
  }
  int32_t findFirst(uint8_t* record, int32_t reserved) override {
    return LIBACCESS_CALL(binder_.entries(), PX_ServerTableFindFirst)(record, reserved);
  }
  int32_t findNext(uint8_t* record, int32_t reserved) override {
    return LIBACCESS_CALL(binder_.entries(), PX_ServerTableFindNext)(record, reserved);
  }
  int32_t close() override {
    started_ = false;
    return LIBACCESS_CALL(binder_.entries(), PX_ServerTableClose)();
  }

  // Presence datagrams of newcomers the library turned away because its table
  // was full, since the table started; nothing when the library cannot tell.
  std::optional<uint64_t> dropped() const;

  // The whole PX_ServerTableStats block (libaccess::tablestats); false, nothing
  // written, when the library has no such export.
  bool hasStats() const { return binder_.entries().PX_ServerTableStats != nullptr; }
  bool stats(uint8_t* block, int32_t length) const {
    return hasStats() && binder_.entries().PX_ServerTableStats(block, length) != 0;
  }

 private:
  libaccess::LibraryBinder binder_;
  bool started_ = false;
};

// What a command says when its server table does not come up, the same in
// every command: the library could not be bound; the table did not start on
// udpPort (closed again). Each returns the command's exit status.
int failedToBind(const char* command);
int failedToStart(const char* command, LibraryServerTable& table, int32_t udpPort);

}  // namespace kt5200
