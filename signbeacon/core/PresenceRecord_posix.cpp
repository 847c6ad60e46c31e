// SPDX-FileCopyrightText: 2026 KT5200 tool suite authors
// SPDX-License-Identifier: GPL-3.0-or-later
//
// Names on POSIX: in the ANSI code page that Windows would derive from the
// locale's language id, decoded by Qt.
#include "signbeacon/core/PresenceRecord.h"

#include "platform/core/LanguageId.h"

namespace signbeacon {

const char* systemNameCodePage() { return ansiCodePageForLanguage(platform::systemLanguageId()); }

unsigned NameDecoder::systemCodePage(const char*) { return 0; }

bool NameDecoder::decodeBySystem(QByteArrayView, QString&) const { return false; }

}  // namespace signbeacon
