// SPDX-FileCopyrightText: 2026 KT5200 tool suite authors
// SPDX-License-Identifier: GPL-3.0-or-later
//
// A bitmap file as the test page's download reads it: loaded as a Windows bitmap
// under the download's size limits, then packed into the picture planes.
// Whatever the file holds, packing stays inside the planes and the result is
// the offset the packer promises.
#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <array>
#include <cstdlib>
#include <cstring>

#include "setcard/pictures/ColumnBitmap.h"
#include "setcard/pictures/PictureDownload.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  QBuffer device(&bytes);
  device.open(QIODevice::ReadOnly);
  QImage image;
  if (!setcard::readTestPicture(device, &image).isEmpty()) return 0;
  if (image.width() > setcard::kMaxPictureSide || image.height() > setcard::kMaxPictureSide) std::abort();

  constexpr uint16_t kColumns = setcard::kPictureColumns, kRows = setcard::kPictureRows;
  constexpr size_t kPlanes = setcard::kPlanesSize, kGuard = 64;
  std::array<uint8_t, kPlanes + 2 * kGuard> buffer;
  buffer.fill(0xA5);
  const setcard::ImagePixelSource pixels(image);
  const auto width = static_cast<uint16_t>(image.width());
  const auto height = static_cast<uint16_t>(image.height());
  const int32_t result =
      setcard::PackColumnBitmap(pixels, buffer.data() + kGuard, width, height, kColumns, kRows, true);
  const int32_t columns = width < kColumns ? width : kColumns;
  if (result != setcard::greenPlaneOffset(kColumns, kRows) + columns * setcard::bytesPerColumn(height, kRows))
    std::abort();
  for (size_t i = 0; i < kGuard; ++i)
    if (buffer[i] != 0xA5 || buffer[kGuard + kPlanes + i] != 0xA5) std::abort();
  // The generic path over the interface gives the same planes.
  std::array<uint8_t, kPlanes> again;
  again.fill(0xA5);
  const setcard::PixelSource& generic = pixels;
  if (setcard::PackColumnBitmap(generic, again.data(), width, height, kColumns, kRows, true) != result) std::abort();
  if (std::memcmp(again.data(), buffer.data() + kGuard, static_cast<size_t>(result)) != 0) std::abort();
  return 0;
}
