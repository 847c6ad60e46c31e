// SPDX-FileCopyrightText: 2026 KT5200 tool suite authors
// SPDX-License-Identifier: GPL-3.0-or-later
//
// Names on Windows: in the system's own ANSI code page, decoded by the system.
#include "signbeacon/core/PresenceRecord.h"

#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace signbeacon {

const char* systemNameCodePage() {
  // The system's own ANSI code page (CP_ACP), which NameDecoder hands to the system.
  static const std::string name = "windows-" + std::to_string(::GetACP());
  return name.c_str();
}

unsigned NameDecoder::systemCodePage(const char* codePage) {
  unsigned number = 0;
  if (std::strncmp(codePage, "windows-", 8) == 0)
    number = static_cast<unsigned>(std::strtoul(codePage + 8, nullptr, 10));
  return number != 0 && ::IsValidCodePage(number) ? number : 0;
}

bool NameDecoder::decodeBySystem(QByteArrayView bytes, QString& text) const {
  if (windowsCodePage_ == 0) return false;
  // A name is at most a record's name field: one UTF-16 unit per byte suffices.
  const int length = static_cast<int>(bytes.size());
  text = QString(length, Qt::Uninitialized);
  const int units =
      ::MultiByteToWideChar(windowsCodePage_, 0, bytes.data(), length, reinterpret_cast<wchar_t*>(text.data()), length);
  text.truncate(units > 0 ? units : 0);
  return true;
}

}  // namespace signbeacon
