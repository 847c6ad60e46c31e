// SPDX-FileCopyrightText: 2026 KT5200 tool suite authors
// SPDX-License-Identifier: GPL-3.0-or-later

#include "ColumnBitmap.h"

#include <QImage>

namespace setcard {

ImagePixelSource::ImagePixelSource(const QImage& image)
    : converted_(new QImage(image.format() == QImage::Format_RGB32 || image.format() == QImage::Format_ARGB32
                                ? image
                                : image.convertToFormat(QImage::Format_ARGB32))),
      bits_(converted_->constBits()),
      stride_(converted_->bytesPerLine()),
      width_(converted_->width()),
      height_(converted_->height()) {}

ImagePixelSource::~ImagePixelSource() { delete converted_; }

namespace {

// The colours as they sit in a 0xAARRGGBB pixel, alpha masked off.
constexpr uint32_t kArgbRed = 0xFF0000;
constexpr uint32_t kArgbGreen = 0x008000;
constexpr uint32_t kArgbYellow = 0xFFFF00;
constexpr int kBlock = 64;  // columns handled together

// ORs `bit` into each column's accumulator where the row's pixel lights that
// plane. Written for the compiler to vectorize (no branches, fixed width).
template <int N>
inline void classifyRow(const uint32_t* row, uint32_t bit, uint32_t* red, uint32_t* green, bool twoColour) {
  if (twoColour) {
    for (int i = 0; i < N; ++i) {
      const uint32_t c = row[i] & 0xFFFFFFu;
      const uint32_t yellow = 0u - static_cast<uint32_t>(c == kArgbYellow);
      red[i] |= ((0u - static_cast<uint32_t>(c == kArgbRed)) | yellow) & bit;
      green[i] |= ((0u - static_cast<uint32_t>(c == kArgbGreen)) | yellow) & bit;
    }
  } else {
    for (int i = 0; i < N; ++i) red[i] |= (0u - static_cast<uint32_t>((row[i] & 0xFFFFFFu) == kArgbRed)) & bit;
  }
}

inline void classifyRowTail(const uint32_t* row, int n, uint32_t bit, uint32_t* red, uint32_t* green, bool twoColour) {
  for (int i = 0; i < n; ++i) {
    const uint32_t c = row[i] & 0xFFFFFFu;
    if (twoColour) {
      if (c == kArgbRed || c == kArgbYellow) red[i] |= bit;
      if (c == kArgbGreen || c == kArgbYellow) green[i] |= bit;
    } else if (c == kArgbRed) {
      red[i] |= bit;
    }
  }
}

}  // namespace

int32_t PackColumnBitmap(const ImagePixelSource& source, uint8_t* buffer, uint16_t width, uint16_t height,
                         uint16_t columnLimit, uint16_t rowLimit, bool twoColour) {
  // Same layout and result as the pixel-by-pixel packer, built a band of up to
  // eight rows at a time: each row of the band ORs its bit into per-column
  // accumulators, which then become that band's byte in every column.
  const int32_t columns = width < columnLimit ? width : columnLimit;
  const int32_t groups = bytesPerColumn(height, rowLimit);
  const int32_t rows = height < rowLimit ? height : rowLimit;
  // Pixels outside the image are off, as the pixel source answers for them.
  const int32_t readColumns = columns < source.width() ? columns : source.width();
  const int32_t readRows = rows < source.height() ? rows : source.height();
  uint8_t* const red = buffer;
  uint8_t* const green = buffer + greenPlaneOffset(columnLimit, rowLimit);

  uint32_t redAcc[kBlock];
  uint32_t greenAcc[kBlock];
  for (int32_t x0 = 0; x0 < columns; x0 += kBlock) {
    const int n = columns - x0 < kBlock ? columns - x0 : kBlock;
    int nRead = readColumns - x0;
    nRead = nRead < 0 ? 0 : (nRead > n ? n : nRead);
    for (int32_t g = 0; g < groups; ++g) {
      for (int i = 0; i < kBlock; ++i) redAcc[i] = greenAcc[i] = 0;
      for (int k = 0; k < 8; ++k) {
        const int32_t y = 8 * g + k;
        if (y >= readRows) break;
        const uint32_t* row = source.argbRow(y) + x0;
        const uint32_t bit = 1u << k;
        if (nRead == kBlock)
          classifyRow<kBlock>(row, bit, redAcc, greenAcc, twoColour);
        else
          classifyRowTail(row, nRead, bit, redAcc, greenAcc, twoColour);
      }
      for (int i = 0; i < n; ++i) {
        const int32_t offset = (x0 + i) * groups + g;
        red[offset] = static_cast<uint8_t>(redAcc[i]);
        if (twoColour) green[offset] = static_cast<uint8_t>(greenAcc[i]);
      }
    }
  }
  const int32_t planeEnd = columns * groups;
  return twoColour ? greenPlaneOffset(columnLimit, rowLimit) + planeEnd : planeEnd;
}

int32_t PackColumnBitmap(const PixelSource& source, uint8_t* buffer, uint16_t width, uint16_t height,
                         uint16_t columnLimit, uint16_t rowLimit, bool twoColour) {
  if (const auto* image = dynamic_cast<const ImagePixelSource*>(&source))
    return PackColumnBitmap(*image, buffer, width, height, columnLimit, rowLimit, twoColour);
  return PackColumnBitmap<PixelSource>(source, buffer, width, height, columnLimit, rowLimit, twoColour);
}

}  // namespace setcard
