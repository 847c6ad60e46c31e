// SPDX-FileCopyrightText: 2026 KT5200 tool suite authors
// SPDX-License-Identifier: GPL-3.0-or-later
//
// The C entry points. Each one checks its arguments, hands the work to the
// slot table or the server table, and turns any failure, an escaping exception
// included, into the operation's failure result: nothing crosses the C ABI.
#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <string>

#include "panelcore/Panelcore.h"
#include "panelcore/src/Connection.h"
#include "panelcore/src/PortMap.h"
#include "panelcore/src/ServerTable.h"
#include "panelcore/src/SlotTable.h"

namespace {

using panelcore::Connection;
using panelcore::SlotTable;

constexpr int32_t kOpened = 0;
constexpr int32_t kNotOpened = 1;
constexpr int32_t kDone = 1;
constexpr int32_t kFailed = 0;

template <typename Body>
int32_t guarded(int32_t failure, Body body) noexcept {
  try {
    return body();
  } catch (...) {
    return failure;
  }
}

template <typename Op>
int32_t onSlot(int32_t slot, Op op) noexcept {
  return guarded(kFailed, [&] { return SlotTable::instance().with(slot, op) ? kDone : kFailed; });
}

// Why the last PX_ComInitial of each slot failed (empty: it did not).
class OpenFailures {
 public:
  static OpenFailures& instance() {
    static OpenFailures failures;
    return failures;
  }
  void set(int32_t slot, std::string reason) {
    std::lock_guard<std::mutex> lock(mutex_);
    reasons_[static_cast<std::size_t>(slot)] = std::move(reason);
  }
  std::string get(int32_t slot) {
    std::lock_guard<std::mutex> lock(mutex_);
    return reasons_[static_cast<std::size_t>(slot)];
  }

 private:
  std::mutex mutex_;
  std::array<std::string, SlotTable::kSlotCount> reasons_;
};

}  // namespace

extern "C" {

int32_t PXAPI PX_ComInitial(int32_t slot, int32_t port, int32_t baud, int32_t timeoutSeconds, int32_t retries,
                            int32_t cardAddress) {
  return guarded(kNotOpened, [&] {
    if (!SlotTable::inRange(slot)) return kNotOpened;
    const panelcore::SerialSettings settings{baud, timeoutSeconds, retries, cardAddress};
    const auto device = panelcore::deviceForPort(port);
    std::string reason;
    // The old connection of the slot is closed first, whatever the new open does.
    const bool opened = SlotTable::instance().open(slot, [&]() -> std::unique_ptr<Connection> {
      if (!panelcore::SerialConnection::validSettings(settings)) {
        reason = "settings the library does not take (baud rate, timeout, retries or card address)";
        return nullptr;
      }
      panelcore::clearSystemError();
      auto connection = device ? panelcore::SerialConnection::open(*device, settings) : nullptr;
      if (!connection) reason = panelcore::openFailureText(port, device);
      return connection;
    });
    OpenFailures::instance().set(slot, opened ? std::string() : reason);
    return opened ? kOpened : kNotOpened;
  });
}

int32_t PXAPI PX_NetInitial(int32_t slot, const char* /*text: unused*/, const char* ipAddress, int32_t /*arg4*/,
                            int32_t /*arg5*/, int32_t udpPort) {
  return guarded(kNotOpened, [&] {
    if (!SlotTable::inRange(slot)) return kNotOpened;
    const bool opened = SlotTable::instance().open(
        slot, [&]() -> std::unique_ptr<Connection> { return panelcore::UdpConnection::open(ipAddress, udpPort); });
    return opened ? kOpened : kNotOpened;
  });
}

int32_t PXAPI PX_Close(int32_t slot) {
  return guarded(kFailed, [&] {
    if (!SlotTable::inRange(slot)) return kFailed;
    SlotTable::instance().close(slot);
    return kDone;
  });
}

int32_t PXAPI PX_SetLEDNum(int32_t slot, int32_t cardAddress) {
  return onSlot(slot, [&](Connection& c) { return c.setCardAddress(cardAddress); });
}

int32_t PXAPI PX_SetClock(int32_t slot) {
  return onSlot(slot, [](Connection& c) { return c.setClock(); });
}

int32_t PXAPI PX_GetClock(int32_t slot, uint8_t* clockRecord) {
  if (clockRecord == nullptr) return kFailed;
  return onSlot(slot, [&](Connection& c) { return c.getClock(clockRecord); });
}

int32_t PXAPI PX_GetSysConfig(int32_t slot, uint8_t* block, int32_t length) {
  if (block == nullptr || length != libaccess::kSysConfigBlockSize) return kFailed;
  return onSlot(slot, [&](Connection& c) { return c.getSysConfig(block); });
}

int32_t PXAPI PX_SendSysConfig(int32_t slot, uint8_t* block, int32_t length) {
  if (block == nullptr || length != libaccess::kSysConfigBlockSize) return kFailed;
  return onSlot(slot, [&](Connection& c) { return c.sendSysConfig(block); });
}

int32_t PXAPI PX_SendPicture(int32_t slot, int32_t pictureNumber, uint8_t* buffer, int32_t length) {
  if (buffer == nullptr || length <= 0 || length > libaccess::kMaxPictureBytes) return kFailed;
  return onSlot(slot,
                [&](Connection& c) { return c.sendPicture(pictureNumber, buffer, static_cast<std::size_t>(length)); });
}

int32_t PXAPI PX_ServerTableInitial(int32_t udpPort, int32_t lifeMinutes) {
  return guarded(kFailed, [&] {
    panelcore::TableWalk::instance().clear();
    return panelcore::ServerTable::instance().start(udpPort, lifeMinutes) ? kDone : kFailed;
  });
}

int32_t PXAPI PX_ServerTableFindFirst(uint8_t* record, int32_t /*reserved*/) {
  if (record == nullptr) return kFailed;
  return guarded(kFailed, [&] {
    return panelcore::TableWalk::instance().first(panelcore::ServerTable::instance(), record) ? kDone : kFailed;
  });
}

int32_t PXAPI PX_ServerTableFindNext(uint8_t* record, int32_t /*reserved*/) {
  if (record == nullptr) return kFailed;
  return guarded(kFailed, [&] { return panelcore::TableWalk::instance().next(record) ? kDone : kFailed; });
}

int32_t PXAPI PX_ServerTableClose(void) {
  return guarded(kFailed, [] {
    panelcore::ServerTable::instance().stop();
    panelcore::TableWalk::instance().clear();
    return kDone;
  });
}

int32_t PXAPI PX_ServerTableStats(uint8_t* stats, int32_t length) {
  if (stats == nullptr || length < libaccess::kServerTableStatsSize) return kFailed;
  return guarded(kFailed, [&] {
    namespace field = libaccess::tablestats;
    panelcore::ServerTable& table = panelcore::ServerTable::instance();
    const panelcore::ServerTable::Stats s = table.stats();
    field::write(stats, field::kDatagrams, 8, s.accepted);
    field::write(stats, field::kMalformed, 8, s.malformed);
    field::write(stats, field::kDroppedFull, 8, s.droppedFull);
    field::write(stats, field::kEntries, 4, s.entries);
    field::write(stats, field::kCapacity, 4, panelcore::ServerTable::kMaxEntries);
    field::write(stats, field::kRunning, 4, table.running() ? 1 : 0);
    return kDone;
  });
}

int32_t PXAPI PX_ComInitialError(int32_t slot, char* text, int32_t size) {
  if (text == nullptr || size < 1) return 0;
  text[0] = '\0';
  if (!SlotTable::inRange(slot)) return 0;
  return guarded(0, [&] {
    const std::string reason = OpenFailures::instance().get(slot);
    std::size_t length = std::min(reason.size(), static_cast<std::size_t>(size) - 1);
    // Never half a UTF-8 character.
    while (length > 0 && length < reason.size() && (static_cast<unsigned char>(reason[length]) & 0xC0) == 0x80)
      --length;
    std::memcpy(text, reason.data(), length);
    text[length] = '\0';
    return static_cast<int32_t>(length);
  });
}

// ---- Operations this library does not support: failure, arguments untouched ----

int32_t PXAPI PX_Reset(int32_t) { return kFailed; }
int32_t PXAPI PX_SetRemoteIP(int32_t, const char*, int32_t) { return kFailed; }
int32_t PXAPI PX_ControlPlay(int32_t, int32_t) { return kFailed; }
int32_t PXAPI PX_SetBright(int32_t, int32_t) { return kFailed; }
int32_t PXAPI PX_SetPowerMode(int32_t, int32_t) { return kFailed; }
int32_t PXAPI PX_SetAutoPower(int32_t, int32_t, uint8_t*, int32_t) { return kFailed; }
int32_t PXAPI PX_SendBrightTable(int32_t, uint8_t*, int32_t) { return kFailed; }
int32_t PXAPI PX_SetDispParams(int32_t, uint8_t*, int32_t) { return kFailed; }
int32_t PXAPI PX_GetRunTimeInfo(int32_t, uint8_t*, int32_t) { return kFailed; }
int32_t PXAPI PX_ChangeGroup(int32_t, int32_t) { return kFailed; }
int32_t PXAPI PX_SendProgList(int32_t, uint8_t*, int32_t) { return kFailed; }
int32_t PXAPI PX_SendQRGFPic(int32_t, int32_t, uint8_t*, int32_t) { return kFailed; }
int32_t PXAPI PX_GetQRGFPic(int32_t, int32_t, uint8_t*, int32_t) { return kFailed; }
int32_t PXAPI PX_SendRTView(int32_t, uint8_t*, int32_t) { return kFailed; }
int32_t PXAPI PX_GetRTViewPkt(int32_t, uint8_t*, int32_t) { return kFailed; }
int32_t PXAPI PX_SendFontInfo(int32_t, uint8_t*, int32_t) { return kFailed; }
int32_t PXAPI PX_SendFontLibPkt(int32_t, int32_t, uint8_t*, int32_t) { return kFailed; }
int32_t PXAPI PX_ShowString(int32_t, int32_t, int32_t, const char*) { return kFailed; }
int32_t PXAPI PX_TxtToQRGFFile(int32_t, const char*, const char*) { return kFailed; }
int32_t PXAPI PX_ShowQRGFPic(int32_t, int32_t) { return kFailed; }
int32_t PXAPI PX_InitForPackage(int32_t, uint8_t*, int32_t) { return kFailed; }
int32_t PXAPI PX_GetPackage(int32_t, uint8_t*, int32_t) { return kFailed; }
int32_t PXAPI PX_CheckAnswer(int32_t, uint8_t*, int32_t) { return kFailed; }
int32_t PXAPI PX_Send2Buff(int32_t, uint8_t*, int32_t) { return kFailed; }
int32_t PXAPI PX_UpdateProg(int32_t, uint8_t*, int32_t) { return kFailed; }
int32_t PXAPI PX_SendLEDRoute(int32_t, uint8_t*, int32_t) { return kFailed; }
int32_t PXAPI PX_GetLEDRoute(int32_t, uint8_t*, int32_t) { return kFailed; }
int32_t PXAPI PX_SetNetConfig(int32_t, uint8_t*, int32_t) { return kFailed; }
int32_t PXAPI PX_GetData100(int32_t, uint8_t*, int32_t) { return kFailed; }

}  // extern "C"
