// SPDX-FileCopyrightText: 2026 KT5200 tool suite authors
// SPDX-License-Identifier: GPL-3.0-or-later
//
// Cases that depend on the system locale. On Linux a test changes LC_ALL and
// the next window reads it; Windows fixes the system's locale (language id,
// ANSI code page) when a process starts, and Wine takes it from LC_ALL then.
// There each locale's cases run in a process started in that locale (the
// tests' CMakeLists name them), and skip themselves in any other.
#pragma once

#include <QByteArray>
#include <QtGlobal>

namespace platform::testing {

// True when a case written for `locale` ("zh_CN.UTF-8") can run here.
inline bool startedInLocale(const QByteArray& locale) {
#ifdef _WIN32
  static const QByteArray started = qgetenv("LC_ALL");
  return started.isEmpty() ? locale == "en_US.UTF-8" : started == locale;
#else
  Q_UNUSED(locale);
  return true;
#endif
}

}  // namespace platform::testing

// Skips the running case unless it can run in `locale` (see startedInLocale).
#define KT_SKIP_UNLESS_STARTED_IN(locale)                                                   \
  do {                                                                                      \
    if (!platform::testing::startedInLocale(locale))                                        \
      QSKIP("the system locale is fixed at a Windows process's start: run in that locale"); \
  } while (false)
