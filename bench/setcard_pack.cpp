// Packing a 192 x 24 two-colour picture from a QImage, against a plain loop
// that only reads the same pixels in the same order. Goal: at most 1.5 times
// the plain loop.
#include <benchmark/benchmark.h>

#include <QImage>
#include <cstdint>
#include <vector>

#include "setcard/ColumnBitmap.h"

namespace {

QImage testPicture() {
  QImage image(192, 24, QImage::Format_RGB32);
  const QRgb colours[] = {qRgb(255, 0, 0), qRgb(0, 128, 0), qRgb(255, 255, 0), qRgb(255, 255, 255)};
  for (int y = 0; y < 24; ++y)
    for (int x = 0; x < 192; ++x) image.setPixel(x, y, colours[(x * 5 + y * 3 + x / 7) % 4]);
  return image;
}

void BM_SetcardPackTwoColour192x24(benchmark::State& state) {
  const QImage image = testPicture();
  std::vector<uint8_t> buffer(1152);
  for (auto _ : state) {
    const setcard::ImagePixelSource source(image);
    benchmark::DoNotOptimize(setcard::PackColumnBitmap(source, buffer.data(), 192, 24, 192, 24, true));
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * 192 * 24);
}
BENCHMARK(BM_SetcardPackTwoColour192x24);

// The same through the pixel-source interface (one virtual call a pixel).
void BM_SetcardPackTwoColour192x24ViaInterface(benchmark::State& state) {
  const QImage image = testPicture();
  std::vector<uint8_t> buffer(1152);
  for (auto _ : state) {
    const setcard::ImagePixelSource source(image);
    const setcard::PixelSource& any = source;
    benchmark::DoNotOptimize(setcard::PackColumnBitmap(any, buffer.data(), 192, 24, 192, 24, true));
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * 192 * 24);
}
BENCHMARK(BM_SetcardPackTwoColour192x24ViaInterface);

// Baseline: column by column, read every pixel once and fold it into a sum.
void BM_SetcardReadPixels192x24(benchmark::State& state) {
  const QImage image = testPicture();
  for (auto _ : state) {
    const uchar* bits = image.constBits();
    const qsizetype stride = image.bytesPerLine();
    uint32_t sum = 0;
    for (int x = 0; x < 192; ++x)
      for (int y = 0; y < 24; ++y) sum += reinterpret_cast<const uint32_t*>(bits + y * stride)[x];
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * 192 * 24);
}
BENCHMARK(BM_SetcardReadPixels192x24);

}  // namespace
