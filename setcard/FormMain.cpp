// SPDX-FileCopyrightText: 2026 KT5200 tool suite authors
// SPDX-License-Identifier: GPL-3.0-or-later

#include "FormMain.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QFontMetrics>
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

#include "platform/WindowFont.h"

namespace setcard {

namespace {

QPushButton* makeButton(QWidget* parent, const char* name, const QString& text, const QRect& geometry) {
  auto* button = new QPushButton(text, parent);
  button->setObjectName(QLatin1String(name));
  button->setGeometry(geometry);
  return button;
}

}  // namespace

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

TMainForm::TMainForm(WindowContext context, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint),
      ctx_(context),
      testFolder_(defaultTestFolder()) {
  setObjectName(QStringLiteral("MainForm"));
  setWindowTitle(QStringLiteral("KT5200设置"));
  setFont(platform::tahomaWindowFont());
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
  QStringList addresses;
  for (int address = 0; address <= libaccess::kMaxCardAddress; ++address) addresses.append(QString::number(address));
  cbLEDNum->addItems(addresses);  // one insertion into the list's model, not one per address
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

const libaccess::EntryTable& TMainForm::entries() const { return ctx_.library.entries(); }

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
  bound_ = ctx_.library.BindControllerLibrary();
  if (!bound_) {
    ctx_.dialogs.messageBox(QStringLiteral("动态库初始化失败!"), QStringLiteral("错误"), platform::BoxIcon::Warning);
    ctx_.dialogs.requestExit();
  }
  // Only the settings page is ever reachable.
  MainPage->setTabVisible(MainPage->indexOf(TSProgram), false);
}

LinkParameters TMainForm::linkParameters() const {
  return {FrmCommPort->portNumber(), FrmCommPort->baudRate(), FrmCommPort->timeoutSeconds(), FrmCommPort->retries(),
          cardAddress()};
}

void TMainForm::bnInitClick() {
  const ConnectOutcome outcome = connectCard(entries(), linkParameters(), [this](ConnectOutcome failure) {
    if (failure == ConnectOutcome::PortNotOpened)
      ctx_.dialogs.messageBox(QStringLiteral("串口初始化失败！"), QStringLiteral("错误"), platform::BoxIcon::Warning);
    else if (failure == ConnectOutcome::NoAnswer)
      ctx_.dialogs.messageBox(QStringLiteral("无法连接到控制卡！"), QStringLiteral("错误"), platform::BoxIcon::Warning);
  });
  if (outcome != ConnectOutcome::Connected) return;
  bnInit->setEnabled(false);
  btnSetSysConfig->setEnabled(true);
}

void TMainForm::btnSetSysConfigClick() {
  // Both lists are read at the press of Set; the address list once more for the check.
  const NewSettings settings{[this] { return cardAddress(); }, [this] { return FrmCommPort->baudRate(); }};
  const SetOutcome outcome = setConfiguration(
      entries(), settings, [this](int ms) { ctx_.dialogs.pause(ms); },
      [this](SetOutcome result) {
        if (result == SetOutcome::ReadFailed)
          ctx_.dialogs.messageBox(QStringLiteral("无法连接到控制卡！"), QStringLiteral("错误"),
                                  platform::BoxIcon::Warning);
        else if (setSucceeded(result))
          ctx_.dialogs.messageBox(QStringLiteral("设置成功!"), QStringLiteral("成功"), platform::BoxIcon::None);
        else
          ctx_.dialogs.messageBox(QStringLiteral("设置错误!"), QStringLiteral("错误"), platform::BoxIcon::Warning);
      });
  bnInit->setEnabled(true);
  if (outcome != SetOutcome::ReadFailed) btnSetSysConfig->setEnabled(false);
}

void TMainForm::FormClose() {
  if (bound_) LIBACCESS_CALL(entries(), PX_Close)(kSlot);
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
  // Each loaded file is shown, and pending events run once, before it is packed
  // from the picture area.
  struct ShowEachPicture final : DownloadObserver {
    PictureArea* area;
    explicit ShowEachPicture(PictureArea* a) : area(a) {}
    const QImage& loaded(const QImage& picture) override {
      area->setImage(picture);
      QCoreApplication::processEvents();
      return area->image();
    }
  } observer(ProgImage);
  const DownloadResult result = downloadTestPictures(entries(), testFolder_, pictureBuffer_, observer);
  if (result.outcome == DownloadResult::Finished)
    ctx_.dialogs.messageBox(QStringLiteral("Write file sucessfully!"), QStringLiteral("OK"), platform::BoxIcon::None);
  else
    ctx_.dialogs.messageBox(QStringLiteral("Write file error!"), QStringLiteral("Error"), platform::BoxIcon::Warning);
}

}  // namespace setcard
