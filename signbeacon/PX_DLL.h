// SPDX-FileCopyrightText: 2026 KT5200 tool suite authors
// SPDX-License-Identifier: GPL-3.0-or-later
//
// The four server-table operations of the controller library, linked at load
// time: the system loader binds them before any code of the program runs, and
// a library that lacks one of them stops the process at start. They are
// declared from the interface's list (libaccess/ControllerApi.h).
#pragma once

#include "libaccess/ControllerApi.h"
#include "signbeacon/core/ServerTableAccess.h"

extern "C" {
#define SIGNBEACON_LINKED(name, parameters) int32_t PXAPI name parameters;
PX_SERVER_TABLE_ENTRIES(SIGNBEACON_LINKED)
#undef SIGNBEACON_LINKED
}

namespace signbeacon {

// The server table of the linked library.
class PxDllServerTable final : public ServerTableAccess {
 public:
  int32_t initial(int32_t udpPort, int32_t lifeMinutes) override;
  int32_t findFirst(uint8_t* record, int32_t reserved) override;
  int32_t findNext(uint8_t* record, int32_t reserved) override;
  int32_t close() override;
};

}  // namespace signbeacon
