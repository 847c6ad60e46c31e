// SPDX-FileCopyrightText: 2026 KT5200 tool suite authors
// SPDX-License-Identifier: GPL-3.0-or-later

#include "Session.h"

#include <QGuiApplication>
#include <QSessionManager>

namespace platform {

QtSession::QtSession(QObject* parent) : Session(parent) {
  if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
    connect(app, &QGuiApplication::commitDataRequest, this, &QtSession::commitData, Qt::DirectConnection);
}

void QtSession::commitData(QSessionManager& manager) {
  bool canClose = true;
  emit closeQuery(&canClose);
  // The session manager accepts a cancel only during an interaction.
  if (!canClose && manager.allowsInteraction()) {
    manager.cancel();
    manager.release();
  }
}

}  // namespace platform
