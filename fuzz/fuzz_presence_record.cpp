// SPDX-FileCopyrightText: 2026 KT5200 tool suite authors
// SPDX-License-Identifier: GPL-3.0-or-later
//
// Formatting of server-table records: whatever the 35 bytes hold, the cells keep
// their shapes, and a name's bytes never spill into the next record's name
// (a dangling lead byte of a two-byte code page included).
#include <QRegularExpression>
#include <cstdlib>
#include <cstring>

#include "signbeacon/core/PresenceRecord.h"

using namespace signbeacon;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 + 2 * libaccess::kServerTableRecordSize) return 0;
  // A language of each ANSI code page.
  static const char* const kLanguages[] = {"0804", "0404", "0C04", "0409", "0411", "0412", "041E", "0415",
                                           "0419", "0408", "041F", "040D", "0401", "0427", "042A"};
  const char* codePage = ansiCodePageForLanguage(kLanguages[data[0] % (sizeof kLanguages / sizeof *kLanguages)]);
  PresenceRecord first, second;
  std::memcpy(first.data(), data + 1, libaccess::kServerTableRecordSize);
  std::memcpy(second.data(), data + 1 + libaccess::kServerTableRecordSize, libaccess::kServerTableRecordSize);

  NameDecoder shared(codePage);
  if (!shared.isValid()) std::abort();
  const auto a = formatRecord(first, shared);
  const auto b = formatRecord(second, shared);
  NameDecoder fresh(codePage);
  if (formatRecord(second, fresh)[kNameColumn] != b[kNameColumn]) std::abort();

  static const QRegularExpression mac(QStringLiteral("^[0-9A-F]{2}(-[0-9A-F]{2}){5}$"));
  static const QRegularExpression time(QStringLiteral("^[0-9]{2,3}:[0-9]{2,3}$"));
  static const QRegularExpression wan(QStringLiteral("^([0-9]{1,3}\\.){3}[0-9]{1,3}:[0-9]{1,5}$"));
  static const QRegularExpression lan(QStringLiteral("^([0-9]{1,3}\\.){3}[0-9]{1,3}$"));
  for (const auto* cells : {&a, &b}) {
    if (!mac.match((*cells)[kMacColumn]).hasMatch()) std::abort();
    if (!time.match((*cells)[kTimeColumn]).hasMatch()) std::abort();
    if (!wan.match((*cells)[kWanColumn]).hasMatch()) std::abort();
    if (!lan.match((*cells)[kLanColumn]).hasMatch()) std::abort();
    if ((*cells)[kNameColumn].size() > libaccess::tablerecord::kNameSize) std::abort();
  }
  const int port = libaccess::tablerecord::wanPort(first.data());
  if (!a[kWanColumn].endsWith(QLatin1Char(':') + QString::number(port))) std::abort();
  return 0;
}
