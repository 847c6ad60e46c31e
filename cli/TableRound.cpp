// SPDX-FileCopyrightText: 2026 KT5200 tool suite authors
// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/TableRound.h"

#include <QDateTime>

#include "libaccess/ControllerLayout.h"
#include "signbeacon/core/ServerTableAccess.h"

namespace kt5200 {

TableRound walkRound(LibraryServerTable& table, const TableRound* previous) {
  TableRound round;
  uint8_t buffer[libaccess::kServerTableRecordSize] = {};
  signbeacon::walkServerTable(table, buffer, round.records);
  round.walkedAt = std::chrono::system_clock::now();
  round.dropped = table.dropped();
  if (round.dropped) {
    const uint64_t before = previous && previous->dropped ? *previous->dropped : 0;
    // A smaller count means the table was started again: all of it is new.
    round.newlyDropped = *round.dropped >= before ? *round.dropped - before : *round.dropped;
  }
  return round;
}

std::string incompleteText(const TableRound& round) {
  if (!round.incomplete()) return {};
  std::string text = "the listing may be incomplete: ";
  if (round.full())
    text += "the server table is full (" + std::to_string(round.records.size()) +
            " controllers, the most it holds), so controllers beyond these are not listed";
  if (round.newlyDropped > 0)
    text += std::string(round.full() ? "; " : "") + "the library turned away " + std::to_string(round.newlyDropped) +
            " presence datagram" + (round.newlyDropped == 1 ? "" : "s") + " of controllers not in its full table" +
            (round.full() ? "" : " since the last listing");
  return text;
}

std::string walkTimeText(const TableRound& round) {
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(round.walkedAt.time_since_epoch()).count();
  return QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(ms), Qt::UTC).toString(Qt::ISODateWithMs).toStdString();
}

}  // namespace kt5200
