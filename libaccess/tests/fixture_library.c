// SPDX-FileCopyrightText: 2026 KT5200 tool suite authors
// SPDX-License-Identifier: GPL-3.0-or-later

/* A stand-in controller library for the binder tests. Which names it exports, and
 * how they are spelled, is chosen by compile definitions:
 *   FIXTURE_OMIT_<name>      leave that name out
 *   FIXTURE_SERVER_TABLE_ONLY  export only the four server-table operations
 *   FIXTURE_LOWER_CASE       export every name in lower case (differs only in case)
 *   FIXTURE_DECORATED        export every name with a leading underscore
 * Unloading appends the library's folder name to $FIXTURE_UNLOAD_LOG.
 *
 * On Windows the functions use the library's __stdcall convention and the
 * export names come from a .def file written for each variant (see
 * CMakeLists.txt); a variant linked without one exports the decorated
 * "PX_Close@0" names that a careless build leaks. */
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

#ifdef _WIN32
#include <windows.h>
#define FIXTURE_EXPORT
#define FIXTURE_CALL __stdcall
#else
#define FIXTURE_EXPORT __attribute__((visibility("default")))
#define FIXTURE_CALL
#endif

#if defined(FIXTURE_LOWER_CASE)
#define FIXTURE_NAME(name, lower) lower
#elif defined(FIXTURE_DECORATED)
#define FIXTURE_NAME(name, lower) _##name
#else
#define FIXTURE_NAME(name, lower) name
#endif

#define FIXTURE_ENTRY(name, lower) \
  FIXTURE_EXPORT int32_t FIXTURE_CALL FIXTURE_NAME(name, lower)(void) { return 0; }

#if !defined(FIXTURE_OMIT_PX_ComInitial) && !defined(FIXTURE_SERVER_TABLE_ONLY)
FIXTURE_ENTRY(PX_ComInitial, px_cominitial)
#endif
#if !defined(FIXTURE_OMIT_PX_NetInitial) && !defined(FIXTURE_SERVER_TABLE_ONLY)
FIXTURE_ENTRY(PX_NetInitial, px_netinitial)
#endif
#if !defined(FIXTURE_OMIT_PX_Close) && !defined(FIXTURE_SERVER_TABLE_ONLY)
FIXTURE_ENTRY(PX_Close, px_close)
#endif
#if !defined(FIXTURE_OMIT_PX_Reset) && !defined(FIXTURE_SERVER_TABLE_ONLY)
FIXTURE_ENTRY(PX_Reset, px_reset)
#endif
#if !defined(FIXTURE_OMIT_PX_SetLEDNum) && !defined(FIXTURE_SERVER_TABLE_ONLY)
FIXTURE_ENTRY(PX_SetLEDNum, px_setlednum)
#endif
#if !defined(FIXTURE_OMIT_PX_SetRemoteIP) && !defined(FIXTURE_SERVER_TABLE_ONLY)
FIXTURE_ENTRY(PX_SetRemoteIP, px_setremoteip)
#endif
#if !defined(FIXTURE_OMIT_PX_ControlPlay) && !defined(FIXTURE_SERVER_TABLE_ONLY)
FIXTURE_ENTRY(PX_ControlPlay, px_controlplay)
#endif
#if !defined(FIXTURE_OMIT_PX_SetBright) && !defined(FIXTURE_SERVER_TABLE_ONLY)
FIXTURE_ENTRY(PX_SetBright, px_setbright)
#endif
#if !defined(FIXTURE_OMIT_PX_SetPowerMode) && !defined(FIXTURE_SERVER_TABLE_ONLY)
FIXTURE_ENTRY(PX_SetPowerMode, px_setpowermode)
#endif
#if !defined(FIXTURE_OMIT_PX_SetAutoPower) && !defined(FIXTURE_SERVER_TABLE_ONLY)
FIXTURE_ENTRY(PX_SetAutoPower, px_setautopower)
#endif
#if !defined(FIXTURE_OMIT_PX_SendBrightTable) && !defined(FIXTURE_SERVER_TABLE_ONLY)
FIXTURE_ENTRY(PX_SendBrightTable, px_sendbrighttable)
#endif
#if !defined(FIXTURE_OMIT_PX_SetDispParams) && !defined(FIXTURE_SERVER_TABLE_ONLY)
FIXTURE_ENTRY(PX_SetDispParams, px_setdispparams)
#endif
#if !defined(FIXTURE_OMIT_PX_SetClock) && !defined(FIXTURE_SERVER_TABLE_ONLY)
FIXTURE_ENTRY(PX_SetClock, px_setclock)
#endif
#if !defined(FIXTURE_OMIT_PX_GetClock) && !defined(FIXTURE_SERVER_TABLE_ONLY)
FIXTURE_ENTRY(PX_GetClock, px_getclock)
#endif
#if !defined(FIXTURE_OMIT_PX_GetRunTimeInfo) && !defined(FIXTURE_SERVER_TABLE_ONLY)
FIXTURE_ENTRY(PX_GetRunTimeInfo, px_getruntimeinfo)
#endif
#if !defined(FIXTURE_OMIT_PX_ChangeGroup) && !defined(FIXTURE_SERVER_TABLE_ONLY)
FIXTURE_ENTRY(PX_ChangeGroup, px_changegroup)
#endif
#if !defined(FIXTURE_OMIT_PX_SendProgList) && !defined(FIXTURE_SERVER_TABLE_ONLY)
FIXTURE_ENTRY(PX_SendProgList, px_sendproglist)
#endif
#if !defined(FIXTURE_OMIT_PX_SendPicture) && !defined(FIXTURE_SERVER_TABLE_ONLY)
FIXTURE_ENTRY(PX_SendPicture, px_sendpicture)
#endif
#if !defined(FIXTURE_OMIT_PX_SendQRGFPic) && !defined(FIXTURE_SERVER_TABLE_ONLY)
FIXTURE_ENTRY(PX_SendQRGFPic, px_sendqrgfpic)
#endif
#if !defined(FIXTURE_OMIT_PX_GetQRGFPic) && !defined(FIXTURE_SERVER_TABLE_ONLY)
FIXTURE_ENTRY(PX_GetQRGFPic, px_getqrgfpic)
#endif
#if !defined(FIXTURE_OMIT_PX_SendRTView) && !defined(FIXTURE_SERVER_TABLE_ONLY)
FIXTURE_ENTRY(PX_SendRTView, px_sendrtview)
#endif
#if !defined(FIXTURE_OMIT_PX_GetRTViewPkt) && !defined(FIXTURE_SERVER_TABLE_ONLY)
FIXTURE_ENTRY(PX_GetRTViewPkt, px_getrtviewpkt)
#endif
#if !defined(FIXTURE_OMIT_PX_SendFontInfo) && !defined(FIXTURE_SERVER_TABLE_ONLY)
FIXTURE_ENTRY(PX_SendFontInfo, px_sendfontinfo)
#endif
#if !defined(FIXTURE_OMIT_PX_SendFontLibPkt) && !defined(FIXTURE_SERVER_TABLE_ONLY)
FIXTURE_ENTRY(PX_SendFontLibPkt, px_sendfontlibpkt)
#endif
#if !defined(FIXTURE_OMIT_PX_ShowString) && !defined(FIXTURE_SERVER_TABLE_ONLY)
FIXTURE_ENTRY(PX_ShowString, px_showstring)
#endif
#if !defined(FIXTURE_OMIT_PX_TxtToQRGFFile) && !defined(FIXTURE_SERVER_TABLE_ONLY)
FIXTURE_ENTRY(PX_TxtToQRGFFile, px_txttoqrgffile)
#endif
#if !defined(FIXTURE_OMIT_PX_ShowQRGFPic) && !defined(FIXTURE_SERVER_TABLE_ONLY)
FIXTURE_ENTRY(PX_ShowQRGFPic, px_showqrgfpic)
#endif
#if !defined(FIXTURE_OMIT_PX_InitForPackage) && !defined(FIXTURE_SERVER_TABLE_ONLY)
FIXTURE_ENTRY(PX_InitForPackage, px_initforpackage)
#endif
#if !defined(FIXTURE_OMIT_PX_GetPackage) && !defined(FIXTURE_SERVER_TABLE_ONLY)
FIXTURE_ENTRY(PX_GetPackage, px_getpackage)
#endif
#if !defined(FIXTURE_OMIT_PX_CheckAnswer) && !defined(FIXTURE_SERVER_TABLE_ONLY)
FIXTURE_ENTRY(PX_CheckAnswer, px_checkanswer)
#endif
#if !defined(FIXTURE_OMIT_PX_Send2Buff) && !defined(FIXTURE_SERVER_TABLE_ONLY)
FIXTURE_ENTRY(PX_Send2Buff, px_send2buff)
#endif
#if !defined(FIXTURE_OMIT_PX_UpdateProg) && !defined(FIXTURE_SERVER_TABLE_ONLY)
FIXTURE_ENTRY(PX_UpdateProg, px_updateprog)
#endif
#if !defined(FIXTURE_OMIT_PX_SendSysConfig) && !defined(FIXTURE_SERVER_TABLE_ONLY)
FIXTURE_ENTRY(PX_SendSysConfig, px_sendsysconfig)
#endif
#if !defined(FIXTURE_OMIT_PX_GetSysConfig) && !defined(FIXTURE_SERVER_TABLE_ONLY)
FIXTURE_ENTRY(PX_GetSysConfig, px_getsysconfig)
#endif
#if !defined(FIXTURE_OMIT_PX_SendLEDRoute) && !defined(FIXTURE_SERVER_TABLE_ONLY)
FIXTURE_ENTRY(PX_SendLEDRoute, px_sendledroute)
#endif
#if !defined(FIXTURE_OMIT_PX_GetLEDRoute) && !defined(FIXTURE_SERVER_TABLE_ONLY)
FIXTURE_ENTRY(PX_GetLEDRoute, px_getledroute)
#endif
#if !defined(FIXTURE_OMIT_PX_SetNetConfig) && !defined(FIXTURE_SERVER_TABLE_ONLY)
FIXTURE_ENTRY(PX_SetNetConfig, px_setnetconfig)
#endif
#if !defined(FIXTURE_OMIT_PX_GetData100) && !defined(FIXTURE_SERVER_TABLE_ONLY)
FIXTURE_ENTRY(PX_GetData100, px_getdata100)
#endif
#if !defined(FIXTURE_OMIT_PX_ServerTableInitial)
FIXTURE_ENTRY(PX_ServerTableInitial, px_servertableinitial)
#endif
#if !defined(FIXTURE_OMIT_PX_ServerTableFindFirst)
FIXTURE_ENTRY(PX_ServerTableFindFirst, px_servertablefindfirst)
#endif
#if !defined(FIXTURE_OMIT_PX_ServerTableFindNext)
FIXTURE_ENTRY(PX_ServerTableFindNext, px_servertablefindnext)
#endif
#if !defined(FIXTURE_OMIT_PX_ServerTableClose)
FIXTURE_ENTRY(PX_ServerTableClose, px_servertableclose)
#endif

#ifdef _WIN32
/* Only kernel32 calls here: the loader lock is held while DllMain runs. An
 * unload by FreeLibrary has reserved == NULL; the end of the process does not
 * count as an unload. */
BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved) {
  (void)instance;
  if (reason == DLL_PROCESS_DETACH && reserved == NULL) {
    char log[MAX_PATH];
    const DWORD n = GetEnvironmentVariableA("FIXTURE_UNLOAD_LOG", log, sizeof log);
    if (n > 0 && n < sizeof log) {
      HANDLE f = CreateFileA(log, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, NULL, OPEN_ALWAYS,
                             FILE_ATTRIBUTE_NORMAL, NULL);
      if (f != INVALID_HANDLE_VALUE) {
        static const char line[] = FIXTURE_VARIANT "\n";
        DWORD written = 0;
        WriteFile(f, line, sizeof line - 1, &written, NULL);
        CloseHandle(f);
      }
    }
  }
  return TRUE;
}
#else
__attribute__((destructor)) static void fixture_unloaded(void) {
  const char* log = getenv("FIXTURE_UNLOAD_LOG");
  if (!log || !*log) return;
  FILE* f = fopen(log, "a");
  if (!f) return;
  fputs(FIXTURE_VARIANT "\n", f);
  fclose(f);
}
#endif
