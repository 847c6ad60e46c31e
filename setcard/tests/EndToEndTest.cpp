// SPDX-FileCopyrightText: 2026 KT5200 tool suite authors
// SPDX-License-Identifier: GPL-3.0-or-later
//
// The window over the real controller library and cardsim on a pseudo-terminal:
// connect, set a new address and baud rate, the verification path against a
// card that does not acknowledge, and a picture download.
#ifndef _WIN32
#include <fcntl.h>
#include <unistd.h>
#endif

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPushButton>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "cardsim/testing/CardsimProcess.h"
#include "libaccess/Binder.h"
#include "libaccess/testing/RecordingEntries.h"
#include "platform/Application.h"
#include "setcard/FormMain.h"
#include "setcard/core/ControllerNames.h"
#include "setcard/pictures/ColumnBitmap.h"
#include "testsupport/Environment.h"

using cardsim::testing::CardsimProcess;
using testsupport::Sandbox;

namespace {

// Records the boxes like the recording fake, but really waits when asked to:
// the card is a separate process.
class WaitingDialogs final : public platform::Dialogs {
 public:
  QStringList texts;
  QList<int> pauses;
  int exitRequests = 0;
  void messageBox(const QString& text, const QString&, platform::BoxIcon) override { texts << text; }
  void exceptionBox(const QString& message) override { texts << "exception: " + message; }
  void pause(int ms) override {
    pauses << ms;
    QThread::msleep(static_cast<unsigned long>(ms));
  }
  void requestExit() override { ++exitRequests; }
};

int baudIndex(int baud) {
  for (size_t i = 0; i < setcard::BaudRates.size(); ++i)
    if (setcard::BaudRates[i] == baud) return int(i);
  qFatal("no such baud rate %d", baud);
}

struct Rig {
  Sandbox box;
  std::unique_ptr<CardsimProcess> sim;
  libaccess::LibraryBinder library{setcard::controllerNames()};
  WaitingDialogs dialogs;
  std::unique_ptr<setcard::TMainForm> form;

  // cardOptions: what follows "COM1:" on cardsim's --card (empty: no card at all).
  explicit Rig(const std::string& cardOptions, std::vector<std::string> extra = {}) {
    box.exportToEnvironment();
    if (!cardOptions.empty()) {
      std::vector<std::string> args{"--ports", box.portsDir(), "--card", "COM1:" + cardOptions, "--no-pacing"};
      args.insert(args.end(), extra.begin(), extra.end());
      sim = std::make_unique<CardsimProcess>(args);
    }
    form = std::make_unique<setcard::TMainForm>(setcard::WindowContext{library, dialogs});
  }
  ~Rig() {
    if (form) form->close();
  }
  bool start() {
    if (sim && !sim->start()) {
      qWarning("%s", sim->diagnostics().c_str());
      return false;
    }
    form->show();
    return QTest::qWaitForWindowExposed(form.get()) && dialogs.texts.isEmpty();
  }
  void select(int port, int baud, int address) {
    form->FrmCommPort->cbPort->setCurrentIndex(port - 1);
    form->FrmCommPort->cbBaud->setCurrentIndex(baudIndex(baud));
    form->cbLEDNum->setCurrentIndex(address);
  }
  // Connect and return the box it showed ("" for none).
  QString connect(int port, int baud, int address) {
    select(port, baud, address);
    dialogs.texts.clear();
    form->bnInitClick();
    return dialogs.texts.isEmpty() ? QString() : dialogs.texts.join('|');
  }
  QString set(int baud, int address) {
    form->FrmCommPort->cbBaud->setCurrentIndex(baudIndex(baud));
    form->cbLEDNum->setCurrentIndex(address);
    dialogs.texts.clear();
    form->btnSetSysConfigClick();
    return dialogs.texts.join('|');
  }
  std::string diagnostics() const { return sim ? sim->diagnostics() : std::string(); }
};

}  // namespace

class EndToEndTest : public QObject {
  Q_OBJECT
 private slots:
  void setMovesCardToNewAddressAndBaud() {
    Rig rig("address=0,baud=38400");
    QVERIFY(rig.start());
    QCOMPARE(rig.connect(1, 38400, 0), QString());
    QVERIFY(!rig.form->bnInit->isEnabled());
    QCOMPARE(rig.set(115200, 5), QStringLiteral("设置成功!"));
    QVERIFY2(rig.sim->waitForLine("CONFIG address=5 baud=115200").has_value(), rig.diagnostics().c_str());
    QVERIFY(rig.dialogs.pauses.isEmpty());
    // The old settings reach nobody now; the new ones reach the card.
    QCOMPARE(rig.connect(1, 38400, 0), QStringLiteral("无法连接到控制卡！"));
    QCOMPARE(rig.connect(1, 115200, 0), QStringLiteral("无法连接到控制卡！"));
    QCOMPARE(rig.connect(1, 115200, 5), QString());
    QVERIFY(!rig.form->bnInit->isEnabled());
    QVERIFY(rig.form->btnSetSysConfig->isEnabled());
  }

  // A card that applies the write without acknowledging it: the check asks at
  // the new address over the link as opened at Connect.
  void unacknowledgedWriteIsCheckedAtConnectBaud_data() {
    QTest::addColumn<int>("newBaud");
    QTest::addColumn<QString>("outcome");
    QTest::newRow("same baud rate") << 38400 << QStringLiteral("设置成功!");
    QTest::newRow("new baud rate") << 115200 << QStringLiteral("设置错误!");
  }
  void unacknowledgedWriteIsCheckedAtConnectBaud() {
    QFETCH(int, newBaud);
    QFETCH(QString, outcome);
    Rig rig("address=0,baud=38400,silent-config");
    QVERIFY(rig.start());
    QCOMPARE(rig.connect(1, 38400, 0), QString());
    QCOMPARE(rig.set(newBaud, 5), outcome);
    QCOMPARE(rig.dialogs.pauses, QList<int>{1000});
    QVERIFY2(rig.sim->waitForLine("CONFIG address=5 baud=" + std::to_string(newBaud)).has_value(),
             rig.diagnostics().c_str());
    QVERIFY(rig.form->bnInit->isEnabled());
    QVERIFY(!rig.form->btnSetSysConfig->isEnabled());
    QCOMPARE(rig.connect(1, newBaud, 5), QString());
  }

  void silentCardCannotBeConnected() {
    Rig rig("address=0,baud=38400,no-answer");
    QVERIFY(rig.start());
    QCOMPARE(rig.connect(1, 38400, 0), QStringLiteral("无法连接到控制卡！"));
    QVERIFY(rig.form->bnInit->isEnabled());
    QVERIFY(!rig.form->btnSetSysConfig->isEnabled());
  }

  void missingPortCannotBeOpened() {
    Rig rig("address=0,baud=38400");
    QVERIFY(rig.start());
    QCOMPARE(rig.connect(2, 38400, 0), QStringLiteral("串口初始化失败！"));
    QVERIFY(rig.form->bnInit->isEnabled());
  }

  void downloadSendsPackedPicturesToCard() {
    QTemporaryDir pictures, dumps;
    Rig rig("address=0,baud=38400", {"--dump-pictures", dumps.path().toStdString()});
    // Three pictures of different sizes and colours.
    std::vector<QImage> images;
    for (int i = 0; i < 3; ++i) {
      QImage image(50 + 70 * i, 8 + 9 * i, QImage::Format_RGB32);
      image.fill(Qt::white);
      for (int x = 0; x < image.width(); ++x)
        for (int y = 0; y < image.height(); ++y) {
          const int k = (x * 7 + y * 3 + i) % 5;
          if (k == 0) image.setPixel(x, y, qRgb(255, 0, 0));
          if (k == 1) image.setPixel(x, y, qRgb(0, 128, 0));
          if (k == 2) image.setPixel(x, y, qRgb(255, 255, 0));
        }
      QVERIFY(image.save(pictures.filePath(QStringLiteral("t%1.bmp").arg(i)), "BMP"));
      images.push_back(image);
    }
    rig.form->setTestFolder(pictures.path());
    QVERIFY(rig.start());
    QCOMPARE(rig.connect(1, 38400, 0), QString());
    rig.form->btnDownloadImageClick();
    QCOMPARE(rig.dialogs.texts, QStringList{"Write file sucessfully!"});

    // Which file went as which number is the directory's business; the bytes
    // of each number must be one file's packed picture, and all three arrive.
    QSet<int> matched;
    for (int number = 4; number <= 6; ++number) {
      QVERIFY2(rig.sim->waitForLine("PICTURE number=" + std::to_string(number)).has_value(), rig.diagnostics().c_str());
      QFile dump(dumps.filePath(QStringLiteral("COM1-%1.bin").arg(number)));
      QTRY_VERIFY(dump.exists());
      QVERIFY(dump.open(QIODevice::ReadOnly));
      const QByteArray got = dump.readAll();
      int which = -1;
      for (int i = 0; i < 3; ++i) {
        QByteArray expected(1164, '\0');
        const auto header = setcard::pictureHeader();
        std::copy(header.begin(), header.end(), expected.begin());
        const setcard::ImagePixelSource source(images[size_t(i)]);
        const int32_t n = setcard::PackColumnBitmap(source, reinterpret_cast<uint8_t*>(expected.data()) + 12,
                                                    uint16_t(images[size_t(i)].width()),
                                                    uint16_t(images[size_t(i)].height()), 192, 24, true);
        expected.truncate(n + 12);
        if (got == expected) which = i;
      }
      QVERIFY2(which >= 0,
               qPrintable(QStringLiteral("picture %1 matches no file (%2 bytes)").arg(number).arg(got.size())));
      matched.insert(which);
    }
    QCOMPARE(matched.size(), 3);
    QCOMPARE(rig.sim->countLines("PICTURE number="), size_t(3));
  }

  // The recording fake that the window tests use, against the real library:
  // a slot that was never opened, whose open failed or that was closed
  // answers nothing, whatever the fake was scripted to answer.
  void recordingEntriesAnswerAsTheLibraryOnASlotThatIsNotOpen_data() {
    QTest::addColumn<bool>("real");
    QTest::newRow("the library") << true;
    QTest::newRow("RecordingEntries") << false;
  }
  void recordingEntriesAnswerAsTheLibraryOnASlotThatIsNotOpen() {
    QFETCH(bool, real);
    Sandbox box;
    box.exportToEnvironment();  // a ports folder with no port in it
    libaccess::LibraryBinder library{setcard::controllerNames()};
    libaccess::testing::RecordingEntries recording;
    libaccess::ControllerAccess& access = real ? static_cast<libaccess::ControllerAccess&>(library) : recording;
    QVERIFY(access.BindControllerLibrary());
    const libaccess::EntryTable& px = access.entries();
    if (!real) recording.script("PX_ComInitial", {1});  // no such port: the open fails
    uint8_t clock[16] = {};
    uint8_t block[80] = {};
    uint8_t picture[24] = {1, 1};
    auto nothingAnswers = [&] {
      return LIBACCESS_CALL(px, PX_GetClock)(8, clock) == 0 && LIBACCESS_CALL(px, PX_GetSysConfig)(8, block, 80) == 0 &&
             LIBACCESS_CALL(px, PX_SendSysConfig)(8, block, 80) == 0 &&
             LIBACCESS_CALL(px, PX_SendPicture)(8, 4, picture, 24) == 0 && LIBACCESS_CALL(px, PX_SetLEDNum)(8, 1) == 0;
    };
    QVERIFY(nothingAnswers());  // never opened
    QVERIFY(LIBACCESS_CALL(px, PX_ComInitial)(8, 1, 38400, 0, 1, 0) != 0);
    QVERIFY(nothingAnswers());  // the open failed
    LIBACCESS_CALL(px, PX_Close)(8);
    QVERIFY(nothingAnswers());  // closed
  }

  void truncatedBitmapEndsTheDownloadAndReachesNoCard() {
    // A 192 x 24 picture cut to 2,054 of its 13,878 bytes: Qt's reader would
    // deliver it whole, its missing rows blank.
    QTemporaryDir pictures, dumps;
    Rig rig("address=0,baud=38400", {"--dump-pictures", dumps.path().toStdString()});
    const QString cut = pictures.filePath(QStringLiteral("cut.bmp"));
    QImage image(192, 24, QImage::Format_RGB32);
    image.fill(qRgb(255, 0, 0));
    QVERIFY(image.save(cut, "BMP"));
    QCOMPARE(QFileInfo(cut).size(), qint64(13878));
    QVERIFY(QFile::resize(cut, 2054));
    rig.form->setTestFolder(pictures.path());
    QVERIFY(rig.start());
    QCOMPARE(rig.connect(1, 38400, 0), QString());
    QString message;
    try {
      rig.form->btnDownloadImageClick();
    } catch (const std::runtime_error& e) {
      message = QString::fromUtf8(e.what());
    }
    QVERIFY2(message.startsWith(QStringLiteral("cut.bmp: The bitmap is damaged")), qPrintable(message));
    QVERIFY(rig.dialogs.texts.isEmpty());  // neither result box

    // The whole picture, sent next: the card's first picture is that one.
    QVERIFY(QFile::remove(cut));
    QVERIFY(image.save(pictures.filePath(QStringLiteral("whole.bmp")), "BMP"));
    rig.form->btnDownloadImageClick();
    QCOMPARE(rig.dialogs.texts, QStringList{"Write file sucessfully!"});
    QVERIFY2(rig.sim->waitForLine("PICTURE number=4").has_value(), rig.diagnostics().c_str());
    QCOMPARE(rig.sim->countLines("PICTURE number="), size_t(1));
  }

#ifndef _WIN32
  void fileNamedInLatin1IsSentToTheCard() {
    // "caf\xe9.bmp", as a system under a Latin-1 locale names it: not UTF-8.
    QTemporaryDir pictures, dumps;
    Rig rig("address=0,baud=38400", {"--dump-pictures", dumps.path().toStdString()});
    const QByteArray latin1 = QFile::encodeName(pictures.path()) + "/caf\xe9.bmp";
    struct RemoveByBytes {
      QByteArray file;
      ~RemoveByBytes() { ::unlink(file.constData()); }  // QTemporaryDir cannot name it
    } cleanup{latin1};
    QImage image(16, 8, QImage::Format_RGB32);
    image.fill(qRgb(255, 0, 0));
    {
      const int fd = ::open(latin1.constData(), O_WRONLY | O_CREAT | O_EXCL, 0600);
      QVERIFY(fd >= 0);
      QFile f;
      QVERIFY(f.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle));
      QVERIFY(image.save(&f, "BMP"));
    }
    QVERIFY(image.save(pictures.filePath(QStringLiteral("plain.bmp")), "BMP"));
    rig.form->setTestFolder(pictures.path());
    QVERIFY(rig.start());
    QCOMPARE(rig.connect(1, 38400, 0), QString());
    rig.form->btnDownloadImageClick();
    QCOMPARE(rig.dialogs.texts, QStringList{"Write file sucessfully!"});
    QVERIFY2(rig.sim->waitForLine("PICTURE number=5").has_value(), rig.diagnostics().c_str());
    QCOMPARE(rig.sim->countLines("PICTURE number="), size_t(2));
  }
#endif
};

int main(int argc, char** argv) {
  platform::Application app(argc, argv);
  EndToEndTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "EndToEndTest.moc"
