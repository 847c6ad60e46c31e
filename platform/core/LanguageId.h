// SPDX-FileCopyrightText: 2026 KT5200 tool suite authors
// SPDX-License-Identifier: GPL-3.0-or-later
//
// Language identifier of the system default locale, as four upper-case
// hexadecimal digits ("0804" for Chinese (PRC)); empty when none is known.
// And the system's ANSI code page, which Windows derives from it.
#pragma once

#include <string>

namespace platform {

// Windows: GetLocaleInfoA(LOCALE_SYSTEM_DEFAULT, LOCALE_ILANGUAGE).
// Linux: from the process locale (LC_ALL, then LC_MESSAGES, then LANG):
// zh_CN 0804, zh_SG 1004, zh_TW 0404, zh_HK 0C04, zh_MO 1404, others by
// language (and by script where it picks the code page: sr, bs, az, uz).
std::string systemLanguageId();

// The mapping used on Linux, for a locale name such as "zh_CN.UTF-8".
std::string languageIdForLocale(const std::string& localeName);

// The ANSI code page of a language id, as Windows derives it: 932 Japanese,
// 936 Chinese (PRC, Singapore), 949 Korean, 950 Chinese (Taiwan, Hong Kong,
// Macau), 874 Thai, 1250 Central European, 1251 Cyrillic, 1253 Greek, 1254
// Turkish, 1255 Hebrew, 1256 Arabic, 1257 Baltic, 1258 Vietnamese, else 1252.
int ansiCodePageForLanguageId(const std::string& languageId);

}  // namespace platform
