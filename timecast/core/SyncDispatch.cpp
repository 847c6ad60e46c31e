// SPDX-FileCopyrightText: 2026 KT5200 tool suite authors
// SPDX-License-Identifier: GPL-3.0-or-later

#include "SyncDispatch.h"

#include "BroadcastAddress.h"
#include "Schedule.h"

namespace timecast {

namespace {

PathResult setClockAndClose(const libaccess::EntryTable& px) {
  const bool sent = LIBACCESS_CALL(px, PX_SetClock)(kConnectionSlot) != 0;
  LIBACCESS_CALL(px, PX_Close)(kConnectionSlot);
  return sent ? PathResult::Sent : PathResult::SendFailed;
}

}  // namespace

PathOutcome syncSerialPath(const libaccess::EntryTable& px, int32_t port, int32_t baudRate) {
  PathOutcome outcome;
  if (LIBACCESS_CALL(px, PX_ComInitial)(kConnectionSlot, port, baudRate, kSerialTimeout, kSerialRetries,
                                        kSerialCardAddress) != 0)
    return outcome;  // not opened: nothing to close
  outcome.result = setClockAndClose(px);
  return outcome;
}

PathOutcome syncNetworkPath(const libaccess::EntryTable& px, const AdapterSource& adapters,
                            const std::function<std::optional<int32_t>()>& udpPort) {
  PathOutcome outcome;
  // The adapter search comes before the port is read.
  const uint32_t broadcast = FindBroadcastAddress(adapters ? adapters() : platform::AdapterListResult{});
  if (broadcast == kNoBroadcast) {
    outcome.result = PathResult::NoAdapter;
    return outcome;
  }
  const std::optional<int32_t> port = udpPort ? udpPort() : std::nullopt;
  if (!port) {
    outcome.result = PathResult::BadPortText;
    return outcome;
  }
  outcome.address = ipv4Text(broadcast);
  outcome.udpPort = *port;
  if (LIBACCESS_CALL(px, PX_NetInitial)(kConnectionSlot, "", outcome.address.c_str(), 0, 1, *port) != 0) return outcome;
  outcome.result = setClockAndClose(px);
  return outcome;
}

}  // namespace timecast
