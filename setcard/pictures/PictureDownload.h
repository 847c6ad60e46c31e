// SPDX-FileCopyrightText: 2026 KT5200 tool suite authors
// SPDX-License-Identifier: GPL-3.0-or-later
//
// The test page's picture download, free of widgets: every "*.bmp" entry of a
// folder, in the directory's own order, loaded as a Windows bitmap, packed into
// the card's red and green column planes behind the 12-byte picture header and
// sent on slot 8 as pictures 4, 5, ... up to 650; the first picture the card
// refuses ends it. The window and the kt5200 command both run it.
#pragma once

#include <QImage>
#include <QSize>
#include <QString>
#include <array>
#include <cstdint>
#include <vector>

#include "libaccess/EntryTable.h"
#include "setcard/core/SettingsWorkflow.h"

class QIODevice;

namespace setcard {

constexpr int kPictureBufferSize = 8192;
constexpr int kPictureHeaderSize = 12;
constexpr uint16_t kPictureColumns = 192;
constexpr uint16_t kPictureRows = 24;
constexpr int32_t kFirstPictureNumber = 4;
constexpr int32_t kLastPictureNumber = 650;
// The most pictures one download sends: numbers 4 to 650.
constexpr int kMaxPicturesPerDownload = kLastPictureNumber - kFirstPictureNumber + 1;
// The bytes the two planes can occupy behind the header: 576 + 576.
constexpr int kPlanesSize = 1152;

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

// Reads one test picture from `device` as a Windows bitmap, refusing one larger
// than the download accepts before decoding it. Returns the reason on failure.
QString readTestPicture(QIODevice& device, QImage* picture);

// Loads the folder entry at `path`; an entry that is not a regular file (a
// folder, a FIFO, a device) is refused without blocking. Returns the reason on failure.
QString loadTestPicture(const QString& path, QImage* picture);

// Why a Windows bitmap on `device` is damaged because it holds less pixel data
// than its header promises (the reader would deliver the rows it found and
// leave the rest blank); empty when it holds all of it, when its length is
// unknown, or when the header is one the reader itself must judge.
QString truncatedBitmapProblem(QIODevice& device);

// A path as the system names it: on Windows its UTF-16 text, elsewhere its
// bytes, which need not be UTF-8 (a folder "caf\xe9" made under a Latin-1
// locale is found as it stands).
#ifdef _WIN32
using SystemPath = QString;
#else
using SystemPath = QByteArray;
#endif
// A text's path: itself on Windows, its bytes in the file name encoding elsewhere.
SystemPath systemPath(const QString& text);
// loadTestPicture of an entry named as the system names it
// (PictureDownload_posix.cpp, PictureDownload_windows.cpp).
QString loadTestPictureAt(const SystemPath& path, QImage* picture);

// A folder named as the system names it.
class TestFolder {
 public:
  static TestFolder fromText(const QString& folder);
#ifndef _WIN32
  static TestFolder fromBytes(const QByteArray& folder);
  const QByteArray& bytes() const { return path_; }
#else
  const QString& text() const { return path_; }
#endif

 private:
  SystemPath path_;
};

// A name as messages show it: its UTF-8 text, each byte that is not part of
// UTF-8 as \xNN.
QString nameForMessages(const QByteArray& name);

// One entry of the test folder that matches "*.bmp".
struct TestPictureEntry {
  QString name;     // for messages (nameForMessages on POSIX)
  SystemPath path;  // POSIX: the folder's bytes, "/", the name's bytes
};

// The entries a download sends, taken once, at its start, in the directory's
// own order: files that appear in the folder later are not part of it.
struct TestPictureList {
  bool readable = false;  // the folder could be entered and read
  std::vector<TestPictureEntry> entries;
};
TestPictureList listTestPictures(const TestFolder& folder);
bool testFolderReadable(const TestFolder& folder);

using PictureBuffer = std::array<uint8_t, kPictureBufferSize>;

// The 12-byte picture header: 01 01 18 00 C0 00 0C 00 18 00 C0 00.
std::array<uint8_t, kPictureHeaderSize> pictureHeader();

// The test-picture folder: "C:\RD6400.log\新建文件夹" on Windows, the same names
// under the home folder elsewhere.
QString defaultTestFolder();

// True when the download can enter and read the folder.
bool testFolderReadable(const QString& folder);

// The number of entries the download would find in the folder (before the
// limit of kMaxPicturesPerDownload).
int countTestPictures(const QString& folder);

// What the download is told while it runs.
class DownloadObserver {
 public:
  virtual ~DownloadObserver() = default;
  // A file has been loaded; returns the picture to pack, which has the loaded
  // picture's size (the window shows it and lets pending events run first).
  virtual const QImage& loaded(const QImage& picture) = 0;
  // The card accepted (or refused) the picture of this number.
  virtual void sent(int32_t number, int32_t length, bool accepted) {}
};

struct DownloadResult {
  enum Outcome {
    Finished,          // every entry sent (none in an empty folder), or the limit reached
    FolderUnreadable,  // nothing sent
    Refused,           // the card refused the picture `refusedNumber`; the ones before it stay sent
  } outcome = Finished;
  int accepted = 0;
  int32_t refusedNumber = 0;
};

// Runs the download of `list` into `buffer` (header at 0, planes from 12 on;
// bytes beyond the planes keep what they held). A file that cannot be loaded
// as a bitmap (a damaged or truncated one included) ends the download with
// std::runtime_error ("NAME: reason"); the pictures before it stay sent.
DownloadResult downloadTestPictures(const libaccess::EntryTable& px, const TestPictureList& list, PictureBuffer& buffer,
                                    DownloadObserver& observer);
// The same for the folder's list as it stands now.
DownloadResult downloadTestPictures(const libaccess::EntryTable& px, const QString& folder, PictureBuffer& buffer,
                                    DownloadObserver& observer);

}  // namespace setcard
