// SPDX-FileCopyrightText: 2026 KT5200 tool suite authors
// SPDX-License-Identifier: GPL-3.0-or-later
//
// SignBeacon's application style: the platform's own, except that the menu
// bar's extension button gets its icon when the icon is first used.
//
// Qt's styles read that icon from PNG files in Qt's resources as soon as a
// menu bar is made, and reading a PNG first asks every installed image plugin
// whether it reads PNG, which loads them all (gif, ico, jpeg, ...) before the
// monitor's first frame. The button shows only when the menu does not fit its
// bar, which the monitor's one command always does.
#pragma once

#include <QProxyStyle>

namespace signbeacon {

class MonitorStyle final : public QProxyStyle {
  Q_OBJECT
 public:
  using QProxyStyle::QProxyStyle;
  QIcon standardIcon(StandardPixmap standardIcon, const QStyleOption* option = nullptr,
                     const QWidget* widget = nullptr) const override;
};

// Makes MonitorStyle the application's style, around the style it has.
void installMonitorStyle();

}  // namespace signbeacon
