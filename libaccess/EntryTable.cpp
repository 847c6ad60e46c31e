#include "EntryTable.h"

#include <cstring>
#include <type_traits>

namespace libaccess {

static_assert(std::is_standard_layout<EntryTable>::value, "slots are addressed by offset");
static_assert(sizeof(PX_ComInitial_t) == sizeof(void*), "function pointers must be pointer-sized");

#define KT_ENTRY(name) {#name, offsetof(EntryTable, name)}

namespace {

const NameEntry kSetcardBase[] = {
    KT_ENTRY(PX_ComInitial),     KT_ENTRY(PX_NetInitial),   KT_ENTRY(PX_Close),
    KT_ENTRY(PX_Reset),          KT_ENTRY(PX_SetLEDNum),    KT_ENTRY(PX_SetRemoteIP),
    KT_ENTRY(PX_ControlPlay),    KT_ENTRY(PX_SetBright),    KT_ENTRY(PX_SetPowerMode),
    KT_ENTRY(PX_SetDispParams),  KT_ENTRY(PX_SetClock),     KT_ENTRY(PX_GetClock),
    KT_ENTRY(PX_GetRunTimeInfo), KT_ENTRY(PX_ChangeGroup),  KT_ENTRY(PX_SendProgList),
    KT_ENTRY(PX_SendPicture),    KT_ENTRY(PX_SendRTView),   KT_ENTRY(PX_GetRTViewPkt),
    KT_ENTRY(PX_SendFontInfo),   KT_ENTRY(PX_SendFontLibPkt), KT_ENTRY(PX_ShowString),
    KT_ENTRY(PX_TxtToQRGFFile),  KT_ENTRY(PX_ShowQRGFPic),  KT_ENTRY(PX_InitForPackage),
    KT_ENTRY(PX_GetPackage),     KT_ENTRY(PX_CheckAnswer),
};

const NameEntry kSetcardExtension[] = {
    KT_ENTRY(PX_Send2Buff),    KT_ENTRY(PX_UpdateProg),   KT_ENTRY(PX_SendSysConfig),
    KT_ENTRY(PX_GetSysConfig), KT_ENTRY(PX_SendLEDRoute), KT_ENTRY(PX_GetLEDRoute),
    KT_ENTRY(PX_SetNetConfig), KT_ENTRY(PX_GetData100),
};

const NameEntry kTimecast[] = {
    KT_ENTRY(PX_ComInitial),      KT_ENTRY(PX_NetInitial),     KT_ENTRY(PX_Close),
    KT_ENTRY(PX_Reset),           KT_ENTRY(PX_SetLEDNum),      KT_ENTRY(PX_SetRemoteIP),
    KT_ENTRY(PX_ControlPlay),     KT_ENTRY(PX_SetBright),      KT_ENTRY(PX_SetPowerMode),
    KT_ENTRY(PX_SetAutoPower),    KT_ENTRY(PX_SendBrightTable), KT_ENTRY(PX_SetDispParams),
    KT_ENTRY(PX_SetClock),        KT_ENTRY(PX_GetClock),       KT_ENTRY(PX_GetRunTimeInfo),
    KT_ENTRY(PX_ChangeGroup),     KT_ENTRY(PX_SendProgList),   KT_ENTRY(PX_SendQRGFPic),
    KT_ENTRY(PX_GetQRGFPic),      KT_ENTRY(PX_SendRTView),     KT_ENTRY(PX_GetRTViewPkt),
    KT_ENTRY(PX_SendFontInfo),    KT_ENTRY(PX_SendFontLibPkt), KT_ENTRY(PX_ShowString),
    KT_ENTRY(PX_TxtToQRGFFile),   KT_ENTRY(PX_ShowQRGFPic),    KT_ENTRY(PX_InitForPackage),
    KT_ENTRY(PX_GetPackage),      KT_ENTRY(PX_CheckAnswer),
};

}  // namespace

#undef KT_ENTRY

NameTable setcardBaseTable() { return {kSetcardBase, sizeof kSetcardBase / sizeof kSetcardBase[0]}; }
NameTable setcardExtensionTable() { return {kSetcardExtension, sizeof kSetcardExtension / sizeof kSetcardExtension[0]}; }
NameTable timecastTable() { return {kTimecast, sizeof kTimecast / sizeof kTimecast[0]}; }

void* slotAddress(const EntryTable& table, const NameEntry& entry) {
  void* address = nullptr;
  std::memcpy(&address, reinterpret_cast<const char*>(&table) + entry.offset, sizeof address);
  return address;
}

void setSlotAddress(EntryTable& table, const NameEntry& entry, void* address) {
  std::memcpy(reinterpret_cast<char*>(&table) + entry.offset, &address, sizeof address);
}

}  // namespace libaccess
