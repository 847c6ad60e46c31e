// SPDX-FileCopyrightText: 2026 KT5200 tool suite authors
// SPDX-License-Identifier: GPL-3.0-or-later
//
// A Dialogs seam for tests: records every request. Boxes are answered with OK,
// at once, or, with stayOpen set, only when the test calls answer(): until then
// the box runs a nested event loop, as a real modal box does, so timers and
// queued calls go on while it is open.
#pragma once

#include <QList>
#include <QString>
#include <functional>

#include "platform/Dialogs.h"

class QEventLoop;

namespace platform::testing {

class RecordingDialogs final : public Dialogs {
 public:
  struct Box {
    QString text;
    QString caption;
    BoxIcon icon;
    bool exception;  // shown through exceptionBox
  };
  QList<Box> boxes;
  QList<int> pauses;
  int exitRequests = 0;
  // Runs while a box is open (before it is answered, and before a box that
  // stays open enters its loop), e.g. to deliver events that arrive during a
  // modal loop.
  std::function<void(const Box&)> whileOpen;
  // Boxes stay open in their own event loop until answer().
  bool stayOpen = false;

  void messageBox(const QString& text, const QString& caption, BoxIcon icon) override;
  void exceptionBox(const QString& message) override;
  void pause(int milliseconds) override { pauses.append(milliseconds); }
  void requestExit() override { ++exitRequests; }

  // How many boxes are open now (nested ones included).
  int openNow() const { return static_cast<int>(open_.size()); }
  // Answers the innermost open box with OK; false when none is open.
  bool answer();

 private:
  struct OpenBox {
    QEventLoop* loop = nullptr;
    bool answered = false;
  };
  void show(Box box);
  QList<OpenBox*> open_;
};

}  // namespace platform::testing
