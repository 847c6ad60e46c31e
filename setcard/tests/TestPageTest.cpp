// SPDX-FileCopyrightText: 2026 KT5200 tool suite authors
// SPDX-License-Identifier: GPL-3.0-or-later
//
// The hidden test page over a recording entry table and recording dialogs:
// the download of a folder of bitmaps and the test text.
#ifdef _WIN32
#include <windows.h>
#else
#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <QDir>
#include <QFile>
#include <QFontMetrics>
#include <QImage>
#include <QImageReader>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <atomic>
#include <chrono>
#include <functional>
#include <optional>
#include <stdexcept>
#include <thread>

#include "libaccess/testing/RecordingEntries.h"
#include "platform/Application.h"
#include "platform/testing/RecordingDialogs.h"
#include "setcard/FormMain.h"
#include "setcard/pictures/PictureDownload.h"
#include "testsupport/Environment.h"

using libaccess::testing::Call;
using libaccess::testing::RecordingEntries;
using platform::BoxIcon;

namespace {

// What each colour sends, as the expected bytes further down show: white sets no bit, red sets
// bits in the first plane only, and yellow sets them in both planes.
const QRgb kRed = qRgb(255, 0, 0);
const QRgb kYellow = qRgb(255, 255, 0);
const QRgb kWhite = qRgb(255, 255, 255);

// Qt writes an RGB32 image to a BMP file with 24 bits per pixel, so a file saved from here holds
// 54 header bytes plus rows of 3 bytes per pixel padded to 4. The lengths used for the cut files
// rest on that.
QImage solid(int w, int h, QRgb colour) {
  QImage image(w, h, QImage::Format_RGB32);
  image.fill(colour);
  return image;
}

// The format is given outright, so the file is a bitmap whatever its name ends in; the name
// matching test relies on this for its "d.txt" and "e.bmp.png". A failed write ends the whole run,
// since no check after it would mean anything.
void save(const QImage& image, const QString& path) {
  if (!image.save(path, "BMP")) qFatal("cannot write %s", qPrintable(path));
}

// A 16 x 24 picture that carries its index: red pixels in row 0 of columns
// 0..9 for the index's bits, column 10 always red.
QImage indexed(int index) {
  // The height of 24 matters: it gives 3 bytes per column, and that is the stride indexOf() reads
  // with. Ten bits carry the indexes 0 to 1023. Index 5, for example, turns columns 0 and 2 red.
  QImage image = solid(16, 24, kWhite);
  for (int bit = 0; bit < 10; ++bit)
    if (index & (1 << bit)) image.setPixel(bit, 0, kRed);
  // The marker column tells index 0 from a plain white picture, which sends all zero bits.
  image.setPixel(10, 0, kRed);
  return image;
}

// Reads the index back from the bytes sent for an indexed() picture.
int indexOf(const Call& call) {
  const auto& d = call.data;
  // The length is 12 header bytes, a first plane that always takes 576 bytes, and a second plane
  // cut to 16 columns of 3 bytes: 636 in all. Bit 0 of a column's first byte is row 0, so the
  // marker of column 10 is bit 0 of byte 12 + 30 = 42. Anything else gives -1, which matches no
  // file name in the tests.
  if (d.size() != 12 + 576 + 16 * 3 || !(d[12 + 10 * 3] & 1)) return -1;
  int index = 0;
  for (int bit = 0; bit < 10; ++bit)
    if (d[12 + bit * 3] & 1) index |= 1 << bit;
  return index;
}

// The names of the folder's entries that match "*.bmp" without regard to case,
// in the order the directory itself returns them.
QStringList directoryOrder(const QString& folder) {
  // Tests compare the order of sending with this list, because a directory promises no sorted
  // order. It must be read after the last file is added, as a new entry may land anywhere in it.
  QStringList out;
#ifdef _WIN32
  WIN32_FIND_DATAW entry;
  const std::wstring pattern = QDir::toNativeSeparators(folder + QStringLiteral("/*.bmp")).toStdWString();
  HANDLE find = ::FindFirstFileW(pattern.c_str(), &entry);
  // FindFirstFileW also returns the invalid handle when nothing matches, so an empty folder gives
  // an empty list.
  if (find == INVALID_HANDLE_VALUE) return out;
  do {
    // The system's pattern also matches short names and "*.bmpx": only a real ".bmp" end counts.
    const QString name = QString::fromWCharArray(entry.cFileName);
    if (name.endsWith(QStringLiteral(".bmp"), Qt::CaseInsensitive)) out << name;
  } while (::FindNextFileW(find, &entry));
  ::FindClose(find);
  return out;
#else
  DIR* dir = opendir(QFile::encodeName(folder).constData());
  if (!dir) return out;
  while (dirent* e = readdir(dir)) {
    if (!strcmp(e->d_name, ".") || !strcmp(e->d_name, "..")) continue;
    // FNM_PERIOD is not set, so "*" also matches a leading dot and ".hidden.bmp" counts.
    if (fnmatch("*.bmp", e->d_name, FNM_CASEFOLD) == 0) out << QFile::decodeName(e->d_name);
  }
  closedir(dir);
  return out;
#endif
}

// A connected main form over recorders, its test folder an empty temporary directory. A test fills
// the folder, starts the download or the drawing, then reads library.calls, dialogs.boxes and the
// picture in the form. Members are constructed in the order they are declared, so library and
// dialogs exist before form is built from them and are destroyed after it.
struct Rig {
  RecordingEntries library;
  platform::testing::RecordingDialogs dialogs;
  setcard::TMainForm form{{library, dialogs}};
  QTemporaryDir folder;
  Rig() {
    form.setTestFolder(folder.path());
    form.show();  // binds the library
    if (!QTest::qWaitForWindowExposed(&form)) qFatal("window not exposed");
    // Connected, as the download needs: it sends on slot 8 as Connect opened it.
    form.bnInitClick();
    // Drops the calls made by binding and connecting, so that a test can take an empty call list
    // as proof that the download called nothing.
    library.clearCalls();
  }
  // The pointers lead into library.calls, so take them after the last download whose sends are to
  // be checked, and again after any further one.
  std::vector<const Call*> sends() const {
    std::vector<const Call*> out;
    for (const Call& c : library.calls)
      if (c.op == "PX_SendPicture") out.push_back(&c);
    return out;
  }
  // The test page on show, as the operator would see it.
  void showTestPage() {
    // Page 1 is the test page. It has to be made visible before it can become the current page and
    // take key presses.
    form.MainPage->setTabVisible(1, true);
    form.MainPage->setCurrentIndex(1);
  }
  // Types the text into the field and clicks Draw Test Text.
  void typeAndDraw(const QString& text) {
    showTestPage();
    form.EditTestText->clear();
    QTest::keyClicks(form.EditTestText, text);
    QTest::mouseClick(form.btnDrawTestText, Qt::LeftButton);
  }
  // Runs the download; returns what escaped it (empty when nothing did).
  QString download() {
    // Only std::runtime_error is turned into text; an exception of another type still leaves this
    // method and ends the test.
    try {
      form.btnDownloadImageClick();
    } catch (const std::runtime_error& e) {
      return QString::fromUtf8(e.what());
    }
    return {};
  }
  // A failing QCOMPARE returns from this helper only. The test is marked as failed but its
  // remaining lines still run, so nothing after a call may depend on the box being there.
  void expectOneBox(const QString& text, const QString& caption, BoxIcon icon) {
    QCOMPARE(dialogs.boxes.size(), 1);
    QCOMPARE(dialogs.boxes[0].text, text);
    QCOMPARE(dialogs.boxes[0].caption, caption);
    QCOMPARE(dialogs.boxes[0].icon, icon);
    QVERIFY(!dialogs.boxes[0].exception);
  }
};

// A palette picture of `colours` entries (2, 16 or 256) filled with entry 1, blue.
QImage palettePicture(int w, int h, int colours) {
  // Two colours become a 1-bit image and the other counts an 8-bit one. Qt's BMP writer stores an
  // 8-bit image of at most 16 colours with 4 bits per pixel, which is how 16 gives a 4-bit file;
  // the drawing test confirms it with bitsPerPixel().
  QImage image(w, h, colours == 2 ? QImage::Format_Mono : QImage::Format_Indexed8);
  QList<QRgb> table;
  for (int i = 0; i < colours; ++i) table << qRgb(i * 7 % 256, i * 13 % 256, 128);
  table[0] = kWhite;
  table[1] = qRgb(0, 0, 255);
  image.setColorTable(table);
  // On an indexed image the fill value is a palette index, not a colour, so this paints entry 1,
  // the blue set just above.
  image.fill(1);
  return image;
}

// The bits per pixel a bitmap file states.
int bitsPerPixel(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return -1;
  // The depth is a 16-bit field at offset 28, low byte first: 14 bytes of file header plus 14 into
  // the info header. Reading 30 bytes just covers it, and a shorter file gives -1.
  const QByteArray header = f.read(30);
  return header.size() < 30 ? -1 : quint8(header[28]) | quint8(header[29]) << 8;
}

// Rows of column x, from the top, that are not `background`.
int cellRows(const QImage& image, int x, QRgb background) {
  // Counts the unbroken run from the top and stops at the first background pixel, so it gives 0
  // when the top pixel is background and the full height when none is. The mask leaves alpha out
  // of the comparison.
  int y = 0;
  while (y < image.height() && (image.pixel(x, y) & 0xFFFFFF) != (background & 0xFFFFFF)) ++y;
  return y;
}

// The box around the red pixels.
QRect redBox(const QImage& image) {
  // A null rectangle united with another gives the other, so the first red pixel starts the box.
  // With no red pixel the box stays null, with width and height 0.
  QRect box;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if ((image.pixel(x, y) & 0xFFFFFF) == (kRed & 0xFFFFFF)) box |= QRect(x, y, 1, 1);
  return box;
}

// The range is half open: `from` is included and `to` is not. The bytes are copied, so the result
// does not depend on the call staying in the list.
QByteArray bytes(const Call& call, int from, int to) {
  return QByteArray(reinterpret_cast<const char*>(call.data.data()) + from, to - from);
}

}  // namespace

class TestPageTest : public QObject {
  Q_OBJECT
 private slots:
  void emptyFolderReportsSuccessAndSendsNothing() {
    Rig rig;
    rig.form.btnDownloadImageClick();
    QVERIFY(rig.library.calls.empty());
    rig.expectOneBox("Write file sucessfully!", "OK", BoxIcon::None);
  }

  void folderThatCannotBeOpenedReportsErrorAndSendsNothing_data() {
    QTest::addColumn<QString>("kind");
    QTest::newRow("missing folder") << "missing";
    QTest::newRow("a file in its place") << "file";
  }
  void folderThatCannotBeOpenedReportsErrorAndSendsNothing() {
    QFETCH(QString, kind);
    Rig rig;
    // The current directory holds pictures; none of them may be sent.
    QTemporaryDir current;
    save(solid(8, 8, kRed), current.filePath("home.bmp"));
    // Back in the folder before when the test ends, whichever way it ends.
    std::optional<testsupport::ScopedWorkingFolder> working(std::in_place,
                                                            QFile::encodeName(current.path()).toStdString());
    // Neither the folder nor its parent exists here, while in the "file" case below the path
    // exists but is no directory.
    QString path = rig.folder.filePath("RD6400.log/新建文件夹");
    if (kind == "file") {
      path = rig.folder.filePath("新建文件夹");
      QFile f(path);
      QVERIFY(f.open(QIODevice::WriteOnly));
    }
    rig.form.setTestFolder(path);
    rig.form.btnDownloadImageClick();
    // Read before working.reset(), which goes back to the earlier folder and would hide a change
    // made by the download.
    const QString after = QDir::currentPath();
    working.reset();
    QVERIFY(rig.library.calls.empty());
    rig.expectOneBox("Write file error!", "Error", BoxIcon::Warning);
    QCOMPARE(after, current.path());
  }

  void downloadLeavesCurrentDirectoryAlone() {
    Rig rig;
    save(solid(8, 8, kRed), rig.folder.filePath("a.bmp"));
    const QString before = QDir::currentPath();
    rig.form.btnDownloadImageClick();
    QCOMPARE(QDir::currentPath(), before);
    // Shows that the download really ran, as one that did nothing would leave the directory alone
    // too.
    QCOMPARE(rig.sends().size(), size_t(1));
  }

  void sevenHundredFilesAreNumberedFourToSixHundredFifty() {
    Rig rig;
    // Three digits for each number make the index in a picture give back exactly one file name.
    for (int i = 0; i < 700; ++i)
      save(indexed(i), rig.folder.filePath(QStringLiteral("p%1.bmp").arg(i, 3, 10, QChar('0'))));
    const QStringList order = directoryOrder(rig.folder.path());
    QCOMPARE(order.size(), 700);
    rig.form.btnDownloadImageClick();
    const auto sends = rig.sends();
    // The numbers 4 to 650 are 647 pictures, so the last 53 of the 700 files are left out, and the
    // box at the end still reports success.
    QCOMPARE(sends.size(), size_t(647));
    for (size_t n = 0; n < sends.size(); ++n) {
      QCOMPARE(sends[n]->args.at(0), 8);
      QCOMPARE(sends[n]->args.at(1), int(4 + n));
      const int index = indexOf(*sends[n]);
      // Proves both the order and the content: the n-th picture sent must be the one stored in the
      // n-th entry of the directory.
      QCOMPARE(QStringLiteral("p%1.bmp").arg(index, 3, 10, QChar('0')), order[int(n)]);
    }
    rig.expectOneBox("Write file sucessfully!", "OK", BoxIcon::None);
  }

  void refusedThirdPictureStopsWithError() {
    Rig rig;
    for (int i = 0; i < 5; ++i) save(indexed(i), rig.folder.filePath(QStringLiteral("f%1.bmp").arg(i)));
    const QStringList order = directoryOrder(rig.folder.path());
    // The scripted results are handed out call by call: two pictures are accepted and the third
    // returns 0, a refusal. The refused call is itself recorded, hence three sends numbered 4, 5
    // and 6, with the last two of the five files never tried.
    rig.library.script("PX_SendPicture", {1, 1, 0});
    rig.form.btnDownloadImageClick();
    const auto sends = rig.sends();
    QCOMPARE(sends.size(), size_t(3));
    for (int n = 0; n < 3; ++n) {
      QCOMPARE(sends[size_t(n)]->args.at(1), 4 + n);
      QCOMPARE(QStringLiteral("f%1.bmp").arg(indexOf(*sends[size_t(n)])), order[n]);
    }
    rig.expectOneBox("Write file error!", "Error", BoxIcon::Warning);
  }

  void everyDownloadNumbersFromFourAgain() {
    Rig rig;
    for (int i = 0; i < 3; ++i) save(indexed(i), rig.folder.filePath(QStringLiteral("f%1.bmp").arg(i)));
    rig.form.btnDownloadImageClick();
    rig.form.btnDownloadImageClick();
    QList<int> numbers;
    for (const Call* c : rig.sends()) numbers << c->args.at(1);
    QCOMPARE(numbers, (QList<int>{4, 5, 6, 4, 5, 6}));
  }

  void sentPictureCarriesHeaderAndPlanes_data() {
    QTest::addColumn<QImage>("picture");
    QTest::addColumn<int>("length");
    QTest::addColumn<QByteArray>("planes");  // bytes 12 .. length
    // Full size: each plane is 192 columns of 3 bytes, 576 in all, so the length is 12 + 576 + 576
    // = 1164. Red fills the first plane and leaves the second at zero.
    QTest::newRow("192x24 red") << solid(192, 24, kRed) << 1164 << QByteArray(576, '\xFF') + QByteArray(576, '\0');
    // Cropped to 192 x 24, not scaled or refused, so the length is again 1164; yellow fills both
    // planes.
    QTest::newRow("larger than the limits") << solid(300, 40, kYellow) << 1164 << QByteArray(1152, '\xFF');
    // 16 rows take 2 bytes per column, so 100 columns fill 200 bytes, packed without gaps. The
    // first plane is still padded to 576 bytes, but the second is sent only as far as it is used:
    // 12 + 576 + 200 = 788.
    QTest::newRow("100x16 yellow") << solid(100, 16, kYellow) << 788
                                   << QByteArray(200, '\xFF') + QByteArray(376, '\0') + QByteArray(200, '\xFF');
    // Shows the bit order. Rows 0 and 7 of column 0 are bits 0 and 7 of its first byte, 0x81, and
    // row 8 is bit 0 of its second byte, 0x01. Only the yellow pixel of row 8 shows in the second
    // plane. Nine rows need 2 bytes per column, so the length is 12 + 576 + 4 = 592.
    QImage small = solid(2, 9, kWhite);
    small.setPixel(0, 0, kRed);
    small.setPixel(0, 7, kRed);
    small.setPixel(0, 8, kYellow);
    QTest::newRow("2x9") << small << 592
                         << QByteArray::fromHex("81010000") + QByteArray(572, '\0') + QByteArray::fromHex("00010000");
  }
  void sentPictureCarriesHeaderAndPlanes() {
    QFETCH(QImage, picture);
    QFETCH(int, length);
    QFETCH(QByteArray, planes);
    Rig rig;
    save(picture, rig.folder.filePath("one.bmp"));
    rig.form.btnDownloadImageClick();
    const auto sends = rig.sends();
    QCOMPARE(sends.size(), size_t(1));
    // The arguments are the slot, the picture number and the length in bytes.
    QCOMPARE(sends[0]->args, (std::vector<int32_t>{8, 4, length}));
    QCOMPARE(int(sends[0]->data.size()), length);
    // These twelve bytes are the same for every row of the table: they do not follow the size of
    // the picture.
    QCOMPARE(bytes(*sends[0], 0, 12).toHex(' '), QByteArray("01 01 18 00 c0 00 0c 00 18 00 c0 00"));
    QCOMPARE(bytes(*sends[0], 12, length).toHex(), planes.toHex());
    // The form shows the picture at its full size; the cropping applies to the sent bytes only.
    QCOMPARE(rig.form.ProgImage->image().size(), picture.size());
  }

  void clearsPlanesBetweenPictures() {
    Rig rig;
    QTemporaryDir large, small;
    // The yellow picture sets every bit of both planes, so anything not cleared afterwards shows
    // up as a byte that is not zero.
    save(solid(192, 24, kYellow), large.filePath("large.bmp"));
    save(solid(100, 16, kWhite), small.filePath("small.bmp"));
    rig.form.setTestFolder(large.path());
    rig.form.btnDownloadImageClick();
    rig.form.setTestFolder(small.path());
    rig.form.btnDownloadImageClick();
    const auto sends = rig.sends();
    QCOMPARE(sends.size(), size_t(2));
    QCOMPARE(sends[1]->args.at(2), 788);
    QCOMPARE(bytes(*sends[1], 12, 788).toHex(), QByteArray(776, '\0').toHex());
    const auto& buffer = rig.form.pictureBuffer();
    // Goes past the 788 bytes that were sent, up to 1164. If only the part in use were cleared,
    // bytes 788 to 1163 would still hold 0xFF from the large picture.
    for (int i = 12; i < 12 + 1152; ++i) QCOMPARE(int(buffer[size_t(i)]), 0);
  }

  void matchesEveryKindOfEntryWithoutRegardToCase() {
    Rig rig;
    const QStringList matching{"a.bmp", "B.BMP", ".hidden.bmp", "c.Bmp", "readonly.bmp"};
    for (const QString& name : matching) save(solid(4, 4, kRed), rig.folder.filePath(name));
    // Each of these holds a sound bitmap, so only the name can keep it out: the ending must be
    // ".bmp" with its dot and nothing after it.
    for (const char* name : {"d.txt", "e.bmp.png", "f.bmpx", "bmp"}) save(solid(4, 4, kRed), rig.folder.filePath(name));
    // Done after saving, since the file could not be written once it is read-only.
    QVERIFY(QFile::setPermissions(rig.folder.filePath("readonly.bmp"),
                                  QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
    rig.form.btnDownloadImageClick();
    QCOMPARE(rig.sends().size(), size_t(matching.size()));
    rig.expectOneBox("Write file sucessfully!", "OK", BoxIcon::None);
  }

  void unloadableFileEndsDownloadWithLoaderMessage_data() {
    QTest::addColumn<QString>("kind");
    QTest::newRow("damaged header") << "damaged";
    QTest::newRow("picture too large to decode") << "huge";
    QTest::newRow("folder named like a bitmap") << "folder";
    QTest::newRow("another format under the bitmap name") << "png";
    // Qt's reader would deliver these whole, the rows that are not there blank.
    QTest::newRow("192 x 24 bitmap cut to 2,054 of its bytes") << "cut 24-bit";
    QTest::newRow("two-colour bitmap one byte short") << "cut 1-bit";
    QTest::newRow("top-down bitmap one row short") << "cut top-down";
  }
  void unloadableFileEndsDownloadWithLoaderMessage() {
    QFETCH(QString, kind);
    Rig rig;
    for (int i = 0; i < 3; ++i) save(indexed(i), rig.folder.filePath(QStringLiteral("f%1.bmp").arg(i)));
    const QString bad = rig.folder.filePath("bad.bmp");
    if (kind == "folder") {
      QVERIFY(QDir(rig.folder.path()).mkdir("bad.bmp"));
    } else if (kind == "png") {
      QVERIFY(solid(4, 4, kRed).save(bad, "PNG"));
    } else if (kind.startsWith("cut ")) {
      QImage picture = solid(192, 24, kRed);
      if (kind == "cut 1-bit") picture = picture.convertToFormat(QImage::Format_Mono);
      save(picture, bad);
      QFile f(bad);
      QVERIFY(f.open(QIODevice::ReadWrite));
      // The file is read whole, patched in memory where needed, written back from the start and
      // then shortened, so that its header still promises all the rows.
      QByteArray bytes = f.readAll();
      if (kind == "cut top-down") {
        // The same rows stored from the top: a negative height.
        const qint32 height = -24;
        // Offset 22 is the height field of the info header. The value's own bytes are copied,
        // which gives the order a bitmap needs on a machine that stores the low byte first.
        bytes.replace(22, 4, reinterpret_cast<const char*>(&height), 4);
      }
      const qint64 keep = kind == "cut 24-bit" ? 2054 : kind == "cut 1-bit" ? bytes.size() - 1 : bytes.size() - 192 * 3;
      QVERIFY(f.seek(0) && f.write(bytes) == bytes.size() && f.resize(keep));
    } else {
      QByteArray header("BM");
      if (kind == "damaged") {
        // With the two letters of the signature this makes 54 bytes, the length of both headers,
        // but with no field that makes sense.
        header += QByteArray(52, '\xEE');
      } else {
        // A well-formed run-length bitmap of 6000 x 6000 pixels in about a
        // kilobyte: it would decode to 36 MB, above the loader's limit.
        auto le32 = [](quint32 v) { return QByteArray(reinterpret_cast<const char*>(&v), 4); };
        const QByteArray pixels = QByteArray::fromHex("0001");  // end of bitmap
        // The pixels start after 54 header bytes and 256 palette entries of 4 bytes, at 1078; with
        // the two bytes of pixels the file is 1080 long.
        const quint32 dataOffset = 54 + 1024;
        header +=
            le32(dataOffset + quint32(pixels.size())) + le32(0) + le32(dataOffset) + le32(40) + le32(6000) + le32(6000);
        header += QByteArray::fromHex("01000800") + le32(1) + le32(quint32(pixels.size())) + le32(2835) + le32(2835) +
                  le32(256) + le32(0);
        header += QByteArray(1024, '\0') + pixels;
      }
      QFile f(bad);
      QVERIFY(f.open(QIODevice::WriteOnly));
      f.write(header);
    }
    const QStringList order = directoryOrder(rig.folder.path());
    // The number of sound pictures listed ahead of the bad file, and so the number of sends
    // expected. It may be 0, depending on the order of the directory.
    const int before = int(order.indexOf("bad.bmp"));
    QVERIFY(before >= 0);

    QString message;
    try {
      rig.form.btnDownloadImageClick();
    } catch (const std::runtime_error& e) {
      message = QString::fromUtf8(e.what());
    }
    QVERIFY2(message.contains("bad.bmp"), qPrintable(message));
    if (kind.startsWith("cut ")) QVERIFY2(message.contains("damaged"), qPrintable(message));
    // The exception leaves the download before it can show either of its own boxes; telling the
    // user is left to whoever catches it.
    QVERIFY(rig.dialogs.boxes.isEmpty());
    const auto sends = rig.sends();
    QCOMPARE(int(sends.size()), before);
    for (int n = 0; n < before; ++n) QCOMPARE(QStringLiteral("f%1.bmp").arg(indexOf(*sends[size_t(n)])), order[n]);
  }

  void folderThatGrowsDuringTheDownloadSendsTheListTakenAtItsStart() {
    // Every picture loaded adds two more files to the folder: only the three
    // that were there at the start are sent, and the list says so before.
    Rig rig;
    for (int i = 0; i < 3; ++i) save(indexed(i), rig.folder.filePath(QStringLiteral("f%1.bmp").arg(i)));
    // The list is taken before the observer adds its first file, and the download below works from
    // this list alone.
    const setcard::TestPictureList list = setcard::listTestPictures(setcard::TestFolder::fromText(rig.folder.path()));
    QVERIFY(list.readable);
    QCOMPARE(int(list.entries.size()), 3);
    struct Growing final : setcard::DownloadObserver {
      QString folder;
      int added = 0;
      const QImage& loaded(const QImage& picture) override {
        // The indexes start at 100, so an added picture could not pass for one of the first three,
        // which carry 0 to 2. Two files for each of the three pictures make the 6 checked below.
        for (int k = 0; k < 2; ++k, ++added)
          save(indexed(100 + added), QDir(folder).filePath(QStringLiteral("new%1.bmp").arg(added)));
        return picture;
      }
    } observer;
    observer.folder = rig.folder.path();
    setcard::PictureBuffer buffer{};
    rig.library.clearCalls();
    const setcard::DownloadResult result = setcard::downloadTestPictures(rig.library.entries(), list, buffer, observer);
    QCOMPARE(result.outcome, setcard::DownloadResult::Finished);
    QCOMPARE(result.accepted, 3);
    QCOMPARE(observer.added, 6);
    const auto sends = rig.sends();
    QCOMPARE(int(sends.size()), 3);
    for (std::size_t n = 0; n < sends.size(); ++n)
      QCOMPARE(QStringLiteral("f%1.bmp").arg(indexOf(*sends[n])), list.entries[n].name);
  }

#ifndef _WIN32
  void namesThatAreNotUtf8AreFoundAndSent() {
    // A folder and a file named in Latin-1 ("caf\xe9"), as a system under a
    // Latin-1 locale made them: read by their bytes, sent, and named in
    // messages with the byte that is not UTF-8 written out.
    Rig rig;
    const QByteArray folder = QFile::encodeName(rig.folder.path()) + "/caf\xe9";
    QCOMPARE(::mkdir(folder.constData(), 0700), 0);
    const QByteArray good = folder + "/caf\xe9.bmp";
    // QTemporaryDir removes by names it can decode: these go first.
    struct RemoveByBytes {
      QByteArray folder, file;
      ~RemoveByBytes() {
        ::unlink(file.constData());
        ::rmdir(folder.constData());
      }
    } cleanup{folder, good};
    {
      QFile f;
      // Opened by its bytes and handed to QFile as a descriptor, since a QString would have to
      // decode the name. AutoCloseHandle makes QFile close it at the end of this block, before the
      // download reads the file.
      const int fd = ::open(good.constData(), O_WRONLY | O_CREAT | O_EXCL, 0600);
      QVERIFY(fd >= 0);
      QVERIFY(f.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle));
      QVERIFY(indexed(5).save(&f, "BMP"));
    }
    const setcard::TestFolder testFolder = setcard::TestFolder::fromBytes(folder);
    QVERIFY(setcard::testFolderReadable(testFolder));
    const setcard::TestPictureList list = setcard::listTestPictures(testFolder);
    QCOMPARE(int(list.entries.size()), 1);
    QCOMPARE(list.entries[0].name, QStringLiteral("caf\\xe9.bmp"));
    struct Pass final : setcard::DownloadObserver {
      const QImage& loaded(const QImage& picture) override { return picture; }
    } observer;
    setcard::PictureBuffer buffer{};
    const setcard::DownloadResult result = setcard::downloadTestPictures(rig.library.entries(), list, buffer, observer);
    QCOMPARE(result.accepted, 1);
    QCOMPARE(indexOf(*rig.sends().at(0)), 5);

    // A damaged one is named with its byte written out.
    QCOMPARE(::truncate(good.constData(), 100), 0);
    QString message;
    try {
      setcard::downloadTestPictures(rig.library.entries(), list, buffer, observer);
    } catch (const std::runtime_error& e) {
      message = QString::fromUtf8(e.what());
    }
    QVERIFY2(message.startsWith(QStringLiteral("caf\\xe9.bmp: ")), qPrintable(message));
  }

  void nameForMessagesWritesOutOnlyTheBytesThatAreNotUtf8_data() {
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QString>("shown");
    QTest::newRow("ASCII") << QByteArray("a.bmp") << QStringLiteral("a.bmp");
    QTest::newRow("UTF-8 Chinese") << QByteArray("新建.bmp") << QStringLiteral("新建.bmp");
    QTest::newRow("Latin-1 e acute") << QByteArray("caf\xe9.bmp") << QStringLiteral("caf\\xe9.bmp");
    // The two-byte form of "/" (0x2F), which UTF-8 forbids because one byte is enough; both bytes
    // are written out.
    QTest::newRow("overlong slash") << QByteArray("\xc0\xaf.bmp") << QStringLiteral("\\xc0\\xaf.bmp");
    // Decodes to U+D800, half of a surrogate pair, which is not a character UTF-8 may carry.
    QTest::newRow("encoded surrogate") << QByteArray("\xed\xa0\x80") << QStringLiteral("\\xed\\xa0\\x80");
    // The first two bytes of a three-byte sequence; the lone "a" before them stays as it is.
    QTest::newRow("cut sequence at the end") << QByteArray("a\xe6\x96") << QStringLiteral("a\\xe6\\x96");
    // A valid sequence for U+1F600, above the 16-bit range, which QString holds as two units; it
    // must come through unescaped.
    QTest::newRow("four bytes") << QByteArray("\xf0\x9f\x98\x80") << QString::fromUtf8("\xf0\x9f\x98\x80");
  }
  void nameForMessagesWritesOutOnlyTheBytesThatAreNotUtf8() {
    QFETCH(QByteArray, name);
    QFETCH(QString, shown);
    QCOMPARE(setcard::nameForMessages(name), shown);
  }
#endif

  void unloadableFileShowsApplicationErrorBoxWhenClicked() {
    Rig rig;
    // Holds because main() creates a platform::Application, so qApp points to one.
    auto* app = static_cast<platform::Application*>(qApp);
    app->setDialogs(&rig.dialogs);
    QFile f(rig.folder.filePath("broken.bmp"));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("BM not a bitmap at all, not even close to one");
    f.close();
    rig.form.MainPage->setTabVisible(1, true);
    rig.form.MainPage->setCurrentIndex(1);
    // A real click goes through Qt's event delivery, unlike the direct calls in other tests.
    // Nothing here catches the exception: the application is expected to put its message in a box
    // marked as an exception.
    QTest::mouseClick(rig.form.btnDownloadImage, Qt::LeftButton);
    // Comes before the checks because a failing one returns at once, and the application outlives
    // the rig whose dialogs it was given.
    app->setDialogs(nullptr);
    QCOMPARE(rig.dialogs.boxes.size(), 1);
    QVERIFY(rig.dialogs.boxes[0].exception);
    QVERIFY(rig.dialogs.boxes[0].text.contains("broken.bmp"));
    QVERIFY(rig.sends().empty());
  }

  void drawTestTextDrawsOverADownloadedPalettePicture_data() {
    QTest::addColumn<int>("colours");
    QTest::addColumn<int>("bits");
    QTest::newRow("1-bit bitmap") << 2 << 1;
    QTest::newRow("4-bit bitmap") << 16 << 4;
    QTest::newRow("8-bit bitmap") << 256 << 8;
  }
  void drawTestTextDrawsOverADownloadedPalettePicture() {
    QFETCH(int, colours);
    QFETCH(int, bits);
    Rig rig;
    const QString path = rig.folder.filePath("palette.bmp");
    save(palettePicture(400, 48, colours), path);
    QCOMPARE(bitsPerPixel(path), bits);
    rig.form.btnDownloadImageClick();
    QCOMPARE(rig.sends().size(), size_t(1));
    const QImage::Format loaded = rig.form.ProgImage->image().format();
    // Confirms that the picture is still a palette image after loading. QPainter cannot paint on
    // an Indexed8 image, so drawing the text over it is the case under test.
    QVERIFY(loaded == QImage::Format_Indexed8 || loaded == QImage::Format_Mono || loaded == QImage::Format_MonoLSB);

    rig.typeAndDraw("Test");
    const QImage image = rig.form.ProgImage->image();
    QCOMPARE(image.size(), QSize(400, 48));
    const QRect red = redBox(image);
    QVERIFY2(red.width() > 10 && red.height() > 10,
             qPrintable(QStringLiteral("red box %1x%2").arg(red.width()).arg(red.height())));
    // Column 0 lies inside the text's opaque cell, so its first 32 rows are no longer blue, and
    // the blue starts again at row 32.
    QCOMPARE(cellRows(image, 0, qRgb(0, 0, 255)), 32);
    // What the picture showed stays outside the text's cell.
    for (int y = 0; y < 48; ++y) QCOMPARE(image.pixel(399, y) & 0xFFFFFF, 0x0000FFu);
    for (int x = 0; x < 400; ++x) QCOMPARE(image.pixel(x, 40) & 0xFFFFFF, 0x0000FFu);
  }

  void testTextIsThirtyTwoPixelsOfThePictureWhateverItsStatedResolution_data() {
    QTest::addColumn<int>("dotsPerMeter");
    // Dots per metre are the dots per inch divided by 0.0254: 72 / 0.0254 is about 2835. A font
    // sized in points would grow and shrink with this value.
    QTest::newRow("72 dpi") << 2835;
    QTest::newRow("96 dpi") << 3780;
    QTest::newRow("300 dpi") << 11811;
    QTest::newRow("1200 dpi") << 47244;
    QTest::newRow("one dot a metre") << 1;
  }
  void testTextIsThirtyTwoPixelsOfThePictureWhateverItsStatedResolution() {
    QFETCH(int, dotsPerMeter);
    // An accented capital, a letter with a descender and a tall bar use the full height of the
    // cell, so a font of another size would change the red box.
    const QString text = QStringLiteral("Ég|");
    // The same text over a fresh picture, as the reference.
    QRect reference;
    {
      Rig fresh;
      fresh.typeAndDraw(text);
      reference = redBox(fresh.form.ProgImage->image());
      QCOMPARE(cellRows(fresh.form.ProgImage->image(), reference.right() + 40, kWhite), 0);
    }
    Rig rig;
    QImage picture = solid(600, 120, qRgb(0, 0, 255));
    picture.setDotsPerMeterX(dotsPerMeter);
    picture.setDotsPerMeterY(dotsPerMeter);
    const QString path = rig.folder.filePath("stated.bmp");
    save(picture, path);
    rig.form.btnDownloadImageClick();
    // Makes sure the stated resolution survived saving and loading; otherwise every row would test
    // the same picture.
    QCOMPARE(rig.form.ProgImage->image().dotsPerMeterY(), dotsPerMeter);
    rig.typeAndDraw(text);
    const QImage image = rig.form.ProgImage->image();
    // The opaque cell is 32 rows of the picture; the glyphs are those drawn on a fresh picture.
    QCOMPARE(cellRows(image, 0, qRgb(0, 0, 255)), 32);
    QCOMPARE(redBox(image), reference);
  }

  void entryThatIsNotARegularFileIsRefusedWithoutBlocking_data() {
    QTest::addColumn<bool>("throughLink");
    QTest::newRow("FIFO named like a bitmap") << false;
    QTest::newRow("link to a FIFO") << true;
  }
  void entryThatIsNotARegularFileIsRefusedWithoutBlocking() {
#ifdef _WIN32
    QSKIP("a folder on Windows holds no FIFO");
#else
    QFETCH(bool, throughLink);
    Rig rig;
    QTemporaryDir elsewhere;
    const QString fifo = throughLink ? elsewhere.filePath("pipe") : rig.folder.filePath("pipe.bmp");
    QVERIFY(::mkfifo(QFile::encodeName(fifo).constData(), 0600) == 0);
    // The link bears the bitmap name while the FIFO lies in another folder, so the kind of file
    // has to be judged by what the link leads to.
    if (throughLink) QVERIFY(QFile::link(fifo, rig.folder.filePath("pipe.bmp")));
    for (int i = 0; i < 3; ++i) save(indexed(i), rig.folder.filePath(QStringLiteral("f%1.bmp").arg(i)));
    const QStringList order = directoryOrder(rig.folder.path());
    const int before = int(order.indexOf("pipe.bmp"));
    QVERIFY(before >= 0);

    // Should the download wait on the FIFO, a writer comes after a while and
    // closes at once, so that this test fails instead of hanging.
    std::atomic<bool> done{false};
    std::atomic<bool> rescued{false};
    // No check may stand between here and the join: a failing one would return, and destroying a
    // thread that was not joined ends the program.
    std::thread watchdog([&] {
      const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(3);
      while (!done && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      while (!done) {
        // Without blocking, opening a FIFO for writing fails unless a reader has it open. Success
        // therefore means that the download is holding it, and the open and close release a read
        // that waits.
        const int fd = ::open(QFile::encodeName(fifo).constData(), O_WRONLY | O_NONBLOCK);
        if (fd >= 0) {
          rescued = true;
          ::close(fd);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      }
    });
    const QString message = rig.download();
    // Must be set before the join, as both loops of the thread end only on it or, for the first,
    // after the 3 seconds.
    done = true;
    watchdog.join();
    QVERIFY2(!rescued, "the download waited on the FIFO");
    QVERIFY2(message.contains("pipe.bmp") && message.contains("not a regular file", Qt::CaseInsensitive),
             qPrintable(message));
    QVERIFY(rig.dialogs.boxes.isEmpty());
    const auto sends = rig.sends();
    QCOMPARE(int(sends.size()), before);
    for (int n = 0; n < before; ++n) QCOMPARE(QStringLiteral("f%1.bmp").arg(indexOf(*sends[size_t(n)])), order[n]);
#endif
  }

  void pictureBeyondWhatTheDownloadAcceptsIsRefusedWithItsSizeAndTheLimit_data() {
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QStringList>("told");
    // 3000 * 3000 is 9,000,000 pixels, above the limit of 8,388,608, which at 4 bytes each is 32
    // MB. The other rows are far below that and break only the limit of 65,535 pixels a side.
    QTest::newRow("3000 x 3000, 24-bit") << QSize(3000, 3000) << QStringList{"3000 x 3000", "8388608 pixels", "32 MB"};
    QTest::newRow("65536 wide") << QSize(65536, 1) << QStringList{"65536 x 1", "65535 pixels a side"};
    QTest::newRow("65536 high") << QSize(1, 65536) << QStringList{"1 x 65536", "65535 pixels a side"};
    QTest::newRow("70000 wide") << QSize(70000, 2) << QStringList{"70000 x 2", "65535 pixels a side"};
  }
  void pictureBeyondWhatTheDownloadAcceptsIsRefusedWithItsSizeAndTheLimit() {
    QFETCH(QSize, size);
    QFETCH(QStringList, told);
    Rig rig;
    const QString path = rig.folder.filePath("big.bmp");
    // Only the 3000 x 3000 picture takes this branch and is saved with 24 bits per pixel; the
    // long, thin ones are saved with 1 bit.
    if (size.width() * qint64(size.height()) > 1000000) {
      save(solid(size.width(), size.height(), kYellow).convertToFormat(QImage::Format_RGB888), path);
      QCOMPARE(bitsPerPixel(path), 24);
    } else {
      save(palettePicture(size.width(), size.height(), 2), path);
    }
    // The picture itself is sound: only its size is beyond the download.
    QImageReader reader(path);
    // Reads the size back from the file, so a refusal cannot come from a picture that was saved
    // wrongly.
    QCOMPARE(reader.size(), size);
    const QString message = rig.download();
    for (const QString& part : told) QVERIFY2(message.contains(part), qPrintable(message));
    QVERIFY2(message.startsWith("big.bmp: "), qPrintable(message));
    QVERIFY(rig.dialogs.boxes.isEmpty());
    QVERIFY(rig.sends().empty());
  }

  void pictureAtTheLimitsIsSent_data() {
    QTest::addColumn<QSize>("size");
    QTest::newRow("65535 wide") << QSize(65535, 1);
    QTest::newRow("65535 high") << QSize(1, 65535);
    // 2048 * 4096 = 8,388,608, so the pixel limit itself is still accepted, as is a side of
    // 65,535.
    QTest::newRow("2048 x 4096, exactly the pixel limit") << QSize(2048, 4096);
  }
  void pictureAtTheLimitsIsSent() {
    QFETCH(QSize, size);
    Rig rig;
    save(palettePicture(size.width(), size.height(), 2), rig.folder.filePath("edge.bmp"));
    QCOMPARE(rig.download(), QString());
    const auto sends = rig.sends();
    QCOMPARE(sends.size(), size_t(1));
    const int columns = std::min(size.width(), 192);
    const int bytesPerColumn = std::min((size.height() + 7) / 8, 3);
    // Only the second plane varies with the cropped size. 65535 x 1 gives 192 columns of 1 byte
    // and a length of 780; 1 x 65535 gives one column of 3 bytes and 591; 2048 x 4096 is cut to
    // the full 1164.
    QCOMPARE(sends[0]->args.at(2), 12 + 576 + columns * bytesPerColumn);
    rig.expectOneBox("Write file sucessfully!", "OK", BoxIcon::None);
  }

  void pendingEventsRunOncePerPicture() {
    Rig rig;
    for (int i = 0; i < 3; ++i) save(indexed(i), rig.folder.filePath(QStringLiteral("f%1.bmp").arg(i)));
    int delivered = 0;
    QList<int> seenAtSend;
    // The events are posted to an object of this test, so that the one still
    // pending at the end goes with it instead of reaching a later test.
    QObject receiver;
    rig.library.onCall = [&](const Call& call) {
      if (call.op != "PX_SendPicture") return;
      // Noted before this send posts its own event, so the value counts only the events of earlier
      // pictures that were handled in between. Without event handling between pictures it would
      // stay 0.
      seenAtSend << delivered;
      QMetaObject::invokeMethod(
          &receiver, [&] { ++delivered; }, Qt::QueuedConnection);
    };
    rig.form.btnDownloadImageClick();
    // Each event posted during one send is handled before the next picture goes.
    QCOMPARE(seenAtSend, (QList<int>{0, 1, 2}));
  }

  void cellFontIsThirtyTwoPixelsHigh_data() {
    QTest::addColumn<int>("dotsPerMeter");
    QTest::newRow("as a fresh picture") << 0;
    QTest::newRow("72 dpi") << 2835;
    QTest::newRow("300 dpi") << 11811;
    QTest::newRow("one dot a metre") << 1;
  }
  void cellFontIsThirtyTwoPixelsHigh() {
    QFETCH(int, dotsPerMeter);
    Rig rig;
    QImage surface(100, 64, QImage::Format_RGB32);
    // A value of 0 leaves the image with the resolution Qt gives a new one.
    if (dotsPerMeter) {
      surface.setDotsPerMeterX(dotsPerMeter);
      surface.setDotsPerMeterY(dotsPerMeter);
    }
    const QFont font = setcard::textCellFont(rig.form.font(), 32, surface);
    QCOMPARE(QFontMetrics(font, &surface).height(), 32);
    // Without smoothing the text has no mixed shades, which the test of the drawn cell relies on
    // when it accepts only pure red and pure white.
    QCOMPARE(font.styleStrategy() & QFont::NoAntialias, QFont::NoAntialias);
  }

  void drawTestTextWithEmptyTextDoesNothing() {
    Rig rig;
    rig.form.btnDrawTestTextClick();
    // The field is empty in a new form, and not even the white picture that a first text is drawn
    // on may be made.
    QVERIFY(rig.form.ProgImage->image().isNull());
    QVERIFY(rig.library.calls.empty());
  }

  void drawTestTextDrawsRedCellAtTopLeft_data() {
    QTest::addColumn<bool>("overPicture");
    QTest::addColumn<QString>("text");
    QTest::newRow("fresh white picture") << false << "Test 123";
    QTest::newRow("over a loaded picture") << true << "Wg|";
    QTest::newRow("CJK text") << false << "测试文字";
  }
  void drawTestTextDrawsRedCellAtTopLeft() {
    QFETCH(bool, overPicture);
    QFETCH(QString, text);
    Rig rig;
    const QRgb blue = qRgb(0, 0, 255);
    if (overPicture) rig.form.ProgImage->setImage(solid(1020, 64, blue));
    // Set directly rather than typed, as the Chinese text has no plain key presses.
    rig.form.EditTestText->setText(text);
    QTest::mouseClick(rig.form.btnDrawTestText, Qt::LeftButton);
    const QImage image = rig.form.ProgImage->image();
    QCOMPARE(image.size(), QSize(1020, 64));
    // Stands in as the paint device for the metrics. The cell is then worked out as the form
    // should draw it: the advance width of the text by 32 rows, from the top left corner.
    QImage fresh(1020, 64, QImage::Format_RGB32);
    const QFontMetrics metrics(setcard::textCellFont(rig.form.font(), 32, fresh), &fresh);
    const QRect cell(0, 0, metrics.horizontalAdvance(text), 32);
    QVERIFY(cell.width() > 10);
    int red = 0;
    for (int y = 0; y < 64; ++y)
      for (int x = 0; x < 1020; ++x) {
        const QRgb p = image.pixel(x, y) & 0xFFFFFF;
        if (cell.contains(x, y)) {
          QVERIFY2(p == (kRed & 0xFFFFFF) || p == (kWhite & 0xFFFFFF), qPrintable(QString::number(p, 16)));
          red += p == (kRed & 0xFFFFFF);
        } else if (p != ((overPicture ? blue : kWhite) & 0xFFFFFF)) {
          // Only a glyph's own ink may reach past its cell, as the system draws
          // it (Tahoma's '|' goes one pixel below the descent); never the cell's white.
          QVERIFY2(p == (kRed & 0xFFFFFF) && cell.adjusted(-2, -2, 2, 2).contains(x, y),
                   qPrintable(QStringLiteral("%1 at %2,%3").arg(p, 0, 16).arg(x).arg(y)));
        }
      }
    // A cell left all white would pass the checks in the loop, so this makes sure that glyphs were
    // drawn.
    QVERIFY(red > 20);
  }
};

int main(int argc, char** argv) {
  // Has to exist before the tests run, since they create widgets and one of them casts qApp to
  // this type. The result of qExec is 0 only when no test failed, and it becomes the exit code.
  platform::Application app(argc, argv);
  TestPageTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "TestPageTest.moc"
