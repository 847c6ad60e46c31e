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

}  // namespace

QStringList installedFamilies(const QStringList& wanted) {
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
  return found.isEmpty() ? wanted : found;
}

QFont windowFont(const QStringList& families) {
  const QStringList chosen = installedFamilies(families);
  QFont font(chosen.value(0));
  font.setFamilies(chosen);
  font.setStyleStrategy(QFont::PreferNoShaping);
  return font;
}

QFont tahomaWindowFont() {
  QFont font = windowFont({QStringLiteral("Tahoma"), QStringLiteral("Noto Sans CJK SC")});
  font.setPixelSize(11);
  return font;
}

}  // namespace platform
