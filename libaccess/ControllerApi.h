// SPDX-FileCopyrightText: 2026 KT5200 tool suite authors
// SPDX-License-Identifier: GPL-3.0-or-later

/* The controller library's C interface, declared once: the lists below give
 * each operation's export name and parameters, and everything else is made
 * from them: the function types here (PX_Close_t, ...), the stand-in library's
 * exported prototypes (panelcore/Panelcore.h), its Windows .def file and Linux
 * version script (panelcore/CMakeLists.txt, through
 * libaccess/ControllerEntries.cmake), the binder's entry table (EntryTable.h)
 * and SignBeacon's load-time declarations (signbeacon/PX_DLL.h). A signature
 * therefore cannot differ between them, and a definition in the library that
 * differs from its list entry does not compile.
 *
 * Every operation is an undecorated extern "C" export taking 32-bit integers
 * or pointers and returning a 32-bit integer. On 32-bit Windows the library
 * uses the __stdcall convention; everywhere else the platform's default C
 * convention. The header is C as well as C++.
 *
 * Connection operations: PX_ComInitial and PX_NetInitial return 0 when the
 * slot opened; the query and transfer operations return non-zero on success. */
#pragma once

#include <stdint.h>

#if defined(_WIN32) && !defined(_WIN64)
#define PXAPI __stdcall
#else
#define PXAPI
#endif

/* X(name, (parameters)) for each operation, one a line; every one returns
 * int32_t. First the 38 operations that Setcard and Timecast resolve (one slot
 * each in libaccess's entry table), in the order of their tables. */
/* clang-format off */
#define PX_BOUND_ENTRIES(X) \
  X(PX_ComInitial, (int32_t slot, int32_t port, int32_t baud, int32_t timeoutSeconds, int32_t retries, int32_t cardAddress)) \
  X(PX_NetInitial, (int32_t slot, const char* text, const char* ipAddress, int32_t arg4, int32_t arg5, int32_t udpPort)) \
  X(PX_Close, (int32_t slot)) \
  X(PX_Reset, (int32_t slot)) \
  X(PX_SetLEDNum, (int32_t slot, int32_t cardAddress)) \
  X(PX_SetRemoteIP, (int32_t slot, const char* ipAddress, int32_t udpPort)) \
  X(PX_ControlPlay, (int32_t slot, int32_t mode)) \
  X(PX_SetBright, (int32_t slot, int32_t level)) \
  X(PX_SetPowerMode, (int32_t slot, int32_t mode)) \
  X(PX_SetAutoPower, (int32_t slot, int32_t enable, uint8_t* schedule, int32_t length)) \
  X(PX_SendBrightTable, (int32_t slot, uint8_t* table, int32_t length)) \
  X(PX_SetDispParams, (int32_t slot, uint8_t* params, int32_t length)) \
  X(PX_SetClock, (int32_t slot)) \
  X(PX_GetClock, (int32_t slot, uint8_t* clockRecord)) \
  X(PX_GetRunTimeInfo, (int32_t slot, uint8_t* info, int32_t length)) \
  X(PX_ChangeGroup, (int32_t slot, int32_t group)) \
  X(PX_SendProgList, (int32_t slot, uint8_t* list, int32_t length)) \
  X(PX_SendPicture, (int32_t slot, int32_t pictureNumber, uint8_t* buffer, int32_t length)) \
  X(PX_SendQRGFPic, (int32_t slot, int32_t pictureNumber, uint8_t* buffer, int32_t length)) \
  X(PX_GetQRGFPic, (int32_t slot, int32_t pictureNumber, uint8_t* buffer, int32_t length)) \
  X(PX_SendRTView, (int32_t slot, uint8_t* view, int32_t length)) \
  X(PX_GetRTViewPkt, (int32_t slot, uint8_t* packet, int32_t length)) \
  X(PX_SendFontInfo, (int32_t slot, uint8_t* info, int32_t length)) \
  X(PX_SendFontLibPkt, (int32_t slot, int32_t packetNumber, uint8_t* packet, int32_t length)) \
  X(PX_ShowString, (int32_t slot, int32_t x, int32_t y, const char* text)) \
  X(PX_TxtToQRGFFile, (int32_t slot, const char* text, const char* fileName)) \
  X(PX_ShowQRGFPic, (int32_t slot, int32_t pictureNumber)) \
  X(PX_InitForPackage, (int32_t slot, uint8_t* buffer, int32_t length)) \
  X(PX_GetPackage, (int32_t slot, uint8_t* buffer, int32_t length)) \
  X(PX_CheckAnswer, (int32_t slot, uint8_t* buffer, int32_t length)) \
  X(PX_Send2Buff, (int32_t slot, uint8_t* buffer, int32_t length)) \
  X(PX_UpdateProg, (int32_t slot, uint8_t* buffer, int32_t length)) \
  X(PX_SendSysConfig, (int32_t slot, uint8_t* block, int32_t length)) \
  X(PX_GetSysConfig, (int32_t slot, uint8_t* block, int32_t length)) \
  X(PX_SendLEDRoute, (int32_t slot, uint8_t* route, int32_t length)) \
  X(PX_GetLEDRoute, (int32_t slot, uint8_t* route, int32_t length)) \
  X(PX_SetNetConfig, (int32_t slot, uint8_t* config, int32_t length)) \
  X(PX_GetData100, (int32_t slot, uint8_t* buffer, int32_t length))

/* The server table of controllers that report over UDP: the four operations
 * SignBeacon links at load time. */
#define PX_SERVER_TABLE_ENTRIES(X) \
  X(PX_ServerTableInitial, (int32_t udpPort, int32_t lifeMinutes)) \
  X(PX_ServerTableFindFirst, (uint8_t* record, int32_t reserved)) \
  X(PX_ServerTableFindNext, (uint8_t* record, int32_t reserved)) \
  X(PX_ServerTableClose, (void))

/* Exports of our stand-in library only (not of the maker's), each bound
 * optionally: the server table's counters, written into a buffer of
 * kServerTableStatsSize bytes (layout libaccess::tablestats); and why the last
 * PX_ComInitial on a slot failed, as a UTF-8 line. */
#define PX_EXTRA_ENTRIES(X) \
  X(PX_ServerTableStats, (uint8_t* stats, int32_t length)) \
  X(PX_ComInitialError, (int32_t slot, char* text, int32_t size))
/* clang-format on */

/* All 42 operations of the controller library. */
#define PX_ALL_ENTRIES(X) PX_BOUND_ENTRIES(X) PX_SERVER_TABLE_ENTRIES(X)

#ifdef __cplusplus
extern "C" {
#endif

/* The function type of each operation: PX_Close_t for PX_Close. */
#define PX_FUNCTION_TYPE(name, parameters) typedef int32_t(PXAPI* name##_t) parameters;
PX_ALL_ENTRIES(PX_FUNCTION_TYPE)
PX_EXTRA_ENTRIES(PX_FUNCTION_TYPE)
#undef PX_FUNCTION_TYPE

#ifdef __cplusplus
}  // extern "C"
#endif
