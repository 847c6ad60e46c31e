#include "FormMain.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QFontMetrics>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QShowEvent>
#include <QTabBar>
#include <QTabWidget>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "ColumnBitmap.h"

namespace setcard {

namespace {

// Calls through an entry of the table; an entry that is not bound is an error
// of the caller, reported like any other escaping error instead of a crash.
template <class Fn>
Fn require(Fn entry, const char* name) {
  if (!entry) throw std::runtime_error(std::string("Controller library entry ") + name + " is not bound");
  return entry;
}
#define PX(table, name) require((table).name, #name)

QPushButton* makeButton(QWidget* parent, const char* name, const QString& text, const QRect& geometry) {
  auto* button = new QPushButton(text, parent);
  button->setObjectName(QLatin1String(name));
  button->setGeometry(geometry);
  return button;
}

QLabel* makeLabel(QWidget* parent, const char* name, const QString& text, int left, int top) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(QLatin1String(name));
  placeLabel(label, left, top);
  return label;
}

}  // namespace

std::array<uint8_t, kPictureHeaderSize> pictureHeader() {
  // 1, 1, then rows 24, columns 192, header length 12, rows 24, columns 192 (16-bit little-endian).
  return {0x01, 0x01, 0x18, 0x00, 0xC0, 0x00, 0x0C, 0x00, 0x18, 0x00, 0xC0, 0x00};
}

QString defaultTestFolder() {
#ifdef _WIN32
  return QStringLiteral("C:\\RD6400.log\\新建文件夹");
#else
  return QDir::homePath() + QStringLiteral("/RD6400.log/新建文件夹");
#endif
}

QFont textCellFont(const QFont& base, int cellHeight, QPaintDevice& surface) {
  // The character cell (internal leading included) of cellHeight pixels of the
  // surface. Line heights of whole pixel sizes can step over it, so the size is
  // searched in quarter pixels: the largest size whose line height is exactly
  // cellHeight, else the largest below it. QFont takes only whole pixel sizes,
  // so the quarters are given as points at the surface's own resolution, the
  // one the painter converts them with; a surface stating no usable resolution
  // takes whole pixels.
  QFont font(base);
  font.setStyleStrategy(QFont::NoAntialias);
  const int dpi = surface.logicalDpiY();
  const int stepsPerPixel = dpi > 0 ? 4 : 1;
  const auto setSize = [&](int step) {
    if (dpi > 0)
      font.setPointSizeF(qreal(step) * 72 / (qreal(stepsPerPixel) * dpi));
    else
      font.setPixelSize(step);
  };
  int exact = -1;
  int below = stepsPerPixel;
  for (int step = stepsPerPixel; step <= cellHeight * 2 * stepsPerPixel; ++step) {
    setSize(step);
    const int height = QFontMetrics(font, &surface).height();
    if (height == cellHeight) exact = step;
    if (height < cellHeight) below = step;
    if (height > cellHeight) break;
  }
  setSize(exact > 0 ? exact : below);
  return font;
}

QString pictureSizeProblem(const QSize& size) {
  const qint64 width = size.width();
  const qint64 height = size.height();
  if (width > kMaxPictureSide || height > kMaxPictureSide)
    return QStringLiteral("The picture is %1 x %2 pixels; the download accepts at most %3 pixels a side.")
        .arg(width)
        .arg(height)
        .arg(kMaxPictureSide);
  if (width * height > kMaxPicturePixels)
    return QStringLiteral("The picture is %1 x %2 pixels, larger than the download accepts: at most %3 pixels (%4 MB).")
        .arg(width)
        .arg(height)
        .arg(kMaxPicturePixels)
        .arg(kPictureAllocationLimitMb);
  return {};
}

QString readTestPicture(QImageReader& reader, QImage* picture) {
  QImageReader::setAllocationLimit(kPictureAllocationLimitMb);
  reader.setAutoDetectImageFormat(false);
  // The size the header states, before anything is decoded; the decoded size
  // again, in case the header could not tell.
  const QSize stated = reader.size();
  if (stated.isValid()) {
    const QString problem = pictureSizeProblem(stated);
    if (!problem.isEmpty()) return problem;
  }
  QImage loaded;
  if (!reader.read(&loaded)) return reader.errorString();
  const QString problem = pictureSizeProblem(loaded.size());
  if (!problem.isEmpty()) return problem;
  *picture = loaded;
  return {};
}

QString loadTestPicture(const QString& path, QImage* picture) {
  QFile file(path);
#ifdef Q_OS_UNIX
  // Opened without waiting, so that a FIFO or a device never holds the
  // download; what was opened is then looked at, not what the name meant a
  // moment before.
  const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return QString::fromLocal8Bit(std::strerror(errno));
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    return QStringLiteral("Not a regular file.");
  }
  if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
    ::close(fd);
    return file.errorString();
  }
#else
  if (!QFileInfo(path).isFile()) return QStringLiteral("Not a regular file.");
  if (!file.open(QIODevice::ReadOnly)) return file.errorString();
#endif
  QImageReader reader(&file, "bmp");
  return readTestPicture(reader, picture);
}

PictureArea::PictureArea(QWidget* parent) : QWidget(parent) {}

void PictureArea::setImage(const QImage& image) {
  image_ = image;
  update();
}

void PictureArea::paintEvent(QPaintEvent*) {
  if (image_.isNull()) return;
  QPainter painter(this);
  painter.drawImage(0, 0, image_);
}

TMainForm::TMainForm(libaccess::ControllerAccess& access, platform::Dialogs& dialogs, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint),
      access_(access),
      dialogs_(dialogs),
      testFolder_(defaultTestFolder()) {
  setObjectName(QStringLiteral("MainForm"));
  setWindowTitle(QStringLiteral("KT5200设置"));
  // Tahoma where it is installed; elsewhere a face that also holds the CJK captions.
  QFont font(QStringLiteral("Tahoma"));
  font.setFamilies({QStringLiteral("Tahoma"), QStringLiteral("Noto Sans CJK SC")});
  font.setPixelSize(11);
  setFont(font);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, pal.color(QPalette::Button));
  setPalette(pal);
  setAutoFillBackground(true);
  setFixedSize(322, 275);

  MainPage = new QTabWidget(this);
  MainPage->setObjectName(QStringLiteral("MainPage"));
  MainPage->setGeometry(8, 20, 305, 237);
  TSInit = new QWidget;
  TSInit->setObjectName(QStringLiteral("TSInit"));
  TSProgram = new QWidget;
  TSProgram->setObjectName(QStringLiteral("TSProgram"));
  MainPage->addTab(TSInit, QStringLiteral("设置"));
  MainPage->addTab(TSProgram, QStringLiteral("Program Test"));
  MainPage->setCurrentWidget(TSInit);

  buildSettingsPage();
  buildTestPage();
}

TMainForm::~TMainForm() = default;

void TMainForm::buildSettingsPage() {
  lblPrompt = makeLabel(TSInit, "lblPrompt", QStringLiteral("请先选择通讯参数连接控制卡，再修改设置"), 20, 20);

  FrmCommPort = new TFrmCommPort(TSInit);
  FrmCommPort->setGeometry(20, 48, 259, 55);
  // This window's instance of the frame: Chinese captions, retries list moved right.
  FrmCommPort->lblPort->setText(QStringLiteral("串口"));
  FrmCommPort->lblBaud->setText(QStringLiteral("速率"));
  FrmCommPort->lblTimeOut->setText(QStringLiteral("通讯超时"));
  FrmCommPort->lblRetries->setText(QStringLiteral("超时重试次数"));
  FrmCommPort->lblTOUnit->setText(QStringLiteral("秒"));
  for (QLabel* label : {FrmCommPort->lblPort, FrmCommPort->lblBaud, FrmCommPort->lblTimeOut, FrmCommPort->lblRetries,
                        FrmCommPort->lblTOUnit})
    label->adjustSize();
  FrmCommPort->cbRetries->move(212, 32);

  lblLEDNum = makeLabel(TSInit, "lblLEDNum", QStringLiteral("卡地址"), 19, 121);
  cbLEDNum = new QComboBox(TSInit);
  cbLEDNum->setObjectName(QStringLiteral("cbLEDNum"));
  cbLEDNum->setEditable(false);
  for (int address = 0; address <= 254; ++address) cbLEDNum->addItem(QString::number(address));
  cbLEDNum->setCurrentIndex(0);
  cbLEDNum->setGeometry(77, 118, 45, 21);

  bnInit = makeButton(TSInit, "bnInit", QStringLiteral("连接"), QRect(23, 160, 99, 25));
  btnSetSysConfig = makeButton(TSInit, "btnSetSysConfig", QStringLiteral("设置"), QRect(142, 160, 135, 25));
  btnSetSysConfig->setEnabled(false);
  connect(bnInit, &QPushButton::clicked, this, &TMainForm::bnInitClick);
  connect(btnSetSysConfig, &QPushButton::clicked, this, &TMainForm::btnSetSysConfigClick);

  setTabOrder(FrmCommPort->cbRetries, cbLEDNum);
  setTabOrder(cbLEDNum, bnInit);
  setTabOrder(bnInit, btnSetSysConfig);
}

void TMainForm::buildTestPage() {
  ImageScrollBox = new QScrollArea(TSProgram);
  ImageScrollBox->setObjectName(QStringLiteral("ImageScrollBox"));
  ImageScrollBox->setGeometry(8, 8, 520, 86);
  ImageScrollBox->setFrameShape(QFrame::NoFrame);
  ImageScrollBox->setWidgetResizable(false);
  ImageScrollBox->horizontalScrollBar()->setTracking(true);  // follows the thumb while dragged
  ProgImage = new PictureArea;
  ProgImage->setObjectName(QStringLiteral("ProgImage"));
  ProgImage->setGeometry(0, 0, 1020, 64);
  ImageScrollBox->setWidget(ProgImage);

  lblTestText = makeLabel(TSProgram, "lblTestText", QStringLiteral("Test Text"), 10, 119);
  EditTestText = new QLineEdit(TSProgram);
  EditTestText->setObjectName(QStringLiteral("EditTestText"));
  EditTestText->setGeometry(92, 116, 425, 21);

  btnDrawTestText = makeButton(TSProgram, "btnDrawTestText", QStringLiteral("Draw Test Text"), QRect(10, 172, 125, 25));
  btnDownloadImage =
      makeButton(TSProgram, "btnDownloadImage", QStringLiteral("Download Test Image"), QRect(146, 172, 125, 25));
  connect(btnDrawTestText, &QPushButton::clicked, this, &TMainForm::btnDrawTestTextClick);
  connect(btnDownloadImage, &QPushButton::clicked, this, &TMainForm::btnDownloadImageClick);

  // Present on the page without behaviour.
  ButtonedEdit1 = new QLineEdit(QStringLiteral("ButtonedEdit1"), TSProgram);
  ButtonedEdit1->setObjectName(QStringLiteral("ButtonedEdit1"));
  ButtonedEdit1->setGeometry(328, 224, 121, 21);
  DockTabSet1 = new QTabBar(TSProgram);
  DockTabSet1->setObjectName(QStringLiteral("DockTabSet1"));
  DockTabSet1->setGeometry(128, 216, 185, 21);
  DownloadProgressBar = new QProgressBar(TSProgram);
  DownloadProgressBar->setObjectName(QStringLiteral("DownloadProgressBar"));
  DownloadProgressBar->setGeometry(316, 180, 150, 17);
  DownloadProgressBar->setValue(0);
  DownloadProgressBar->setTextVisible(false);
}

const libaccess::EntryTable& TMainForm::library() const { return access_.entries(); }

int32_t TMainForm::cardAddress() const { return cbLEDNum->currentIndex(); }

void TMainForm::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (event->spontaneous()) return;  // the window system's own show notices are not a new show
  if (!centred_) {
    centred_ = true;
    if (QScreen* s = screen()) {
      QRect frame = frameGeometry();
      frame.moveCenter(s->availableGeometry().center());
      move(frame.topLeft());
    }
  }
  FormShow();
}

void TMainForm::closeEvent(QCloseEvent* event) {
  FormClose();
  event->accept();
}

void TMainForm::FormShow() {
  bound_ = access_.BindControllerLibrary();
  if (!bound_) {
    dialogs_.messageBox(QStringLiteral("动态库初始化失败!"), QStringLiteral("错误"), platform::BoxIcon::Warning);
    dialogs_.requestExit();
  }
  // Only the settings page is ever reachable.
  MainPage->setTabVisible(MainPage->indexOf(TSProgram), false);
}

void TMainForm::bnInitClick() {
  const libaccess::EntryTable& px = library();
  const int32_t opened = PX(px, PX_ComInitial)(kSlot, FrmCommPort->portNumber(), FrmCommPort->baudRate(),
                                               FrmCommPort->timeoutSeconds(), FrmCommPort->retries(), cardAddress());
  if (opened != 0) {
    dialogs_.messageBox(QStringLiteral("串口初始化失败！"), QStringLiteral("错误"), platform::BoxIcon::Warning);
    return;
  }
  uint8_t clock[libaccess::kClockRecordSize] = {};
  if (PX(px, PX_GetClock)(kSlot, clock) == 0) {
    dialogs_.messageBox(QStringLiteral("无法连接到控制卡！"), QStringLiteral("错误"), platform::BoxIcon::Warning);
    PX(px, PX_Close)(kSlot);
    return;
  }
  bnInit->setEnabled(false);
  btnSetSysConfig->setEnabled(true);
}

void TMainForm::btnSetSysConfigClick() {
  const libaccess::EntryTable& px = library();
  uint8_t block[libaccess::kSysConfigBlockSize];
  std::fill(std::begin(block), std::end(block), uint8_t{0xFF});
  if (PX(px, PX_GetSysConfig)(kSlot, block, libaccess::kSysConfigBlockSize) == 0) {
    dialogs_.messageBox(QStringLiteral("无法连接到控制卡！"), QStringLiteral("错误"), platform::BoxIcon::Warning);
    PX(px, PX_Close)(kSlot);
    bnInit->setEnabled(true);
    return;
  }
  // The two fields this tool changes, read from the lists now; the other 75 bytes go back as read.
  block[21] = static_cast<uint8_t>(cardAddress());
  const uint32_t baud = static_cast<uint32_t>(FrmCommPort->baudRate());
  for (int i = 0; i < 4; ++i) block[28 + i] = static_cast<uint8_t>(baud >> (8 * i));

  if (PX(px, PX_SendSysConfig)(kSlot, block, libaccess::kSysConfigBlockSize) != 0) {
    dialogs_.messageBox(QStringLiteral("设置成功!"), QStringLiteral("成功"), platform::BoxIcon::None);
  } else {
    // No confirmation: the card may still have taken the new address. Ask it
    // there, over the link as opened at Connect.
    dialogs_.pause(1000);
    PX(px, PX_SetLEDNum)(kSlot, cardAddress());
    uint8_t clock[libaccess::kClockRecordSize] = {};
    if (PX(px, PX_GetClock)(kSlot, clock) != 0)
      dialogs_.messageBox(QStringLiteral("设置成功!"), QStringLiteral("成功"), platform::BoxIcon::None);
    else
      dialogs_.messageBox(QStringLiteral("设置错误!"), QStringLiteral("错误"), platform::BoxIcon::Warning);
  }
  PX(px, PX_Close)(kSlot);
  bnInit->setEnabled(true);
  btnSetSysConfig->setEnabled(false);
}

void TMainForm::FormClose() {
  if (bound_) PX(library(), PX_Close)(kSlot);
}

void TMainForm::btnDrawTestTextClick() {
  const QString text = EditTestText->text();
  if (text.isEmpty()) return;
  QImage& picture = ProgImage->image();
  if (picture.isNull()) {
    picture = QImage(ProgImage->size(), QImage::Format_RGB32);
    picture.fill(Qt::white);
  }
  switch (picture.format()) {
    case QImage::Format_Mono:
    case QImage::Format_MonoLSB:
    case QImage::Format_Indexed8:
      // A palette picture (1-, 4- and 8-bit bitmaps) is not a surface the
      // painter takes: the same pixels as 32-bit colours are.
      picture = picture.convertToFormat(picture.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
      break;
    default:
      break;
  }
  {
    QPainter painter(&picture);
    const QFont font = textCellFont(this->font(), 32, picture);
    const QFontMetrics metrics(font, &picture);
    painter.setFont(font);
    painter.setRenderHint(QPainter::TextAntialiasing, false);
    // The text's cell gets the surface's opaque white background, then the text in red.
    painter.fillRect(QRect(0, 0, metrics.horizontalAdvance(text), metrics.height()), QColor(255, 255, 255));
    painter.setPen(QColor(255, 0, 0));
    painter.drawText(QPoint(0, metrics.ascent()), text);
  }
  ProgImage->update();
}

void TMainForm::btnDownloadImageClick() {
  const auto header = pictureHeader();
  std::copy(header.begin(), header.end(), pictureBuffer_.begin());

  // A folder that cannot be entered sends nothing and is reported as an error.
  const QFileInfo folder(testFolder_);
  if (!folder.isDir() || !folder.isReadable() || !folder.isExecutable()) {
    dialogs_.messageBox(QStringLiteral("Write file error!"), QStringLiteral("Error"), platform::BoxIcon::Warning);
    return;
  }

  bool ok = true;
  int32_t number = kFirstPictureNumber;
  {
    // Entries of every kind, in the directory's own order; "*.bmp" matches without regard to case.
    QDirIterator search(testFolder_, {QStringLiteral("*.bmp")},
                        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    while (search.hasNext()) {
      const QString path = search.next();
      QImage loaded;
      const QString problem = loadTestPicture(path, &loaded);
      if (!problem.isEmpty())
        throw std::runtime_error(QStringLiteral("%1: %2").arg(search.fileName(), problem).toStdString());
      ProgImage->setImage(loaded);
      QCoreApplication::processEvents();

      // A smaller picture must not carry an earlier, larger picture's bytes.
      std::fill_n(pictureBuffer_.begin() + kPictureHeaderSize, kPlanesSize, uint8_t{0});
      const ImagePixelSource pixels(ProgImage->image());
      const int32_t packed =
          PackColumnBitmap(pixels, pictureBuffer_.data() + kPictureHeaderSize, static_cast<uint16_t>(loaded.width()),
                           static_cast<uint16_t>(loaded.height()), kPictureColumns, kPictureRows, true);
      const int32_t length = static_cast<uint16_t>(packed + kPictureHeaderSize);
      if (PX(library(), PX_SendPicture)(kSlot, number, pictureBuffer_.data(), length) == 0) {
        ok = false;
        break;
      }
      if (++number > kLastPictureNumber) break;
    }
  }
  if (ok)
    dialogs_.messageBox(QStringLiteral("Write file sucessfully!"), QStringLiteral("OK"), platform::BoxIcon::None);
  else
    dialogs_.messageBox(QStringLiteral("Write file error!"), QStringLiteral("Error"), platform::BoxIcon::Warning);
}

}  // namespace setcard
