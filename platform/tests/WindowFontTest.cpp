// SPDX-FileCopyrightText: 2026 KT5200 tool suite authors
// SPDX-License-Identifier: GPL-3.0-or-later
//
// A window names only the font families this machine has, and keeps all of
// its names when the machine has none of them.
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QGlyphRun>
#include <QGuiApplication>
#include <QRawFont>
#include <QTest>
#include <QTextLayout>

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

  // A designed face where it is installed, and its stand-ins only where it is not.
  void faceOrStandInFontNamesTheFaceAloneWhereItIsInstalled_data() {
    QTest::addColumn<QString>("face");
    QTest::addColumn<QStringList>("standIns");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("face installed, a stand-in too")
        << installed_ << QStringList{secondInstalled_} << QStringList{installed_};
    QTest::newRow("face missing: the installed stand-ins")
        << missing_ << QStringList{alsoMissing_, secondInstalled_, installed_}
        << QStringList{secondInstalled_, installed_};
    QTest::newRow("face and stand-ins missing: all names, the face first")
        << missing_ << QStringList{alsoMissing_} << QStringList{missing_, alsoMissing_};
  }
  void faceOrStandInFontNamesTheFaceAloneWhereItIsInstalled() {
    QFETCH(QString, face);
    QFETCH(QStringList, standIns);
    QFETCH(QStringList, expected);
    const QFont font = platform::faceOrStandInFont(face, standIns);
    QCOMPARE(font.families(), expected);
    QCOMPARE(font.family(), expected.value(0));
    QVERIFY(font.styleStrategy() & QFont::PreferNoShaping);
  }

  // With two named families, a character the first lacks comes from the
  // second, and one that neither holds from some other installed face: the
  // system's own fallbacks still follow the named ones, however late they are
  // looked up.
  void charactersTheNamedFamiliesLackComeFromTheNextFaceThatHasThem() {
    const QStringList families = QFontDatabase::families();
    const QList<char32_t> candidates = {U'\u20AC', U'\u0416', U'\u03A9', U'\u05D0', U'\u0905', U'\u2603',
                                        U'\u2654', U'\u8BBE', U'\u3042', U'\uAC00', U'\u0E01'};
    auto holds = [](const QString& family, char32_t ch) {
      QFont font(family);
      font.setStyleStrategy(QFont::NoFontMerging);
      return QFontInfo(font).family().compare(family, Qt::CaseInsensitive) == 0 && QFontMetrics(font).inFontUcs4(ch);
    };
    // First: a family; second: one with a character the first lacks; and a
    // character in neither that a third family holds.
    for (const QString& first : families) {
      if (first.contains(QLatin1Char('['))) continue;
      for (const QString& second : families) {
        if (second == first || second.contains(QLatin1Char('['))) continue;
        char32_t inSecond = 0;
        char32_t inNeither = 0;
        for (char32_t ch : candidates) {
          const bool a = holds(first, ch);
          const bool b = holds(second, ch);
          if (!a && b && !inSecond) inSecond = ch;
          if (!a && !b && !inNeither) {
            for (const QString& third : families)
              if (third != first && third != second && !third.contains(QLatin1Char('[')) && holds(third, ch)) {
                inNeither = ch;
                break;
              }
          }
        }
        if (!inSecond || !inNeither) continue;

        QFont font = platform::windowFont({first, second});
        font.setPixelSize(16);
        QCOMPARE(font.families(), (QStringList{first, second}));
        const QString text = QString::fromUcs4(&inSecond, 1) + QString::fromUcs4(&inNeither, 1);
        QTextLayout layout(text, font);
        layout.beginLayout();
        layout.createLine();
        layout.endLayout();
        QStringList faces;
        for (const QGlyphRun& run : layout.glyphRuns()) faces.append(run.rawFont().familyName());
        QVERIFY2(faces.contains(second, Qt::CaseInsensitive),
                 qPrintable(QStringLiteral("U+%1 not drawn in %2: %3")
                                .arg(uint(inSecond), 4, 16)
                                .arg(second, faces.join(QStringLiteral(", ")))));
        QVERIFY2(QFontMetrics(font).inFontUcs4(inNeither),
                 qPrintable(QStringLiteral("U+%1, in neither %2 nor %3, has no face")
                                .arg(uint(inNeither), 4, 16)
                                .arg(first, second)));
        return;
      }
    }
    QSKIP("no two families here that lack a character another family holds");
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
