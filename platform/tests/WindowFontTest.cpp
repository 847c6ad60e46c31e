// SPDX-FileCopyrightText: 2026 KT5200 tool suite authors
// SPDX-License-Identifier: GPL-3.0-or-later
//
// A window names only the font families this machine has, and keeps all of
// its names when the machine has none of them.
#include <QFontDatabase>
#include <QGuiApplication>
#include <QTest>

#include "platform/WindowFont.h"

class WindowFontTest : public QObject {
  Q_OBJECT

 private:
  // Two names no machine has.
  const QString missing_ = QStringLiteral("KT5200 No Such Face");
  const QString alsoMissing_ = QStringLiteral("KT5200 Nor This One");
  QString installed_;  // a family this machine has
  QString secondInstalled_;

 private slots:
  void initTestCase() {
    const QStringList families = QFontDatabase::families();
    for (const QString& family : families) {
      if (family.contains(QLatin1Char('['))) continue;  // "Name [Foundry]"
      if (installed_.isEmpty()) {
        installed_ = family;
      } else if (family.compare(installed_, Qt::CaseInsensitive) != 0) {
        secondInstalled_ = family;
        break;
      }
    }
    if (secondInstalled_.isEmpty()) QSKIP("this machine has fewer than two font families");
  }

  void installedFamiliesKeepTheOnesThisMachineHas_data() {
    QTest::addColumn<QStringList>("wanted");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("installed, then missing") << QStringList{installed_, missing_} << QStringList{installed_};
    QTest::newRow("missing, then installed") << QStringList{missing_, installed_} << QStringList{installed_};
    QTest::newRow("two installed around a missing one")
        << QStringList{secondInstalled_, missing_, installed_} << QStringList{secondInstalled_, installed_};
    QTest::newRow("spelled in other case, kept as spelled")
        << QStringList{installed_.toUpper(), missing_} << QStringList{installed_.toUpper()};
    QTest::newRow("none installed: all names kept")
        << QStringList{missing_, alsoMissing_} << QStringList{missing_, alsoMissing_};
    QTest::newRow("no name") << QStringList{} << QStringList{};
  }
  void installedFamiliesKeepTheOnesThisMachineHas() {
    QFETCH(QStringList, wanted);
    QFETCH(QStringList, expected);
    QCOMPARE(platform::installedFamilies(wanted), expected);
  }

  // The window's font asks for no face the machine lacks, and sets Latin and
  // CJK text from the character map alone.
  void windowFontNamesTheInstalledFamiliesAndSkipsShaping() {
    const QFont font = platform::windowFont({missing_, installed_});
    QCOMPARE(font.families(), QStringList{installed_});
    QCOMPARE(font.family(), installed_);
    QVERIFY(font.styleStrategy() & QFont::PreferNoShaping);
    QCOMPARE(QFontInfo(font).family().compare(installed_, Qt::CaseInsensitive), 0);
  }
};

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  WindowFontTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "WindowFontTest.moc"
