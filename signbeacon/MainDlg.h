// SPDX-FileCopyrightText: 2026 KT5200 tool suite authors
// SPDX-License-Identifier: GPL-3.0-or-later
//
// The monitor window: the presence table of the controllers in the library's
// server table, refreshed every 2000 ms, living in the notification area.
//
// The window reaches the outside only through the seams in its WindowContext:
// the library's server table, the message boxes, the tray icon, the settings
// store, the single-instance lock and the runner of its two dialogs. Where the
// window differs by system: MainDlg_windows.cpp and MainDlg_posix.cpp.
#pragma once

#include <QIcon>
#include <QMainWindow>
#include <QSystemTrayIcon>
#include <cstdint>
#include <string>
#include <vector>

#include "signbeacon/DialogResult.h"
#include "signbeacon/TableSettings.h"
#include "signbeacon/core/PresenceRecord.h"
#include "signbeacon/core/ServerTableAccess.h"

class QLabel;
class QMenuBar;
class QStatusBar;
class QTableView;
class QTimer;

namespace platform {
class Dialogs;
class InstanceLock;
class Tray;
}  // namespace platform

namespace signbeacon {

class PresenceModel;

// The name the single-instance lock is made from.
inline constexpr char kInstanceMarkerName[] = "___SIGN___BEACON___";

// What the window is handed at construction, named as in every window of the
// suite (docs/windows.md).
struct WindowContext {
  ServerTableAccess& library;    // the library's server table
  platform::Dialogs& dialogs;    // error box of a failed settings write; end of the program
  platform::Tray& tray;          // the notification-area icon
  SettingsFactory settings;      // the UDP port and life time between runs
  platform::InstanceLock& lock;  // the single-instance lock
  DialogRunner runDialog;        // runs the Parameters and Exit dialogs
  QString programFolder;         // where "Program.ico" is looked for
};

// The window's designed font, "宋体" 12 px (or its stand-in, as below): a
// second instance keeps it.
QFont designedMonitorFont();

// The window font for a language id: 0804 "宋体" 12 px; 0404 and 0C04 "細明體"
// 12 px; any other id "Times New Roman" 9 pt. Where the machine lacks the face
// (Linux, Wine), an installed one of the same kind (Noto Serif CJK SC or TC;
// Liberation Serif or DejaVu Serif) stands in for it.
QFont monitorFontForLanguage(const std::string& languageId);

// "Program.ico" in `folder` when it exists and reads as an image, else the
// built-in icon. `fromFile` tells which.
QIcon programIcon(const QString& folder, bool* fromFile = nullptr);
QIcon builtInIcon();

class TFrmMain final : public QMainWindow {
  Q_OBJECT
 public:
  static constexpr int kTableInterval = kRefreshIntervalMs;
  static constexpr int kHideInterval = 10;
  static constexpr int kClientHeight = 167;
  static constexpr int kStatusHeight = 19;
  static constexpr int kFirstPanelWidth = 128;

  explicit TFrmMain(WindowContext context, QWidget* parent = nullptr);
  ~TFrmMain() override;  // FormDestroy, if it has not run yet

  // Controls, named as their object names.
  QMenuBar* MainMenu;
  QAction* MenuSetup;
  QTableView* TbLEDList;
  QStatusBar* Status;
  QLabel* StatusPanel0;  // "Items: %d", 128 pixels
  QLabel* StatusPanel1;  // "Initial socket fail" while the last start failed
  QTimer* TimerTable;
  QTimer* TimerHide;

  // Held state.
  uint16_t udpPort() const { return udpPort_; }
  uint16_t lifeMinutes() const { return lifeMinutes_; }
  bool tableStarted() const { return tableStarted_; }
  bool firstInstance() const { return firstInstance_; }
  bool quietClose() const { return quietClose_; }
  bool trayAvailable() const { return trayAvailable_; }
  const QIcon& applicationIcon() const { return appIcon_; }
  PresenceModel& model() { return *model_; }
  // Width of the client area (the list and the status line).
  int clientWidth() const;

 public slots:
  void FormShow();        // every show: bottom-right corner of the work area
  void TimerHideTimer();  // the one tick after start
  void WMTrayIcon(QSystemTrayIcon::ActivationReason reason);
  // A notification area appeared or went while the program runs.
  void TrayAvailabilityChanged(bool available);
  void SysCommandMinimize();  // the minimise command
  void TbLEDListDblClick();   // a double click on the client area
  void MenuSetupClick();      // "Setup": the Parameters dialog
  bool FormClose();           // a close request: may the close go ahead?
  void FormDestroy();         // end of the run (first instance only; runs once)
  void TimerTableTimer();     // one refresh of the presence table

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void changeEvent(QEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  // On Windows the minimise command (WM_SYSCOMMAND, SC_MINIMIZE) hides the
  // window; elsewhere every event is passed on.
  bool nativeEvent(const QByteArray& eventType, void* message, qintptr* result) override;

 private:
  void FormCreate();
  void AddTrayIcon();
  void applyWindowKind();  // MainDlg_windows.cpp, MainDlg_posix.cpp
  void applyLanguageFont();
  void applyDesignedLayout();  // a second instance: the designed font, widths and size
  void applyListLayout();      // the model joins the list; rows as high as its font needs
  void applyColumnWidths(const std::vector<int>& widths);
  void applyRowHeight();

  WindowContext ctx_;
  uint16_t udpPort_ = 0;
  uint16_t lifeMinutes_ = 0;
  bool tableStarted_ = false;
  bool firstInstance_ = false;
  bool quietClose_ = false;
  bool trayAvailable_ = false;
  bool destroyed_ = false;
  // Windows: the invisible tool window that owns the monitor window while
  // there is a notification area, so that the program has no task bar button.
  QWidget* taskbarWindow_ = nullptr;
  QIcon appIcon_;
  PresenceModel* model_;
  uint8_t buffer_[libaccess::kServerTableRecordSize] = {};
};

}  // namespace signbeacon
