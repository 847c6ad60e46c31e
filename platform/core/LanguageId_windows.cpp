// SPDX-FileCopyrightText: 2026 KT5200 tool suite authors
// SPDX-License-Identifier: GPL-3.0-or-later
//
// The system's language id on Windows: the system default locale's.
#include "LanguageId.h"

#include <windows.h>

#include <cctype>

namespace platform {

std::string systemLanguageId() {
  char text[5] = {0, 0, 0, 0, 0};
  GetLocaleInfoA(LOCALE_SYSTEM_DEFAULT, LOCALE_ILANGUAGE, text, 5);
  std::string id(text);
  for (char& c : id) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return id;
}

}  // namespace platform
