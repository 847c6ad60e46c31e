// SPDX-FileCopyrightText: 2026 KT5200 tool suite authors
// SPDX-License-Identifier: GPL-3.0-or-later
//
// The exports of libPanelcore.so: all 42 operations of the controller library
// with the C ABI of libaccess/ControllerApi.h, and two of our own
// (PX_ServerTableStats, PX_ComInitialError). Only these names leave the library; everything else in
// it has hidden visibility.
//
// Results: PX_ComInitial and PX_NetInitial return 0 when the slot opened and
// non-zero otherwise; every other operation returns non-zero on success and 0
// on failure. Operations this library does not support return 0 at once and
// touch none of their arguments.
#pragma once

#include <cstdint>

#include "libaccess/ControllerApi.h"

#if defined(_WIN32)
#if defined(PANELCORE_BUILDING)
#define PANELCORE_API __declspec(dllexport)
#else
#define PANELCORE_API __declspec(dllimport)
#endif
#else
#define PANELCORE_API __attribute__((visibility("default")))
#endif

extern "C" {

// ---- Connections -------------------------------------------------------------
PANELCORE_API int32_t PXAPI PX_ComInitial(int32_t slot, int32_t port, int32_t baud, int32_t timeoutSeconds,
                                          int32_t retries, int32_t cardAddress);
PANELCORE_API int32_t PXAPI PX_NetInitial(int32_t slot, const char* text, const char* ipAddress, int32_t arg4,
                                          int32_t arg5, int32_t udpPort);
PANELCORE_API int32_t PXAPI PX_Close(int32_t slot);
PANELCORE_API int32_t PXAPI PX_SetLEDNum(int32_t slot, int32_t cardAddress);
PANELCORE_API int32_t PXAPI PX_SetClock(int32_t slot);
PANELCORE_API int32_t PXAPI PX_GetClock(int32_t slot, uint8_t* clockRecord);
PANELCORE_API int32_t PXAPI PX_GetSysConfig(int32_t slot, uint8_t* block, int32_t length);
PANELCORE_API int32_t PXAPI PX_SendSysConfig(int32_t slot, uint8_t* block, int32_t length);
PANELCORE_API int32_t PXAPI PX_SendPicture(int32_t slot, int32_t pictureNumber, uint8_t* buffer, int32_t length);

// ---- Server table ----------------------------------------------------------------
PANELCORE_API int32_t PXAPI PX_ServerTableInitial(int32_t udpPort, int32_t lifeMinutes);
PANELCORE_API int32_t PXAPI PX_ServerTableFindFirst(uint8_t* record, int32_t reserved);
PANELCORE_API int32_t PXAPI PX_ServerTableFindNext(uint8_t* record, int32_t reserved);
PANELCORE_API int32_t PXAPI PX_ServerTableClose(void);

// ---- Our own addition, not an operation of the maker's library -------------------
// The table's counters into `stats` (at least kServerTableStatsSize bytes, layout
// libaccess::tablestats); 1 when written, 0 for a null or short buffer (nothing
// written). Works whether or not the table runs (kRunning says which).
PANELCORE_API int32_t PXAPI PX_ServerTableStats(uint8_t* stats, int32_t length);
// Why the last PX_ComInitial on the slot failed, as a NUL-terminated UTF-8 line
// written into `text` (at most `size` bytes, cut at a character boundary): the
// port's device and the system's reason (docs/protocol.md). Returns the length
// written without the NUL; 0 when the last open of the slot succeeded, the slot
// never opened or is out of range, or `text` is null or `size` below 1.
PANELCORE_API int32_t PXAPI PX_ComInitialError(int32_t slot, char* text, int32_t size);

// ---- Not supported by this library: each returns 0 ----------------------------------
PANELCORE_API int32_t PXAPI PX_Reset(int32_t slot);
PANELCORE_API int32_t PXAPI PX_SetRemoteIP(int32_t slot, const char* ipAddress, int32_t udpPort);
PANELCORE_API int32_t PXAPI PX_ControlPlay(int32_t slot, int32_t mode);
PANELCORE_API int32_t PXAPI PX_SetBright(int32_t slot, int32_t level);
PANELCORE_API int32_t PXAPI PX_SetPowerMode(int32_t slot, int32_t mode);
PANELCORE_API int32_t PXAPI PX_SetAutoPower(int32_t slot, int32_t enable, uint8_t* schedule, int32_t length);
PANELCORE_API int32_t PXAPI PX_SendBrightTable(int32_t slot, uint8_t* table, int32_t length);
PANELCORE_API int32_t PXAPI PX_SetDispParams(int32_t slot, uint8_t* params, int32_t length);
PANELCORE_API int32_t PXAPI PX_GetRunTimeInfo(int32_t slot, uint8_t* info, int32_t length);
PANELCORE_API int32_t PXAPI PX_ChangeGroup(int32_t slot, int32_t group);
PANELCORE_API int32_t PXAPI PX_SendProgList(int32_t slot, uint8_t* list, int32_t length);
PANELCORE_API int32_t PXAPI PX_SendQRGFPic(int32_t slot, int32_t pictureNumber, uint8_t* buffer, int32_t length);
PANELCORE_API int32_t PXAPI PX_GetQRGFPic(int32_t slot, int32_t pictureNumber, uint8_t* buffer, int32_t length);
PANELCORE_API int32_t PXAPI PX_SendRTView(int32_t slot, uint8_t* view, int32_t length);
PANELCORE_API int32_t PXAPI PX_GetRTViewPkt(int32_t slot, uint8_t* packet, int32_t length);
PANELCORE_API int32_t PXAPI PX_SendFontInfo(int32_t slot, uint8_t* info, int32_t length);
PANELCORE_API int32_t PXAPI PX_SendFontLibPkt(int32_t slot, int32_t packetNumber, uint8_t* packet, int32_t length);
PANELCORE_API int32_t PXAPI PX_ShowString(int32_t slot, int32_t x, int32_t y, const char* text);
PANELCORE_API int32_t PXAPI PX_TxtToQRGFFile(int32_t slot, const char* text, const char* fileName);
PANELCORE_API int32_t PXAPI PX_ShowQRGFPic(int32_t slot, int32_t pictureNumber);
PANELCORE_API int32_t PXAPI PX_InitForPackage(int32_t slot, uint8_t* buffer, int32_t length);
PANELCORE_API int32_t PXAPI PX_GetPackage(int32_t slot, uint8_t* buffer, int32_t length);
PANELCORE_API int32_t PXAPI PX_CheckAnswer(int32_t slot, uint8_t* buffer, int32_t length);
PANELCORE_API int32_t PXAPI PX_Send2Buff(int32_t slot, uint8_t* buffer, int32_t length);
PANELCORE_API int32_t PXAPI PX_UpdateProg(int32_t slot, uint8_t* buffer, int32_t length);
PANELCORE_API int32_t PXAPI PX_SendLEDRoute(int32_t slot, uint8_t* route, int32_t length);
PANELCORE_API int32_t PXAPI PX_GetLEDRoute(int32_t slot, uint8_t* route, int32_t length);
PANELCORE_API int32_t PXAPI PX_SetNetConfig(int32_t slot, uint8_t* config, int32_t length);
PANELCORE_API int32_t PXAPI PX_GetData100(int32_t slot, uint8_t* buffer, int32_t length);

}  // extern "C"
