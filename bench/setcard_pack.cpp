// SPDX-FileCopyrightText: 2026 KT5200 tool suite authors
// SPDX-License-Identifier: GPL-3.0-or-later
//
// Packing a 192 x 24 two-colour picture from a QImage (the pixel source made
// from the image included), against a plain loop that only reads the same
// pixels column by column, in the order of the card's planes. Both sides run
// alternately over the same image in every iteration; the counter
// pack_vs_read is the median of the per-pair ratios (see bench_support.h).
// Goal: pack_vs_read at most 1.5.
#include <benchmark/benchmark.h>

#include <QImage>
#include <cstdint>
#include <vector>

#include "bench_support.h"
#include "setcard/pictures/ColumnBitmap.h"

namespace {

QImage testPicture() {
  QImage image(192, 24, QImage::Format_RGB32);
  const QRgb colours[] = {qRgb(255, 0, 0), qRgb(0, 128, 0), qRgb(255, 255, 0), qRgb(255, 255, 255)};
  for (int y = 0; y < 24; ++y)
    for (int x = 0; x < 192; ++x) image.setPixel(x, y, colours[(x * 5 + y * 3 + x / 7) % 4]);
  return image;
}

// Column by column, read every pixel once and fold it into a sum.
void readPixels(const QImage& image) {
  const uchar* bits = image.constBits();
  const qsizetype stride = image.bytesPerLine();
  uint32_t sum = 0;
  for (int x = 0; x < 192; ++x)
    for (int y = 0; y < 24; ++y) sum += reinterpret_cast<const uint32_t*>(bits + y * stride)[x];
  benchmark::DoNotOptimize(sum);
}

// viaInterface: pack through the PixelSource interface, as a caller holding
// any pixel source does (a QImage source then takes the same row path).
void packAgainstRead(benchmark::State& state, bool viaInterface) {
  const QImage image = testPicture();
  std::vector<uint8_t> buffer(1152);
  bench::PairedRatio ratio(4);
  const auto pack = [&] {
    const setcard::ImagePixelSource source(image);
    int32_t n;
    if (viaInterface)
      n = setcard::PackColumnBitmap(static_cast<const setcard::PixelSource&>(source), buffer.data(), 192, 24, 192, 24,
                                    true);
    else
      n = setcard::PackColumnBitmap(source, buffer.data(), 192, 24, 192, 24, true);
    benchmark::DoNotOptimize(n);
    benchmark::ClobberMemory();
  };
  const auto read = [&] { readPixels(image); };
  for (auto _ : state) ratio.pair(pack, read);
  ratio.report(state, "pack_vs_read");
  state.counters["goal_pack_vs_read"] = 1.5;
}

void BM_SetcardPackVsRead192x24(benchmark::State& state) { packAgainstRead(state, false); }
BENCHMARK(BM_SetcardPackVsRead192x24)->Apply(bench::minMaxStatistics);

void BM_SetcardPackVsRead192x24ViaInterface(benchmark::State& state) { packAgainstRead(state, true); }
BENCHMARK(BM_SetcardPackVsRead192x24ViaInterface)->Apply(bench::minMaxStatistics);

}  // namespace
