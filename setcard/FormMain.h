// Setcard's main window: the settings page (connect to a card, set its address
// and baud rate) and the test page (draw test text, download test pictures),
// whose tab stays hidden.
//
// The window reaches the outside only through the controller library's entry
// table and the Dialogs seam handed to it at construction.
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

class QComboBox;
class QImageReader;
class QPaintDevice;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QScrollArea;
class QTabBar;
class QTabWidget;

namespace setcard {

constexpr int32_t kSlot = 8;
constexpr int kPictureBufferSize = 8192;
constexpr int kPictureHeaderSize = 12;
constexpr uint16_t kPictureColumns = 192;
constexpr uint16_t kPictureRows = 24;
constexpr int32_t kFirstPictureNumber = 4;
constexpr int32_t kLastPictureNumber = 650;
// The bytes the two planes can occupy behind the header: 576 + 576.
constexpr int kPlanesSize = 1152;

// The 12-byte picture header: 01 01 18 00 C0 00 0C 00 18 00 C0 00.
std::array<uint8_t, kPictureHeaderSize> pictureHeader();

// The test-picture folder: "C:\RD6400.log\新建文件夹" on Windows, the same names
// under the home folder elsewhere.
QString defaultTestFolder();

// The most memory a test picture may take to decode, in megabytes: a hostile
// bitmap header cannot make the loader allocate more.
constexpr int kPictureAllocationLimitMb = 32;
// The largest test picture the download accepts: as many pixels as fit the
// allocation limit at 32 bits each, and no side longer than the 16 bits the
// packer is given.
constexpr qint64 kMaxPicturePixels = qint64(kPictureAllocationLimitMb) * 1024 * 1024 / 4;
constexpr int kMaxPictureSide = 65535;

// Why a picture of this size is refused; empty when the download accepts it.
QString pictureSizeProblem(const QSize& size);

// Reads one test picture as a Windows bitmap, refusing one larger than the
// download accepts before decoding it. Returns the reason on failure.
QString readTestPicture(QImageReader& reader, QImage* picture);

// Loads the folder entry at `path`; an entry that is not a regular file (a
// folder, a FIFO, a device) is refused without blocking. Returns the reason on failure.
QString loadTestPicture(const QString& path, QImage* picture);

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

class TMainForm : public QWidget {
  Q_OBJECT
 public:
  TMainForm(libaccess::ControllerAccess& access, platform::Dialogs& dialogs, QWidget* parent = nullptr);
  ~TMainForm() override;

  // Where the download looks for "*.bmp" files (tests use a temporary folder).
  void setTestFolder(const QString& folder) { testFolder_ = folder; }
  QString testFolder() const { return testFolder_; }

  const std::array<uint8_t, kPictureBufferSize>& pictureBuffer() const { return pictureBuffer_; }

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
  const libaccess::EntryTable& library() const;
  int32_t cardAddress() const;

  libaccess::ControllerAccess& access_;
  platform::Dialogs& dialogs_;
  bool bound_ = false;
  bool centred_ = false;
  QString testFolder_;
  // Lives as long as the window; zero at start.
  std::array<uint8_t, kPictureBufferSize> pictureBuffer_{};
};

}  // namespace setcard
