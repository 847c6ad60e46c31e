// SPDX-FileCopyrightText: 2026 KT5200 tool suite authors
// SPDX-License-Identifier: GPL-3.0-or-later
//
// Column bitmap packer: turns a picture into the column bit planes in which the
// controller card takes pictures.
//
// A plane holds, column after column, BytesPerColumn bytes per column; byte g of
// a column covers rows 8g..8g+7, the least significant bit being the topmost
// pixel. Single-colour mode has one plane lit by red pixels; two-colour mode has
// a red plane at offset 0 and a green plane at GreenPlaneOffset, a yellow pixel
// lighting both. Colours are compared exactly, as 0x00BBGGRR values.
#pragma once

#include <cstdint>

class QImage;

namespace setcard {

constexpr uint32_t kColourRed = 0x0000FF;     // 255, 0, 0
constexpr uint32_t kColourGreen = 0x008000;   // 0, 128, 0
constexpr uint32_t kColourYellow = 0x00FFFF;  // 255, 255, 0
// What a pixel outside the picture answers: none of the colours above.
constexpr uint32_t kColourOutside = 0xFFFFFFFF;

// Anything that answers the colour of pixel (x, y) as 0x00BBGGRR.
class PixelSource {
 public:
  virtual ~PixelSource() = default;
  virtual uint32_t colourAt(int x, int y) const = 0;
};

// Reads a QImage (any format); pixels outside it answer kColourOutside.
class ImagePixelSource final : public PixelSource {
 public:
  explicit ImagePixelSource(const QImage& image);
  ~ImagePixelSource() override;
  ImagePixelSource(const ImagePixelSource&) = delete;
  ImagePixelSource& operator=(const ImagePixelSource&) = delete;

  uint32_t colourAt(int x, int y) const override {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return kColourOutside;
    const uint32_t argb = reinterpret_cast<const uint32_t*>(bits_ + static_cast<std::intptr_t>(y) * stride_)[x];
    // 0xAARRGGBB -> 0x00BBGGRR
    return ((argb >> 16) & 0xFFu) | (argb & 0xFF00u) | ((argb & 0xFFu) << 16);
  }

  int width() const { return width_; }
  int height() const { return height_; }
  // Row y (0 <= y < height()) as 32-bit 0xAARRGGBB pixels.
  const uint32_t* argbRow(int y) const {
    return reinterpret_cast<const uint32_t*>(bits_ + static_cast<std::intptr_t>(y) * stride_);
  }

 private:
  QImage* converted_;  // the picture as 32-bit pixels
  const unsigned char* bits_;
  std::intptr_t stride_;
  int width_;
  int height_;
};

// Offset of the green plane in two-colour mode: (row limit / 8) x column limit.
constexpr int32_t greenPlaneOffset(uint16_t columnLimit, uint16_t rowLimit) {
  return static_cast<int32_t>(rowLimit / 8) * columnLimit;
}

// Bytes per column: the smaller of ceil(height / 8) and ceil(row limit / 8).
constexpr int32_t bytesPerColumn(uint16_t height, uint16_t rowLimit) {
  const int32_t byHeight = (static_cast<int32_t>(height) + 7) / 8;
  const int32_t byLimit = (static_cast<int32_t>(rowLimit) + 7) / 8;
  return byHeight < byLimit ? byHeight : byLimit;
}

// Packs min(width, column limit) columns of the picture. The buffer must hold
// greenPlaneOffset + bytesPerColumn x column limit bytes in two-colour mode and
// bytesPerColumn x column limit bytes in single-colour mode. Nothing outside the
// planes' written bytes is touched. Returns the offset just past the last byte
// written in the last plane (two-colour: the green plane, which starts at
// greenPlaneOffset even when nothing is written).
//
// Source is any type with `uint32_t colourAt(int x, int y) const`; passing the
// concrete type lets the compiler inline the pixel reads.
template <class Source>
int32_t PackColumnBitmap(const Source& source, uint8_t* buffer, uint16_t width, uint16_t height, uint16_t columnLimit,
                         uint16_t rowLimit, bool twoColour) {
  const int32_t columns = width < columnLimit ? width : columnLimit;
  const int32_t groups = bytesPerColumn(height, rowLimit);
  // Rows below the picture are off; rows beyond the row limit are never read.
  const int32_t rows = height < rowLimit ? height : rowLimit;
  uint8_t* red = buffer;
  uint8_t* green = buffer + greenPlaneOffset(columnLimit, rowLimit);
  for (int32_t x = 0; x < columns; ++x) {
    for (int32_t g = 0; g < groups; ++g) {
      const int32_t top = 8 * g;
      const int32_t count = rows - top < 8 ? rows - top : 8;
      uint32_t redByte = 0;
      uint32_t greenByte = 0;
      for (int32_t k = 0; k < count; ++k) {
        const uint32_t colour = source.colourAt(x, top + k);
        const uint32_t yellow = colour == kColourYellow;
        if (twoColour) {
          redByte |= ((colour == kColourRed) | yellow) << k;
          greenByte |= ((colour == kColourGreen) | yellow) << k;
        } else {
          redByte |= static_cast<uint32_t>(colour == kColourRed) << k;
        }
      }
      *red++ = static_cast<uint8_t>(redByte);
      if (twoColour) *green++ = static_cast<uint8_t>(greenByte);
    }
  }
  return static_cast<int32_t>(twoColour ? green - buffer : red - buffer);
}

// The same for a QImage, reading it row by row (same result, much faster).
int32_t PackColumnBitmap(const ImagePixelSource& source, uint8_t* buffer, uint16_t width, uint16_t height,
                         uint16_t columnLimit, uint16_t rowLimit, bool twoColour);

// The same over the pixel-source interface (a QImage source takes the row path).
int32_t PackColumnBitmap(const PixelSource& source, uint8_t* buffer, uint16_t width, uint16_t height,
                         uint16_t columnLimit, uint16_t rowLimit, bool twoColour);

}  // namespace setcard
