// SPDX-FileCopyrightText: 2026 KT5200 tool suite authors
// SPDX-License-Identifier: GPL-3.0-or-later
//
// A private Xvfb for tests that run a program on a real X display, on a
// display number of its own (testing/xvfb-unique), which it tells when it is
// ready (-displayfd), so parallel tests never collide, in whatever network
// namespace each runs.
#pragma once

#include <QDeadlineTimer>
#include <QProcess>
#include <QString>

namespace platform::testing {

class XServer {
 public:
  bool start() {
    process_.setProgram(QStringLiteral(KT_XVFB_UNIQUE));
    process_.setArguments({QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                           QStringLiteral("0"), QStringLiteral("1024x768x24"), QStringLiteral("-nolisten"),
                           QStringLiteral("tcp")});
    process_.start();
    if (!process_.waitForStarted(10000)) return false;
    QDeadlineTimer deadline(30000);
    while (!deadline.hasExpired() && !process_.canReadLine()) process_.waitForReadyRead(200);
    const QByteArray line = process_.readLine().trimmed();
    bool ok = false;
    const int number = line.toInt(&ok);
    if (!ok) return false;
    display_ = QStringLiteral(":%1").arg(number);
    return true;
  }
  ~XServer() {
    if (process_.state() != QProcess::NotRunning) {
      process_.terminate();
      if (!process_.waitForFinished(5000)) process_.kill();
      process_.waitForFinished(5000);
    }
  }
  QString display() const { return display_; }

 private:
  QProcess process_;
  QString display_;
};

}  // namespace platform::testing
