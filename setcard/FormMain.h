// SPDX-FileCopyrightText: 2026 KT5200 tool suite authors
// SPDX-License-Identifier: GPL-3.0-or-later
//
// Setcard's main window: the settings page (connect to a card, set its address
// and baud rate) and the test page (draw test text, download test pictures),
// whose tab stays hidden.
//
// The window reaches the outside only through the seams in its WindowContext.
#pragma once

#include <QFont>
#include <QImage>
#include <QString>
#include <QWidget>
#include <array>
#include <cstdint>

#include "FrameCommPort.h"
#include "libaccess/Binder.h"
#include "platform/Dialogs.h"
#include "setcard/core/SettingsWorkflow.h"
#include "setcard/pictures/PictureDownload.h"

class QComboBox;
class QPaintDevice;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QScrollArea;
class QTabBar;
class QTabWidget;

namespace setcard {

// The base font at the largest size whose character cell (line height,
// internal leading included) on `surface` is at most cellHeight pixels of that
// surface, whatever resolution the surface states; without antialiasing.
QFont textCellFont(const QFont& base, int cellHeight, QPaintDevice& surface);

// The picture area: shows its QImage at the top-left corner.
class PictureArea : public QWidget {
  Q_OBJECT
 public:
  explicit PictureArea(QWidget* parent = nullptr);
  const QImage& image() const { return image_; }
  QImage& image() { return image_; }
  void setImage(const QImage& image);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QImage image_;
};

// What the window is handed at construction, named as in every window of the
// suite (docs/windows.md).
struct WindowContext {
  libaccess::ControllerAccess& library;  // bound at the first show; its entry table
  platform::Dialogs& dialogs;            // message boxes, pause, end of the program
};

class TMainForm : public QWidget {
  Q_OBJECT
 public:
  explicit TMainForm(WindowContext context, QWidget* parent = nullptr);
  ~TMainForm() override;

  // Where the download looks for "*.bmp" files (tests use a temporary folder).
  void setTestFolder(const QString& folder) { testFolder_ = folder; }
  QString testFolder() const { return testFolder_; }

  const PictureBuffer& pictureBuffer() const { return pictureBuffer_; }

  QTabWidget* MainPage;
  QWidget* TSInit;
  QWidget* TSProgram;
  // Settings page.
  QLabel* lblPrompt;
  TFrmCommPort* FrmCommPort;
  QLabel* lblLEDNum;
  QComboBox* cbLEDNum;
  QPushButton* bnInit;
  QPushButton* btnSetSysConfig;
  // Test page.
  QScrollArea* ImageScrollBox;
  PictureArea* ProgImage;
  QLabel* lblTestText;
  QLineEdit* EditTestText;
  QPushButton* btnDrawTestText;
  QPushButton* btnDownloadImage;
  QLineEdit* ButtonedEdit1;
  QTabBar* DockTabSet1;
  QProgressBar* DownloadProgressBar;

 public slots:
  void FormShow();
  void bnInitClick();
  void btnSetSysConfigClick();
  void FormClose();
  void btnDrawTestTextClick();
  void btnDownloadImageClick();

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void buildSettingsPage();
  void buildTestPage();
  const libaccess::EntryTable& entries() const;
  int32_t cardAddress() const;
  LinkParameters linkParameters() const;

  WindowContext ctx_;
  bool bound_ = false;
  bool centred_ = false;
  QString testFolder_;
  // Lives as long as the window; zero at start.
  PictureBuffer pictureBuffer_{};
};

}  // namespace setcard
