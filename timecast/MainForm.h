// SPDX-FileCopyrightText: 2026 KT5200 tool suite authors
// SPDX-License-Identifier: GPL-3.0-or-later
//
// TFormMain: the Timecast window. Its tick source drives everything: about one
// second after start, then once per chosen period and within a second of every
// pick in cbPeriod, SyncClocks sets the clocks of the cards it can reach over
// one serial port and/or by UDP broadcast. A close request only hides the
// window to the tray.
#pragma once

#include <QIcon>
#include <QWidget>
#include <functional>

#include "TickSource.h"
#include "libaccess/Binder.h"
#include "platform/Dialogs.h"
#include "platform/Session.h"
#include "platform/Tray.h"
#include "platform/core/AdapterList.h"
#include "timecast/core/Schedule.h"
#include "timecast/core/SyncDispatch.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;

namespace timecast {

// The notification icon, drawn here: a clock face in 32 x 32 and 16 x 16.
QIcon makeTrayIcon();

// The tray tooltip.
QString trayToolTip();

// What the window is handed at construction, named as in every window of the
// suite (docs/windows.md).
struct WindowContext {
  libaccess::ControllerAccess& library;  // bound at the first show; its entry table
  platform::Dialogs& dialogs;            // the conversion error box; end of the program
  platform::Tray& tray;                  // where a close request hides the window
  AdapterSource adapters;                // read at each run of the network path
  TickSource& ticks;                     // drives the schedule
  platform::Session& session;            // asks whether the desktop session may end
};

class TFormMain : public QWidget {
  Q_OBJECT
 public:
  // The tick source is started (10 ms) here.
  explicit TFormMain(WindowContext context, QWidget* parent = nullptr);
  ~TFormMain() override;

  bool firstTick() const { return schedule_.firstTick; }
  int32_t countdown() const { return schedule_.countdown; }
  // The conversion error box is waiting to open or open.
  bool errorBoxOpen() const { return errorBoxOpen_; }

  // Controls, named as their object names.
  QCheckBox* ckBroadcase = nullptr;
  QGroupBox* gbSerial = nullptr;
  QCheckBox* ckSerial = nullptr;
  QLabel* lblPort = nullptr;
  QComboBox* cbPort = nullptr;
  QLabel* lblBaud = nullptr;
  QComboBox* cbBaud = nullptr;
  QGroupBox* gbNet = nullptr;
  QCheckBox* ckNet = nullptr;
  QLabel* lblUDPPort = nullptr;
  QLineEdit* edUDPPort = nullptr;
  QLabel* lblPeriod = nullptr;
  QComboBox* cbPeriod = nullptr;
  QLabel* MainIcon = nullptr;

 public slots:
  // Show event: binds the controller library; a failed bind ends the program silently.
  void FormShow();
  // One tick of the schedule; runs SyncClocks at an expiry.
  void TimerTimer();
  // The operator picked an entry of cbPeriod (the current one too): sync at the next tick.
  void cbPeriodChange();
  // Every close request is refused and hides the window (to the tray when there is one).
  void FormCloseQuery(bool& canClose);
  void HideToTray();
  // The serial path, then the network path, each on connection slot 11.
  void SyncClocks();

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void buildControls();
  void syncSerial();
  void syncNetwork();
  void showConversionError(const QString& portText);

  WindowContext ctx_;

  ScheduleState schedule_;
  bool bound_ = false;
  bool errorBoxOpen_ = false;
  QIcon clockIcon_;  // the clock face that MainIcon shows and the tray icon is made of
  QIcon trayIcon_;
};

}  // namespace timecast
