// SPDX-FileCopyrightText: 2026 KT5200 tool suite authors
// SPDX-License-Identifier: GPL-3.0-or-later
//
// The application object shows errors that escape event handlers and goes on,
// and has a group box's frame drawn without asking the image plugins.
#include <QFile>
#include <QGroupBox>
#include <QPixmapCache>
#include <QStyle>
#include <QStyleFactory>
#include <QTest>
#include <QTimer>
#include <memory>
#include <stdexcept>

#include "platform/Application.h"
#include "platform/testing/RecordingDialogs.h"

namespace {

class Thrower : public QObject {
 public:
  int handled = 0;
  bool event(QEvent* e) override {
    if (e->type() == QEvent::User) {
      ++handled;
      throw std::runtime_error("'' is not a valid integer value");
    }
    return QObject::event(e);
  }
};

}  // namespace

class ApplicationTest : public QObject {
  Q_OBJECT
 private slots:
  void errorEscapingAHandlerIsShownAndTheLoopGoesOn() {
    platform::testing::RecordingDialogs dialogs;
    static_cast<platform::Application*>(qApp)->setDialogs(&dialogs);
    Thrower thrower;
    bool later = false;
    QCoreApplication::postEvent(&thrower, new QEvent(QEvent::User));
    QCoreApplication::postEvent(&thrower, new QEvent(QEvent::User));
    QTimer::singleShot(0, [&] { later = true; });
    QTRY_VERIFY(later);
    QCOMPARE(thrower.handled, 2);
    QCOMPARE(dialogs.boxes.size(), 2);
    QCOMPARE(dialogs.boxes[0].text, QStringLiteral("'' is not a valid integer value"));
    QVERIFY(dialogs.boxes[0].exception);
    static_cast<platform::Application*>(qApp)->setDialogs(nullptr);
  }

  void dialogsAreTheOnesSetElseTheApplicationsOwn() {
    auto* app = static_cast<platform::Application*>(qApp);
    platform::Dialogs* own = &app->dialogs();
    platform::testing::RecordingDialogs dialogs;
    app->setDialogs(&dialogs);
    QCOMPARE(&app->dialogs(), static_cast<platform::Dialogs*>(&dialogs));
    app->dialogs().messageBox(QStringLiteral("text"), QStringLiteral("caption"), platform::BoxIcon::None);
    QCOMPARE(dialogs.boxes.size(), 1);
    app->setDialogs(nullptr);
    QCOMPARE(&app->dialogs(), own);
  }

  void errorEscapingWindowCreationIsShownAndEndsWithFailure() {
    platform::testing::RecordingDialogs dialogs;
    auto* app = static_cast<platform::Application*>(qApp);
    app->setDialogs(&dialogs);
    const int status = app->runGuarded([]() -> int { throw std::runtime_error("cannot create window"); });
    QCOMPARE(status, 1);
    QCOMPARE(dialogs.boxes.size(), 1);
    QCOMPARE(dialogs.boxes[0].text, QStringLiteral("cannot create window"));
    QCOMPARE(app->runGuarded([] { return 7; }), 7);
    QCOMPARE(dialogs.boxes.size(), 1);
    app->setDialogs(nullptr);
  }

  // Fusion draws a group box's frame from a picture in Qt's resources. The
  // picture read ahead is the one QPixmap gives for that file, under the key
  // it looks for first (so the style reads nothing itself), and the frame
  // drawn from it is the frame the style draws from its own reading.
  void groupBoxFrameIsDrawnFromThePictureReadAhead() {
    const std::unique_ptr<QStyle> fusion(QStyleFactory::create(QStringLiteral("Fusion")));
    if (!fusion) QSKIP("no Fusion style in this Qt");
    const QString file = QStringLiteral(":/qt-project.org/styles/commonstyle/images/fusion_groupbox.png");
    if (!QFile::exists(file)) QSKIP("this Qt's Fusion has no group box picture");
    const auto frameOf = [&] {
      QGroupBox box;
      box.setStyle(fusion.get());
      box.resize(120, 60);
      return box.grab().toImage();
    };

    QPixmapCache::clear();
    const QImage ownReading = frameOf();  // the style reads the file through QPixmap
    QPixmap own;
    QVERIFY(QPixmapCache::find(platform::pixmapFileCacheKey(file), &own));  // Qt keeps it under that key

    QPixmapCache::clear();
    platform::preloadStylePictures(fusion.get());
    QPixmap ahead;
    QVERIFY(QPixmapCache::find(platform::pixmapFileCacheKey(file), &ahead));
    QCOMPARE(ahead.toImage(), own.toImage());
    QCOMPARE(QPixmap(file).cacheKey(), ahead.cacheKey());  // found, not read again
    QCOMPARE(frameOf(), ownReading);

    // Another style draws no such picture: nothing is read for it.
    QPixmapCache::clear();
    const std::unique_ptr<QStyle> windows(QStyleFactory::create(QStringLiteral("Windows")));
    if (windows) {
      platform::preloadStylePictures(windows.get());
      QVERIFY(!QPixmapCache::find(platform::pixmapFileCacheKey(file), &ahead));
    }
  }

  // The application reads the picture ahead when a group box is polished,
  // before its first paint.
  void groupBoxPolishedHasItsFrameReadAhead() {
    if (QApplication::style()->name().compare(QLatin1String("fusion"), Qt::CaseInsensitive) != 0)
      QSKIP("the application style is not Fusion");
    const QString file = QStringLiteral(":/qt-project.org/styles/commonstyle/images/fusion_groupbox.png");
    QPixmapCache::clear();
    QPixmap found;
    QWidget window;
    auto* box = new QGroupBox(&window);
    QVERIFY(!QPixmapCache::find(platform::pixmapFileCacheKey(file), &found));
    box->ensurePolished();
    QVERIFY(QPixmapCache::find(platform::pixmapFileCacheKey(file), &found));
  }
};

int main(int argc, char** argv) {
  platform::Application app(argc, argv);
  ApplicationTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "ApplicationTest.moc"
