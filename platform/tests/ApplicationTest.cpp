// SPDX-FileCopyrightText: 2026 KT5200 tool suite authors
// SPDX-License-Identifier: GPL-3.0-or-later
//
// The application object shows errors that escape event handlers and goes on.
#include <QTest>
#include <QTimer>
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
};

int main(int argc, char** argv) {
  platform::Application app(argc, argv);
  ApplicationTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "ApplicationTest.moc"
