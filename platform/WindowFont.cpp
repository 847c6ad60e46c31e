// SPDX-FileCopyrightText: 2026 KT5200 tool suite authors
// SPDX-License-Identifier: GPL-3.0-or-later
#include "WindowFont.h"

#include <QFontDatabase>

namespace platform {

namespace {

// Qt lists a family that two foundries make as "Name [Foundry]".
bool namesFamily(const QString& listed, const QString& family) {
  if (listed.compare(family, Qt::CaseInsensitive) == 0) return true;
  return listed.size() > family.size() + 2 && listed.startsWith(family, Qt::CaseInsensitive) &&
         listed.mid(family.size(), 2) == QLatin1String(" [");
}

// The families of `wanted` that this machine has, in their order; none when
// it has none of them.
QStringList installedOf(const QStringList& wanted) {
  const QStringList installed = QFontDatabase::families();
  QStringList found;
  for (const QString& family : wanted) {
    for (const QString& listed : installed) {
      if (namesFamily(listed, family)) {
        found.append(family);
        break;
      }
    }
  }
  return found;
}

QFont fontOf(const QStringList& families) {
  QFont font(families.value(0));
  font.setFamilies(families);
  font.setStyleStrategy(QFont::PreferNoShaping);
  return font;
}

}  // namespace

QStringList installedFamilies(const QStringList& wanted) {
  const QStringList found = installedOf(wanted);
  return found.isEmpty() ? wanted : found;
}

QFont windowFont(const QStringList& families) { return fontOf(installedFamilies(families)); }

QFont faceOrStandInFont(const QString& face, const QStringList& standIns) {
  if (!installedOf({face}).isEmpty()) return fontOf({face});
  return windowFont(QStringList{face} + standIns);
}

QFont tahomaWindowFont() {
  QFont font = windowFont({QStringLiteral("Tahoma"), QStringLiteral("Noto Sans CJK SC")});
  font.setPixelSize(11);
  return font;
}

}  // namespace platform
