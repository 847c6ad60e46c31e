// SPDX-FileCopyrightText: 2026 KT5200 tool suite authors
// SPDX-License-Identifier: GPL-3.0-or-later
//
// The controller library's C interface as the tools call it.
//
// Every operation is an undecorated extern "C" export taking 32-bit integers or
// pointers and returning a 32-bit integer. On 32-bit Windows the library uses the
// __stdcall convention; everywhere else the platform's default C convention.
#pragma once

#include <cstdint>

#include "ControllerLayout.h"  // the buffers these operations take

#if defined(_WIN32) && !defined(_WIN64)
#define PXAPI __stdcall
#else
#define PXAPI
#endif

extern "C" {

// Connection operations. PX_ComInitial and PX_NetInitial return 0 when the slot
// opened; the query and transfer operations return non-zero on success.
typedef int32_t(PXAPI* PX_ComInitial_t)(int32_t slot, int32_t port, int32_t baud, int32_t timeoutSeconds,
                                        int32_t retries, int32_t cardAddress);
typedef int32_t(PXAPI* PX_NetInitial_t)(int32_t slot, const char* text, const char* ipAddress, int32_t arg4,
                                        int32_t arg5, int32_t udpPort);
typedef int32_t(PXAPI* PX_Close_t)(int32_t slot);
typedef int32_t(PXAPI* PX_GetClock_t)(int32_t slot, uint8_t* clockRecord);
typedef int32_t(PXAPI* PX_SetClock_t)(int32_t slot);
typedef int32_t(PXAPI* PX_SetLEDNum_t)(int32_t slot, int32_t cardAddress);
typedef int32_t(PXAPI* PX_GetSysConfig_t)(int32_t slot, uint8_t* block, int32_t length);
typedef int32_t(PXAPI* PX_SendSysConfig_t)(int32_t slot, uint8_t* block, int32_t length);
typedef int32_t(PXAPI* PX_SendPicture_t)(int32_t slot, int32_t pictureNumber, uint8_t* buffer, int32_t length);

// Server table of controllers that report over UDP.
typedef int32_t(PXAPI* PX_ServerTableInitial_t)(int32_t udpPort, int32_t lifeMinutes);
typedef int32_t(PXAPI* PX_ServerTableFindFirst_t)(uint8_t* record, int32_t reserved);
typedef int32_t(PXAPI* PX_ServerTableFindNext_t)(uint8_t* record, int32_t reserved);
typedef int32_t(PXAPI* PX_ServerTableClose_t)(void);

// An export of our stand-in library only (not of the maker's): the server
// table's counters, written into a buffer of kServerTableStatsSize bytes (layout
// libaccess::tablestats). Callers bind it optionally and go without it.
typedef int32_t(PXAPI* PX_ServerTableStats_t)(uint8_t* stats, int32_t length);
// Also ours only: why the last PX_ComInitial on a slot failed, as a UTF-8 line.
typedef int32_t(PXAPI* PX_ComInitialError_t)(int32_t slot, char* text, int32_t size);

}  // extern "C"

// All 42 export names of the controller library, X(name) for each: the 38
// names that Setcard and Timecast resolve (one slot each in libaccess's entry
// table), in the order of their tables, then the four server-table operations.
#define PX_BOUND_ENTRY_NAMES(X) \
  X(PX_ComInitial)              \
  X(PX_NetInitial)              \
  X(PX_Close)                   \
  X(PX_Reset)                   \
  X(PX_SetLEDNum)               \
  X(PX_SetRemoteIP)             \
  X(PX_ControlPlay)             \
  X(PX_SetBright)               \
  X(PX_SetPowerMode)            \
  X(PX_SetAutoPower)            \
  X(PX_SendBrightTable)         \
  X(PX_SetDispParams)           \
  X(PX_SetClock)                \
  X(PX_GetClock)                \
  X(PX_GetRunTimeInfo)          \
  X(PX_ChangeGroup)             \
  X(PX_SendProgList)            \
  X(PX_SendPicture)             \
  X(PX_SendQRGFPic)             \
  X(PX_GetQRGFPic)              \
  X(PX_SendRTView)              \
  X(PX_GetRTViewPkt)            \
  X(PX_SendFontInfo)            \
  X(PX_SendFontLibPkt)          \
  X(PX_ShowString)              \
  X(PX_TxtToQRGFFile)           \
  X(PX_ShowQRGFPic)             \
  X(PX_InitForPackage)          \
  X(PX_GetPackage)              \
  X(PX_CheckAnswer)             \
  X(PX_Send2Buff)               \
  X(PX_UpdateProg)              \
  X(PX_SendSysConfig)           \
  X(PX_GetSysConfig)            \
  X(PX_SendLEDRoute)            \
  X(PX_GetLEDRoute)             \
  X(PX_SetNetConfig)            \
  X(PX_GetData100)

#define PX_SERVER_TABLE_ENTRY_NAMES(X) \
  X(PX_ServerTableInitial)             \
  X(PX_ServerTableFindFirst)           \
  X(PX_ServerTableFindNext)            \
  X(PX_ServerTableClose)

#define PX_ALL_ENTRY_NAMES(X) PX_BOUND_ENTRY_NAMES(X) PX_SERVER_TABLE_ENTRY_NAMES(X)

// The exports our stand-in library adds to the 42, each bound optionally.
#define PX_EXTRA_ENTRY_NAMES(X) X(PX_ServerTableStats) X(PX_ComInitialError)
