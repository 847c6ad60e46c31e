// SPDX-FileCopyrightText: 2026 KT5200 tool suite authors
// SPDX-License-Identifier: GPL-3.0-or-later

#include "RecordingDialogs.h"

#include <QEventLoop>

namespace platform::testing {

void RecordingDialogs::messageBox(const QString& text, const QString& caption, BoxIcon icon) {
  show({text, caption, icon, false});
}

void RecordingDialogs::exceptionBox(const QString& message) { show({message, QString(), BoxIcon::Warning, true}); }

void RecordingDialogs::show(Box box) {
  boxes.append(std::move(box));
  const Box shown = boxes.back();  // boxes may grow while this one is open
  QEventLoop loop;
  OpenBox self{&loop, !stayOpen};
  open_.append(&self);
  struct Closed {
    QList<OpenBox*>& open;
    ~Closed() { open.removeLast(); }
  } closed{open_};
  if (whileOpen) whileOpen(shown);
  if (!self.answered) loop.exec();
}

bool RecordingDialogs::answer() {
  for (auto it = open_.rbegin(); it != open_.rend(); ++it) {
    if ((*it)->answered) continue;
    (*it)->answered = true;
    (*it)->loop->quit();
    return true;
  }
  return false;
}

}  // namespace platform::testing
