// SPDX-FileCopyrightText: 2026 KT5200 tool suite authors
// SPDX-License-Identifier: GPL-3.0-or-later
//
// The yardstick of the start-up benchmarks (bench/windows-startup under Wine,
// bench_startup on Linux): a Qt Widgets program that does nothing but show one
// small window, built with the same Qt and the same program settings as the
// suite's programs (on Windows the static kit).
#include <QApplication>
#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QWidget window;
  window.setWindowTitle(QStringLiteral("KT5200 minimal widgets"));
  auto* layout = new QVBoxLayout(&window);
  layout->addWidget(new QLabel(QStringLiteral("minimal"), &window));
  window.show();
  return app.exec();
}
