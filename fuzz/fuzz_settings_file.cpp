// SPDX-FileCopyrightText: 2026 KT5200 tool suite authors
// SPDX-License-Identifier: GPL-3.0-or-later
//
// The monitor's settings file as a user or another program may have left it:
// whatever the bytes, reading gives one-line texts, and what is written back
// from them reads again as the same names and texts.
#include <QBuffer>
#include <QByteArray>
#include <cstdlib>

#include "signbeacon/TableSettings.h"

using namespace signbeacon;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  QBuffer in(&bytes);
  in.open(QIODevice::ReadOnly);
  QMap<QString, QVariant> values;
  if (!readStoredText(in, values)) {
    if (size <= static_cast<size_t>(kLargestSettingsFile)) std::abort();  // only a file too large is refused
    return 0;
  }
  bool carriageReturns = false;
  for (auto it = values.cbegin(); it != values.cend(); ++it) {
    const QString text = it.value().toString();
    if (it.key().isEmpty() || it.key().contains(QLatin1Char('\n')) || text.contains(QLatin1Char('\n'))) std::abort();
    carriageReturns = carriageReturns || text.contains(QLatin1Char('\r')) || it.key().contains(QLatin1Char('\r'));
  }

  QByteArray written;
  QBuffer out(&written);
  out.open(QIODevice::WriteOnly);
  if (!writeStoredText(out, values)) std::abort();
  out.close();
  QBuffer again(&written);
  again.open(QIODevice::ReadOnly);
  QMap<QString, QVariant> back;
  if (written.size() <= kLargestSettingsFile) {
    if (!readStoredText(again, back)) std::abort();
    // Line ends inside a text are written as blanks; everything else comes back as it was.
    if (!carriageReturns && back != values) std::abort();
  }
  return 0;
}
