// SPDX-FileCopyrightText: 2026 KT5200 tool suite authors
// SPDX-License-Identifier: GPL-3.0-or-later
//
// A session seam for tests: they ask the end-of-session question themselves.
#pragma once

#include "platform/Session.h"

namespace platform::testing {

class FakeSession final : public Session {
  Q_OBJECT
 public:
  using Session::Session;
  // Asks the question as the desktop would; true when the session may end.
  bool queryEnd() {
    bool canClose = true;
    emit closeQuery(&canClose);
    return canClose;
  }
};

}  // namespace platform::testing
