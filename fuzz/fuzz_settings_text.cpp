// SPDX-FileCopyrightText: 2026 KT5200 tool suite authors
// SPDX-License-Identifier: GPL-3.0-or-later
//
// The stored-text conversion of the monitor's settings against an independent
// reading: the low 16 bits of a decimal number are fixed by its last 16 digits
// (10^16 is a multiple of 2^16), so those digits alone must give the same value.
#include <QString>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "signbeacon/TableSettings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  const uint16_t value = signbeacon::settingsTextToValue(text);

  qsizetype i = 0;
  while (i < text.size() && (text[i] == QLatin1Char(' ') || text[i] == QLatin1Char('\t'))) ++i;
  std::string digits;
  for (; i < text.size() && text[i] >= QLatin1Char('0') && text[i] <= QLatin1Char('9'); ++i)
    digits.push_back(static_cast<char>(text[i].unicode()));
  const std::string tail = digits.size() > 16 ? digits.substr(digits.size() - 16) : digits;
  const uint64_t expected = tail.empty() ? 0 : std::stoull(tail) % 65536u;
  if (value != expected) std::abort();

  if (signbeacon::settingsTextToValue(signbeacon::settingsValueToText(value)) != value) std::abort();
  return 0;
}
