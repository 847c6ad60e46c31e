// SPDX-FileCopyrightText: 2026 KT5200 tool suite authors
// SPDX-License-Identifier: GPL-3.0-or-later

#include "signbeacon/PX_DLL.h"

namespace signbeacon {

// The declarations must match the library's function types exactly: these
// initialisations do not compile otherwise.
static constexpr PX_ServerTableInitial_t kInitial = &PX_ServerTableInitial;
static constexpr PX_ServerTableFindFirst_t kFindFirst = &PX_ServerTableFindFirst;
static constexpr PX_ServerTableFindNext_t kFindNext = &PX_ServerTableFindNext;
static constexpr PX_ServerTableClose_t kClose = &PX_ServerTableClose;

int32_t PxDllServerTable::initial(int32_t udpPort, int32_t lifeMinutes) { return kInitial(udpPort, lifeMinutes); }
int32_t PxDllServerTable::findFirst(uint8_t* record, int32_t reserved) { return kFindFirst(record, reserved); }
int32_t PxDllServerTable::findNext(uint8_t* record, int32_t reserved) { return kFindNext(record, reserved); }
int32_t PxDllServerTable::close() { return kClose(); }

}  // namespace signbeacon
