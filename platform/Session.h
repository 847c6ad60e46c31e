// SPDX-FileCopyrightText: 2026 KT5200 tool suite authors
// SPDX-License-Identifier: GPL-3.0-or-later
//
// The session seam: the desktop's end-of-session query (log-off, shutdown).
// In Qt 6 that query does not arrive as a close event but as
// QGuiApplication::commitDataRequest; QtSession turns it into closeQuery()
// and cancels the end of the session when a handler answers no. Tests use
// platform::testing::FakeSession and ask the question themselves.
#pragma once

#include <QObject>

class QSessionManager;

namespace platform {

class Session : public QObject {
  Q_OBJECT
 public:
  using QObject::QObject;

 signals:
  // May the session end? *canClose starts true; a handler sets it false to refuse.
  void closeQuery(bool* canClose);
};

class QtSession final : public Session {
  Q_OBJECT
 public:
  explicit QtSession(QObject* parent = nullptr);

 private:
  void commitData(QSessionManager& manager);
};

}  // namespace platform
