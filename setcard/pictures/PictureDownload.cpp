// SPDX-FileCopyrightText: 2026 KT5200 tool suite authors
// SPDX-License-Identifier: GPL-3.0-or-later

#include "PictureDownload.h"

#include <QImageReader>
#include <algorithm>
#include <stdexcept>

#include "ColumnBitmap.h"

namespace setcard {

namespace {

uint32_t le16(const QByteArray& b, int at) { return uint32_t(uint8_t(b[at])) | uint32_t(uint8_t(b[at + 1])) << 8; }
uint32_t le32(const QByteArray& b, int at) { return le16(b, at) | le16(b, at + 2) << 16; }

}  // namespace

QString truncatedBitmapProblem(QIODevice& device) {
  if (device.isSequential()) return {};
  constexpr int kFileHeader = 14;
  const QByteArray head = device.peek(kFileHeader + 40);
  if (head.size() < kFileHeader + 12 || head[0] != 'B' || head[1] != 'M') return {};
  const qint64 dataOffset = le32(head, 10);
  const uint32_t infoSize = le32(head, 14);
  qint64 width = 0, height = 0;
  uint32_t bitCount = 0, compression = 0;
  if (infoSize == 12) {  // the OS/2 header: 16-bit sizes, no compression
    width = le16(head, 18);
    height = le16(head, 20);
    bitCount = le16(head, 24);
  } else if (infoSize >= 40 && head.size() >= kFileHeader + 40) {
    width = int32_t(le32(head, 18));
    height = int32_t(le32(head, 22));  // negative: rows stored top-down
    bitCount = le16(head, 28);
    compression = le32(head, 30);
  } else {
    return {};
  }
  if (height < 0) height = -height;
  constexpr uint32_t kRgb = 0, kBitFields = 3, kAlphaBitFields = 6;
  // Compressed pixel data has no length that the sizes imply; other sizes are the reader's to refuse.
  if (compression != kRgb && compression != kBitFields && compression != kAlphaBitFields) return {};
  if (width <= 0 || height <= 0 || width > kMaxPictureSide || height > kMaxPictureSide || bitCount == 0 ||
      bitCount > 32)
    return {};
  // Each row is padded to whole 32-bit words.
  const qint64 rowBytes = (width * bitCount + 31) / 32 * 4;
  const qint64 promised = rowBytes * height;
  const qint64 held = device.size() - dataOffset;
  if (held >= promised) return {};
  return QStringLiteral(
             "The bitmap is damaged: its header promises %1 x %2 pixels, %3 bytes of pixel data from offset %4, "
             "but the file holds %5 bytes there.")
      .arg(width)
      .arg(height)
      .arg(promised)
      .arg(dataOffset)
      .arg(std::max<qint64>(held, 0));
}

std::array<uint8_t, kPictureHeaderSize> pictureHeader() {
  // 1, 1, then rows 24, columns 192, header length 12, rows 24, columns 192 (16-bit little-endian).
  return {0x01, 0x01, 0x18, 0x00, 0xC0, 0x00, 0x0C, 0x00, 0x18, 0x00, 0xC0, 0x00};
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
  // Looked at before the reader moves on in the device. Qt's reader delivers
  // a truncated bitmap as a whole picture, its missing rows blank.
  if (const QString truncated = truncatedBitmapProblem(device); !truncated.isEmpty()) return truncated;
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

QString loadTestPicture(const QString& path, QImage* picture) { return loadTestPictureAt(systemPath(path), picture); }

TestFolder TestFolder::fromText(const QString& folder) {
  TestFolder f;
  f.path_ = systemPath(folder);
  return f;
}

QString nameForMessages(const QByteArray& name) {
  QString out;
  const auto byte = [&name](qsizetype i) { return static_cast<uint8_t>(name[i]); };
  for (qsizetype i = 0; i < name.size();) {
    const uint8_t lead = byte(i);
    // The length of a well-formed sequence starting here, and the range of its second byte.
    qsizetype length = 0;
    uint8_t low = 0x80, high = 0xBF;
    if (lead < 0x80)
      length = 1;
    else if (lead >= 0xC2 && lead <= 0xDF)
      length = 2;
    else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3;
      if (lead == 0xE0) low = 0xA0;   // no overlong forms
      if (lead == 0xED) high = 0x9F;  // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4;
      if (lead == 0xF0) low = 0x90;
      if (lead == 0xF4) high = 0x8F;
    }
    bool wellFormed = length > 0 && i + length <= name.size();
    for (qsizetype k = 1; wellFormed && k < length; ++k) {
      const uint8_t c = byte(i + k);
      wellFormed = k == 1 ? (c >= low && c <= high) : (c >= 0x80 && c <= 0xBF);
    }
    if (!wellFormed) {
      out += QStringLiteral("\\x%1").arg(lead, 2, 16, QLatin1Char('0'));
      ++i;
      continue;
    }
    out += QString::fromUtf8(name.constData() + i, length);
    i += length;
  }
  return out;
}

bool testFolderReadable(const QString& folder) { return testFolderReadable(TestFolder::fromText(folder)); }

int countTestPictures(const QString& folder) {
  return static_cast<int>(listTestPictures(TestFolder::fromText(folder)).entries.size());
}

DownloadResult downloadTestPictures(const libaccess::EntryTable& px, const QString& folder, PictureBuffer& buffer,
                                    DownloadObserver& observer) {
  return downloadTestPictures(px, listTestPictures(TestFolder::fromText(folder)), buffer, observer);
}

DownloadResult downloadTestPictures(const libaccess::EntryTable& px, const TestPictureList& list, PictureBuffer& buffer,
                                    DownloadObserver& observer) {
  const auto header = pictureHeader();
  std::copy(header.begin(), header.end(), buffer.begin());

  // A folder that cannot be entered sends nothing and is reported as an error.
  DownloadResult result;
  if (!list.readable) {
    result.outcome = DownloadResult::FolderUnreadable;
    return result;
  }

  int32_t number = kFirstPictureNumber;
  for (const TestPictureEntry& entry : list.entries) {
    QImage loaded;
    const QString problem = loadTestPictureAt(entry.path, &loaded);
    if (!problem.isEmpty()) throw std::runtime_error(QStringLiteral("%1: %2").arg(entry.name, problem).toStdString());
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
