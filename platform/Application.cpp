// SPDX-FileCopyrightText: 2026 KT5200 tool suite authors
// SPDX-License-Identifier: GPL-3.0-or-later

#include "Application.h"

#include <exception>
#include <stdexcept>

namespace platform {

Application::Application(int& argc, char** argv) : QApplication(argc, argv), dialogs_(new QtDialogs) {}

Application::~Application() = default;

QString errorText(std::exception_ptr error) {
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return QString::fromUtf8(e.what());
  } catch (...) {
    return QStringLiteral("Unknown error");
  }
}

void Application::showError(const QString& message) { dialogs().exceptionBox(message); }

bool Application::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (...) {
    showError(errorText(std::current_exception()));
    return false;
  }
}

int Application::runGuarded(const std::function<int()>& body) {
  try {
    return body();
  } catch (...) {
    showError(errorText(std::current_exception()));
    return 1;
  }
}

}  // namespace platform
