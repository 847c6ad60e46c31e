#include "PictureDownload.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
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

// Entries of every kind, in the directory's own order; "*.bmp" matches without regard to case.
QDirIterator testPictureSearch(const QString& folder) {
  return QDirIterator(folder, {QStringLiteral("*.bmp")},
                      QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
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

QString readTestPicture(QIODevice& device, QImage* picture) {
  QImageReader::setAllocationLimit(kPictureAllocationLimitMb);
  QImageReader reader(&device, "bmp");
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
  return readTestPicture(file, picture);
}

bool testFolderReadable(const QString& folder) {
  const QFileInfo info(folder);
  return info.isDir() && info.isReadable() && info.isExecutable();
}

int countTestPictures(const QString& folder) {
  if (!testFolderReadable(folder)) return 0;
  int count = 0;
  QDirIterator search = testPictureSearch(folder);
  while (search.hasNext()) {
    search.next();
    ++count;
  }
  return count;
}

DownloadResult downloadTestPictures(const libaccess::EntryTable& px, const QString& folder, PictureBuffer& buffer,
                                    DownloadObserver& observer) {
  const auto header = pictureHeader();
  std::copy(header.begin(), header.end(), buffer.begin());

  // A folder that cannot be entered sends nothing and is reported as an error.
  DownloadResult result;
  if (!testFolderReadable(folder)) {
    result.outcome = DownloadResult::FolderUnreadable;
    return result;
  }

  int32_t number = kFirstPictureNumber;
  QDirIterator search = testPictureSearch(folder);
  while (search.hasNext()) {
    const QString path = search.next();
    QImage loaded;
    const QString problem = loadTestPicture(path, &loaded);
    if (!problem.isEmpty())
      throw std::runtime_error(QStringLiteral("%1: %2").arg(search.fileName(), problem).toStdString());
    const QImage& picture = observer.loaded(loaded);

    // A smaller picture must not carry an earlier, larger picture's bytes.
    std::fill_n(buffer.begin() + kPictureHeaderSize, kPlanesSize, uint8_t{0});
    const ImagePixelSource pixels(picture);
    const int32_t packed =
        PackColumnBitmap(pixels, buffer.data() + kPictureHeaderSize, static_cast<uint16_t>(loaded.width()),
                         static_cast<uint16_t>(loaded.height()), kPictureColumns, kPictureRows, true);
    const int32_t length = static_cast<uint16_t>(packed + kPictureHeaderSize);
    const bool accepted = LIBACCESS_CALL(px, PX_SendPicture)(kSlot, number, buffer.data(), length) != 0;
    observer.sent(number, length, accepted);
    if (!accepted) {
      result.outcome = DownloadResult::Refused;
      result.refusedNumber = number;
      break;
    }
    ++result.accepted;
    if (++number > kLastPictureNumber) break;
  }
  return result;
}

}  // namespace setcard
