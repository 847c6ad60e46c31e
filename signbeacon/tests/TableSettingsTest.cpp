// SPDX-FileCopyrightText: 2026 KT5200 tool suite authors
// SPDX-License-Identifier: GPL-3.0-or-later
//
// The stored settings: text conversion, reading with defaults, writing, and a
// write that fails.
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QtTest>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>

#include "platform/Dialogs.h"
#include "platform/testing/RecordingDialogs.h"
#include "signbeacon/TableSettings.h"
#include "signbeacon/testing/TestFiles.h"

using namespace signbeacon;

namespace {

using signbeacon::testing::readFile;
using signbeacon::testing::writeFile;

// Whether this process can still create a file in `folder`.
bool canCreateIn(const QString& folder) {
  QFile probe(QDir(folder).filePath(QStringLiteral(".probe")));
  if (!probe.open(QIODevice::WriteOnly)) return false;
  probe.close();
  probe.remove();
  return true;
}

// Makes a folder read-only for the life of the object: mode 0500, and for a
// process that ignores modes (root) the immutable attribute as well.
class ReadOnlyFolder {
 public:
  explicit ReadOnlyFolder(const QString& path) : path_(path) {
    ::chmod(path_.toLocal8Bit().constData(), 0500);
    if (canCreateIn(path_)) setImmutable(true);
  }
  ~ReadOnlyFolder() {
    if (immutable_) setImmutable(false);
    ::chmod(path_.toLocal8Bit().constData(), 0700);
  }
  bool effective() const { return !canCreateIn(path_); }

 private:
  void setImmutable(bool on) {
    const int fd = ::open(path_.toLocal8Bit().constData(), O_RDONLY | O_DIRECTORY);
    if (fd < 0) return;
    int flags = 0;
    if (::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
      flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
      if (::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0) immutable_ = on;
    }
    ::close(fd);
  }
  QString path_;
  bool immutable_ = false;
};

// Everything written to this process's stderr while it lives.
class StderrCapture {
 public:
  StderrCapture() {
    std::fflush(stderr);
    saved_ = ::dup(2);
    file_.open();
    ::dup2(file_.handle(), 2);
  }
  ~StderrCapture() { release(); }
  QString text() {
    release();
    file_.seek(0);
    return QString::fromLocal8Bit(file_.readAll());
  }

 private:
  void release() {
    if (saved_ < 0) return;
    std::fflush(stderr);
    ::dup2(saved_, 2);
    ::close(saved_);
    saved_ = -1;
  }
  QTemporaryFile file_;
  int saved_ = -1;
};

// A settings file of `size` bytes whose first lines hold values, padded with
// further lines, as a runaway program or a careless edit might leave it.
QByteArray hugeSettings(qint64 size) {
  QByteArray text("[General]\nUDPPort=4321\nLifeCycle=7\n");
  const QByteArray line("Padding=0123456789012345678901234567890123456789012345678901234567890123456789\n");
  text.reserve(size);
  while (text.size() + line.size() <= size) text += line;
  return text.leftJustified(size, '#');
}

// The files of a folder whose names begin with `prefix`.
QStringList filesLike(const QString& folder, const QString& prefix) {
  return QDir(folder).entryList({prefix + QLatin1Char('*')}, QDir::Files | QDir::Hidden);
}

// Keeps a test of code that might wait at a FIFO from hanging: if a reader
// still waits there after a generous while, the write end is opened and closed
// again (the reader then sees an empty file), and hadToUnblock() tells of it.
class FifoWatchdog {
 public:
  explicit FifoWatchdog(const QString& fifo) : fifo_(QFile::encodeName(fifo)) {
    thread_ = std::thread([this] {
      std::unique_lock<std::mutex> lock(mutex_);
      if (done_cv_.wait_for(lock, std::chrono::seconds(20), [this] { return done_; })) return;
      while (!done_) {
        const int fd = ::open(fifo_.constData(), O_WRONLY | O_NONBLOCK);
        if (fd >= 0) {
          fired_ = true;
          ::close(fd);
        }
        done_cv_.wait_for(lock, std::chrono::milliseconds(100), [this] { return done_; });
      }
    });
  }
  ~FifoWatchdog() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      done_ = true;
    }
    done_cv_.notify_all();
    thread_.join();
  }
  bool hadToUnblock() const { return fired_; }

 private:
  QByteArray fifo_;
  std::mutex mutex_;
  std::condition_variable done_cv_;
  bool done_ = false;
  std::atomic<bool> fired_{false};
  std::thread thread_;
};

// What a folder holds: each name with the kind of thing it is (links not followed).
QMap<QString, mode_t> folderKinds(const QString& folder) {
  QMap<QString, mode_t> kinds;
  for (const QString& name :
       QDir(folder).entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot)) {
    struct stat st {};
    if (::lstat(QFile::encodeName(QDir(folder).filePath(name)).constData(), &st) == 0)
      kinds.insert(name, st.st_mode & S_IFMT);
  }
  return kinds;
}

bool makeSocket(const QString& path) {
  const QByteArray name = QFile::encodeName(path);
  sockaddr_un address{};
  if (name.size() >= static_cast<qsizetype>(sizeof(address.sun_path))) return false;
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path, name.constData(), static_cast<std::size_t>(name.size()));
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  if (fd < 0) return false;
  const bool bound = ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0;
  ::close(fd);  // the socket file stays
  return bound;
}

}  // namespace

class TableSettingsTest : public QObject {
  Q_OBJECT
 private:
  QTemporaryDir nativeHome_;

 private slots:
  void initTestCase() {
    // The native store is looked up once per process: point it here first.
    QVERIFY(nativeHome_.isValid());
    qputenv("XDG_CONFIG_HOME", nativeHome_.path().toLocal8Bit());
  }

  void textConvertsToLow16BitsOfLeadingDigits_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("value");
    QTest::newRow("default port") << "30000" << 30000;
    QTest::newRow("default life cycle") << "35" << 35;
    QTest::newRow("digits then letters stop at the letter") << "12ab" << 12;
    QTest::newRow("no digit first gives zero") << "abc" << 0;
    QTest::newRow("empty text gives zero") << "" << 0;
    QTest::newRow("only blanks give zero") << "   " << 0;
    QTest::newRow("above 65535 wraps") << "70000" << 4464;
    QTest::newRow("65535 is kept") << "65535" << 65535;
    QTest::newRow("65536 wraps to zero") << "65536" << 0;
    QTest::newRow("life cycle beyond the dialog range is kept") << "100" << 100;
    QTest::newRow("port zero is kept") << "0" << 0;
    QTest::newRow("leading blanks are skipped") << "   2008" << 2008;
    QTest::newRow("a leading tab is skipped") << "\t42" << 42;
    QTest::newRow("leading zeros") << "007" << 7;
    QTest::newRow("a blank ends the digits") << "12 34" << 12;
    QTest::newRow("plus sign gives zero") << "+5" << 0;
    QTest::newRow("minus sign gives zero") << "-5" << 0;
    QTest::newRow("hexadecimal prefix reads its zero") << "0x1F" << 0;
    QTest::newRow("a long run of digits wraps, never saturates") << "99999999999999999990" << 65526;
    QTest::newRow("thirty digits") << "123456789012345678901234567890" << 2770;
    QTest::newRow("full-width digits are not digits") << QString::fromUtf8("１２") << 0;
    QTest::newRow("Arabic-Indic digits are not digits") << QString::fromUtf8("\u0663") << 0;
  }
  void textConvertsToLow16BitsOfLeadingDigits() {
    QFETCH(QString, text);
    QFETCH(int, value);
    QCOMPARE(int(settingsTextToValue(text)), value);
  }

  void valueIsWrittenAsPlainDecimal_data() {
    QTest::addColumn<int>("value");
    QTest::addColumn<QString>("text");
    QTest::newRow("8080") << 8080 << "8080";
    QTest::newRow("2008") << 2008 << "2008";
    QTest::newRow("zero") << 0 << "0";
    QTest::newRow("largest") << 65535 << "65535";
  }
  void valueIsWrittenAsPlainDecimal() {
    QFETCH(int, value);
    QFETCH(QString, text);
    QCOMPARE(settingsValueToText(uint16_t(value)), text);
    QCOMPARE(int(settingsTextToValue(settingsValueToText(uint16_t(value)))), value);
  }

  void loadReadsStoredTextsWithDefaults_data() {
    QTest::addColumn<QByteArray>("file");  // empty: no file at all
    QTest::addColumn<int>("port");
    QTest::addColumn<int>("life");
    QTest::newRow("no store at all") << QByteArray() << 30000 << 35;
    QTest::newRow("store without the values") << QByteArray("[General]\nOther=1\n") << 30000 << 35;
    QTest::newRow("empty port is treated as missing") << QByteArray("[General]\nUDPPort=\nLifeCycle=\n") << 30000 << 35;
    QTest::newRow("port not a number") << QByteArray("[General]\nUDPPort=abc\n") << 0 << 35;
    QTest::newRow("port above 65535") << QByteArray("[General]\nUDPPort=70000\n") << 4464 << 35;
    QTest::newRow("life cycle above the dialog range") << QByteArray("[General]\nLifeCycle=100\n") << 30000 << 100;
    QTest::newRow("both stored") << QByteArray("[General]\nUDPPort=2008\nLifeCycle=10\n") << 2008 << 10;
    QTest::newRow("a list's text is read as it stands")
        << QByteArray("[General]\nUDPPort=1, 2\nLifeCycle=7\n") << 1 << 7;
    QTest::newRow("a comma ends the digits") << QByteArray("[General]\nUDPPort=12,34\n") << 12 << 35;
    QTest::newRow("blanks only are a text that gives zero") << QByteArray("[General]\nUDPPort=   \n") << 0 << 35;
    QTest::newRow("names in lower case are found") << QByteArray("[General]\nudpport=5\nlifecycle=7\n") << 5 << 7;
    QTest::newRow("names in upper case are found") << QByteArray("[General]\nUDPPORT=6\nLIFECYCLE=8\n") << 6 << 8;
    QTest::newRow("the exact name before another case") << QByteArray("[General]\nudpport=5\nUDPPort=9\n") << 9 << 35;
    QTest::newRow("blanks around the equals sign") << QByteArray("[General]\nUDPPort = 2008\n") << 2008 << 35;
    QTest::newRow("a quoted text begins with no digit") << QByteArray("[General]\nUDPPort=\"12,34\"\n") << 0 << 35;
    QTest::newRow("Windows line ends") << QByteArray("[General]\r\nUDPPort=2008\r\nLifeCycle=\r\n") << 2008 << 35;
    QTest::newRow("no section line") << QByteArray("UDPPort=2008\n") << 2008 << 35;
    QTest::newRow("the section in another case") << QByteArray("[general]\nUDPPort=2008\n") << 2008 << 35;
    QTest::newRow("another section is not the key's") << QByteArray("[Other]\nUDPPort=2008\n") << 30000 << 35;
    QTest::newRow("comment lines") << QByteArray("; UDPPort=1\n# UDPPort=2\nUDPPort=3\n") << 3 << 35;
    QTest::newRow("a file at the largest size read")
        << (QByteArray("[General]\nUDPPort=4321\n").leftJustified(65536 - 12, '#') + "\nLifeCycle=7") << 4321 << 7;
    QTest::newRow("a damaged store still starts") << QByteArray("\x01\x02[[[\n=\n") << 30000 << 35;
  }
  void loadReadsStoredTextsWithDefaults() {
    QFETCH(QByteArray, file);
    QFETCH(int, port);
    QFETCH(int, life);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Orvane/ServerTable.conf"));
    if (!file.isEmpty()) QVERIFY(writeFile(path, file));
    QVERIFY(file.size() <= kLargestSettingsFile);
    const TableSettings s = LoadTableSettings(fileSettingsFactory(path));
    QCOMPARE(int(s.udpPort), port);
    QCOMPARE(int(s.lifeMinutes), life);
  }

  void firstLoadCreatesTheStoreWithoutValues() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Orvane/ServerTable.conf"));
    const TableSettings s = LoadTableSettings(fileSettingsFactory(path));
    QCOMPARE(int(s.udpPort), 30000);
    QCOMPARE(int(s.lifeMinutes), 35);
    QVERIFY(QFileInfo(path).isFile());
    QCOMPARE(readFile(path), QByteArray());
    // A store that is there is left as it is.
    const QByteArray stored("[General]\nudpport=12,34\nOther=x\n");
    QVERIFY(writeFile(path, stored));
    QCOMPARE(int(LoadTableSettings(fileSettingsFactory(path)).udpPort), 12);
    QCOMPARE(readFile(path), stored);
  }

  void nativeStoreIsCreatedByAFirstLoad() {
    const QString path = nativeHome_.filePath(QStringLiteral("Orvane/ServerTable.conf"));
    QFile::remove(path);
    const TableSettings s = LoadTableSettings(nativeSettingsFactory());
    QCOMPARE(int(s.udpPort), 30000);
    QVERIFY(QFileInfo(path).isFile());
  }

  void saveKeepsOneValueWhateverTheCaseOfItsName() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("ServerTable.conf"));
    QVERIFY(writeFile(path, "[General]\nudpport=5\nLIFECYCLE=7\nOther=a, b\n"));
    platform::testing::RecordingDialogs dialogs;
    QVERIFY(SaveTableSettings(fileSettingsFactory(path), dialogs, 8080, 20));
    const QByteArray text = readFile(path);
    QVERIFY2(text.contains("UDPPort=8080\n") && text.contains("LifeCycle=20\n"), text.constData());
    QVERIFY2(!text.contains("udpport") && !text.contains("LIFECYCLE"), text.constData());
    QVERIFY2(text.contains("Other=a, b\n"), text.constData());  // other values as they stood
    const TableSettings back = LoadTableSettings(fileSettingsFactory(path));
    QCOMPARE(int(back.udpPort), 8080);
    QCOMPARE(int(back.lifeMinutes), 20);
  }

  void hugeFileIsSetAsideAndTheDefaultsApply_data() {
    QTest::addColumn<qint64>("size");
    QTest::newRow("one byte over 64 KB") << qint64(65537);
    QTest::newRow("100 MB") << qint64(100) * 1024 * 1024;
  }
  void hugeFileIsSetAsideAndTheDefaultsApply() {
    QFETCH(qint64, size);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Orvane/ServerTable.conf"));
    const QByteArray huge = hugeSettings(size);
    QCOMPARE(qint64(huge.size()), size);
    QVERIFY(writeFile(path, huge));

    StderrCapture err;
    const TableSettings s = LoadTableSettings(fileSettingsFactory(path));
    const QString message = err.text();
    QCOMPARE(int(s.udpPort), 30000);
    QCOMPARE(int(s.lifeMinutes), 35);
    // Nothing is lost: the file is under a new name, byte for byte.
    const QStringList aside =
        filesLike(dir.filePath(QStringLiteral("Orvane")), QStringLiteral("ServerTable.conf.too-large-"));
    QCOMPARE(aside.size(), 1);
    const QString asidePath = dir.filePath(QStringLiteral("Orvane/") + aside[0]);
    QVERIFY(readFile(asidePath) == huge);
    QVERIFY2(message.contains(path) && message.contains(asidePath) && message.contains(QString::number(size)),
             qPrintable(message));
    QVERIFY2(message.contains(QStringLiteral("default settings apply")), qPrintable(message));
    // The store in its place is a fresh one; the values of this run are saved into it.
    QCOMPARE(readFile(path), QByteArray());
    platform::testing::RecordingDialogs dialogs;
    QVERIFY(SaveTableSettings(fileSettingsFactory(path), dialogs, 2008, 12));
    QCOMPARE(readFile(path), QByteArray("[General]\nLifeCycle=12\nUDPPort=2008\n"));
    QVERIFY(readFile(asidePath) == huge);
    QVERIFY(!QFileInfo::exists(path + QStringLiteral(".lock")));
  }

  void hugeFileThatCannotBeSetAsideIsNeitherReadNorWritten() {
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("Orvane"));
    const QString path = QDir(folder).filePath(QStringLiteral("ServerTable.conf"));
    const QByteArray huge = hugeSettings(200000);
    QVERIFY(writeFile(path, huge));
    ReadOnlyFolder guard(folder);
    if (!guard.effective()) QSKIP("this process can write into read-only folders here");
    StderrCapture err;
    const TableSettings s = LoadTableSettings(fileSettingsFactory(path));
    const QString message = err.text();
    QCOMPARE(int(s.udpPort), 30000);
    QCOMPARE(int(s.lifeMinutes), 35);
    QVERIFY2(message.contains(QStringLiteral("cannot be set aside")), qPrintable(message));
    platform::testing::RecordingDialogs dialogs;
    QVERIFY(!SaveTableSettings(fileSettingsFactory(path), dialogs, 2008, 12));
    QCOMPARE(dialogs.boxes.size(), 1);
    QCOMPARE(dialogs.boxes[0].text, settingsWriteErrorText(QStringLiteral("UDPPort")));
    QVERIFY(readFile(path) == huge);
  }

  void settingsPathThatIsNoRegularFileIsNeitherReadNorWritten_data() {
    // What stands at the settings file's path: a thing in the settings folder,
    // or a link to a thing in another folder ("elsewhere").
    QTest::addColumn<QString>("kind");  // fifo, socket, device, folder, nothing
    QTest::addColumn<bool>("throughLink");
    QTest::addColumn<QString>("refusal");
    QTest::newRow("a FIFO") << "fifo" << false << "a FIFO";
    QTest::newRow("a link to a FIFO") << "fifo" << true << "a link to a FIFO";
    QTest::newRow("a socket") << "socket" << false << "a socket";
    QTest::newRow("a link to a socket") << "socket" << true << "a link to a socket";
    QTest::newRow("a link to a device node made here") << "device" << true << "a link to a device";
    QTest::newRow("a link to a folder") << "folder" << true << "a link to a folder";
    QTest::newRow("a link to nothing") << "nothing" << true << "a link to nothing";
  }
  void settingsPathThatIsNoRegularFileIsNeitherReadNorWritten() {
    QFETCH(QString, kind);
    QFETCH(bool, throughLink);
    QFETCH(QString, refusal);
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("Orvane"));
    const QString elsewhere = dir.filePath(QStringLiteral("elsewhere"));
    QVERIFY(QDir().mkpath(folder) && QDir().mkpath(elsewhere));
    const QString path = QDir(folder).filePath(QStringLiteral("ServerTable.conf"));
    const QString thing = throughLink ? QDir(elsewhere).filePath(QStringLiteral("target")) : path;
    const QByteArray thingName = QFile::encodeName(thing);
    if (kind == QLatin1String("fifo")) {
      QCOMPARE(::mkfifo(thingName.constData(), 0600), 0);
    } else if (kind == QLatin1String("socket")) {
      QVERIFY(makeSocket(thing));
    } else if (kind == QLatin1String("device")) {
      // The null device's numbers, in a node of this test's own folder.
      if (::mknod(thingName.constData(), S_IFCHR | 0600, makedev(1, 3)) != 0)
        QSKIP("this process may not make device nodes");
    } else if (kind == QLatin1String("folder")) {
      QVERIFY(QDir().mkpath(thing));
    }
    if (throughLink) QVERIFY(QFile::link(thing, path));
    const QMap<QString, mode_t> folderBefore = folderKinds(folder), elsewhereBefore = folderKinds(elsewhere);
    QCOMPARE(refusedSettingsFile(path), refusal);

    FifoWatchdog watchdog(thing);
    StderrCapture err;
    const TableSettings s = LoadTableSettings(fileSettingsFactory(path));
    const QString message = err.text();
    QVERIFY2(!watchdog.hadToUnblock(), "the load waited at the FIFO for a writer");
    QCOMPARE(int(s.udpPort), 30000);
    QCOMPARE(int(s.lifeMinutes), 35);

    platform::testing::RecordingDialogs dialogs;
    const bool saved = SaveTableSettings(fileSettingsFactory(path), dialogs, 2008, 12);
    QVERIFY(!watchdog.hadToUnblock());
    // Nothing on either side was made, replaced or removed.
    QCOMPARE(folderKinds(folder), folderBefore);
    QCOMPARE(folderKinds(elsewhere), elsewhereBefore);
    QVERIFY(!saved);
    QCOMPARE(dialogs.boxes.size(), 1);
    QCOMPARE(dialogs.boxes[0].text, settingsWriteErrorText(QStringLiteral("UDPPort")));
    QVERIFY2(message.contains(path) && message.contains(refusal) &&
                 message.contains(QStringLiteral("default settings apply")),
             qPrintable(message));
  }

  void linkToTheSystemsNullDeviceIsRefusedAndOnlyRead() {
    // Only looked at and read: a save over the system's own device is never tried here.
    struct stat before {};
    if (::stat("/dev/null", &before) != 0 || !S_ISCHR(before.st_mode)) QSKIP("no /dev/null device here");
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("ServerTable.conf"));
    QVERIFY(QFile::link(QStringLiteral("/dev/null"), path));
    QCOMPARE(refusedSettingsFile(path), QStringLiteral("a link to a device"));
    StderrCapture err;
    const TableSettings s = LoadTableSettings(fileSettingsFactory(path));
    QCOMPARE(int(s.udpPort), 30000);
    QCOMPARE(int(s.lifeMinutes), 35);
    QVERIFY(QFileInfo(path).isSymLink());
    struct stat after {};
    QCOMPARE(::stat("/dev/null", &after), 0);
    QVERIFY(S_ISCHR(after.st_mode) && after.st_rdev == before.st_rdev && after.st_ino == before.st_ino);
  }

  void linkToARegularFileIsReadAndWrittenThroughTheLink() {
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("elsewhere/kept.conf"));
    const QString path = dir.filePath(QStringLiteral("Orvane/ServerTable.conf"));
    QVERIFY(writeFile(target, "[General]\nUDPPort=4000\nLifeCycle=9\n"));
    QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
    QVERIFY(QFile::link(target, path));
    QCOMPARE(refusedSettingsFile(path), QString());
    const TableSettings s = LoadTableSettings(fileSettingsFactory(path));
    QCOMPARE(int(s.udpPort), 4000);
    QCOMPARE(int(s.lifeMinutes), 9);
    platform::testing::RecordingDialogs dialogs;
    QVERIFY(SaveTableSettings(fileSettingsFactory(path), dialogs, 2008, 12));
    QVERIFY(dialogs.boxes.isEmpty());
    QVERIFY(QFileInfo(path).isSymLink());  // the link stays a link
    QCOMPARE(readFile(target), QByteArray("[General]\nLifeCycle=12\nUDPPort=2008\n"));
  }

  void saveWritesBothValuesAsDecimalTexts() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Orvane/ServerTable.conf"));
    platform::testing::RecordingDialogs dialogs;
    QVERIFY(SaveTableSettings(fileSettingsFactory(path), dialogs, 8080, 35));
    QVERIFY(dialogs.boxes.isEmpty());
    const QByteArray text = readFile(path);
    QVERIFY2(text.contains("UDPPort=8080\n"), text.constData());
    QVERIFY2(text.contains("LifeCycle=35\n"), text.constData());
    const TableSettings back = LoadTableSettings(fileSettingsFactory(path));
    QCOMPARE(int(back.udpPort), 8080);
    QCOMPARE(int(back.lifeMinutes), 35);
  }

  void nativeStoreLivesUnderConfigHome() {
    platform::testing::RecordingDialogs dialogs;
    QVERIFY(SaveTableSettings(nativeSettingsFactory(), dialogs, 2008, 12));
    const QByteArray text = readFile(nativeHome_.filePath(QStringLiteral("Orvane/ServerTable.conf")));
    QVERIFY2(text.contains("UDPPort=2008\n") && text.contains("LifeCycle=12\n"), text.constData());
    const TableSettings back = LoadTableSettings(nativeSettingsFactory());
    QCOMPARE(int(back.udpPort), 2008);
    QCOMPARE(int(back.lifeMinutes), 12);
  }

  void failedWriteNamesTheValueSkipsTheOtherAndKeepsTheStore_data() {
    QTest::addColumn<bool>("readOnlyFolder");  // else: a folder stands where the file should be
    QTest::newRow("read-only folder") << true;
    QTest::newRow("the file's place is taken by a folder") << false;
  }
  void failedWriteNamesTheValueSkipsTheOtherAndKeepsTheStore() {
    QFETCH(bool, readOnlyFolder);
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("Orvane"));
    const QString path = QDir(folder).filePath(QStringLiteral("ServerTable.conf"));
    const QByteArray before("[General]\nLifeCycle=20\nUDPPort=4000\n");
    std::unique_ptr<ReadOnlyFolder> guard;
    if (readOnlyFolder) {
      QVERIFY(writeFile(path, before));
      guard = std::make_unique<ReadOnlyFolder>(folder);
      if (!guard->effective()) {
        QTest::qSkip("this process can write into read-only folders here", __FILE__, __LINE__);
        return;
      }
    } else {
      QVERIFY(QDir().mkpath(path));
    }
    platform::testing::RecordingDialogs dialogs;
    QVERIFY(!SaveTableSettings(fileSettingsFactory(path), dialogs, 5000, 30));
    QCOMPARE(dialogs.boxes.size(), 1);
    QCOMPARE(dialogs.boxes[0].text, settingsWriteErrorText(QStringLiteral("UDPPort")));
    QVERIFY(dialogs.boxes[0].text.contains(QStringLiteral("\"UDPPort\"")));
    QCOMPARE(dialogs.boxes[0].icon, platform::BoxIcon::Warning);
    if (readOnlyFolder) {
      guard.reset();
      QCOMPARE(readFile(path), before);  // the stored values are still there
    } else {
      QVERIFY(QFileInfo(path).isDir());
    }
  }
};

QTEST_GUILESS_MAIN(TableSettingsTest)
#include "TableSettingsTest.moc"
