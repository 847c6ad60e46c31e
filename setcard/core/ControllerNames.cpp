// SPDX-FileCopyrightText: 2026 KT5200 tool suite authors
// SPDX-License-Identifier: GPL-3.0-or-later

#include "ControllerNames.h"

namespace setcard {

namespace {

const libaccess::NameEntry kBase[] = {
    LIBACCESS_ENTRY(PX_ComInitial),     LIBACCESS_ENTRY(PX_NetInitial),     LIBACCESS_ENTRY(PX_Close),
    LIBACCESS_ENTRY(PX_Reset),          LIBACCESS_ENTRY(PX_SetLEDNum),      LIBACCESS_ENTRY(PX_SetRemoteIP),
    LIBACCESS_ENTRY(PX_ControlPlay),    LIBACCESS_ENTRY(PX_SetBright),      LIBACCESS_ENTRY(PX_SetPowerMode),
    LIBACCESS_ENTRY(PX_SetDispParams),  LIBACCESS_ENTRY(PX_SetClock),       LIBACCESS_ENTRY(PX_GetClock),
    LIBACCESS_ENTRY(PX_GetRunTimeInfo), LIBACCESS_ENTRY(PX_ChangeGroup),    LIBACCESS_ENTRY(PX_SendProgList),
    LIBACCESS_ENTRY(PX_SendPicture),    LIBACCESS_ENTRY(PX_SendRTView),     LIBACCESS_ENTRY(PX_GetRTViewPkt),
    LIBACCESS_ENTRY(PX_SendFontInfo),   LIBACCESS_ENTRY(PX_SendFontLibPkt), LIBACCESS_ENTRY(PX_ShowString),
    LIBACCESS_ENTRY(PX_TxtToQRGFFile),  LIBACCESS_ENTRY(PX_ShowQRGFPic),    LIBACCESS_ENTRY(PX_InitForPackage),
    LIBACCESS_ENTRY(PX_GetPackage),     LIBACCESS_ENTRY(PX_CheckAnswer),
};

const libaccess::NameEntry kExtension[] = {
    LIBACCESS_ENTRY(PX_Send2Buff),    LIBACCESS_ENTRY(PX_UpdateProg),   LIBACCESS_ENTRY(PX_SendSysConfig),
    LIBACCESS_ENTRY(PX_GetSysConfig), LIBACCESS_ENTRY(PX_SendLEDRoute), LIBACCESS_ENTRY(PX_GetLEDRoute),
    LIBACCESS_ENTRY(PX_SetNetConfig), LIBACCESS_ENTRY(PX_GetData100),
};

}  // namespace

libaccess::NameTables controllerNames() {
  return {libaccess::NameTable::of(kBase), libaccess::NameTable::of(kExtension), {}};
}

}  // namespace setcard
