// SPDX-FileCopyrightText: 2026 KT5200 tool suite authors
// SPDX-License-Identifier: GPL-3.0-or-later
//
// The system's language id on POSIX: from the process locale's name.
#include "LanguageId.h"

#include <cstdlib>

namespace platform {

std::string systemLanguageId() {
  for (const char* var : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(var);
    if (value && *value) return languageIdForLocale(value);
  }
  return languageIdForLocale("C");
}

}  // namespace platform
