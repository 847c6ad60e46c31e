// SPDX-FileCopyrightText: 2026 KT5200 tool suite authors
// SPDX-License-Identifier: GPL-3.0-or-later
//
// The rule of Setcard's and Timecast's window font (platform::tahomaWindowFont),
// checked on the font a window really has.
#pragma once

#include <QFont>
#include <QFontDatabase>
#include <QString>

namespace platform::testing {

// Empty when `font` names Tahoma first where Tahoma is installed (under Wine)
// and elsewhere only faces this machine has, so that Qt never searches for a
// similar face; else what is wrong.
inline QString tahomaRuleBroken(const QFont& font) {
  const QStringList families = font.families();
  if (families.isEmpty()) return QStringLiteral("the font names no family");
  if (QFontDatabase::hasFamily(QStringLiteral("Tahoma")) && families.value(0) != QLatin1String("Tahoma"))
    return QStringLiteral("Tahoma is installed but the font names %1 first").arg(families.value(0));
  for (const QString& family : families)
    if (!QFontDatabase::hasFamily(family))
      return QStringLiteral("the font names %1, which is not installed").arg(family);
  return QString();
}

}  // namespace platform::testing
