// A Dialogs seam for tests: records every request; boxes return at once
// (answered with OK).
#pragma once

#include <QList>
#include <QString>
#include <functional>

#include "platform/Dialogs.h"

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
  // Runs while a box is "open" (before it is answered), e.g. to deliver events
  // that arrive during a modal loop.
  std::function<void(const Box&)> whileOpen;

  void messageBox(const QString& text, const QString& caption, BoxIcon icon) override;
  void exceptionBox(const QString& message) override;
  void pause(int milliseconds) override { pauses.append(milliseconds); }
  void requestExit() override { ++exitRequests; }
};

}  // namespace platform::testing
