// SPDX-FileCopyrightText: 2026 KT5200 tool suite authors
// SPDX-License-Identifier: GPL-3.0-or-later
//
// The column bitmap packer: the documented examples as one table, then
// properties over random small pictures.
#include <gtest/gtest.h>

#include <QImage>
#include <map>
#include <random>
#include <utility>
#include <vector>

#include "setcard/pictures/ColumnBitmap.h"

namespace setcard {
namespace {

// Checks PackColumnBitmap by filling a buffer with one known byte, packing into it and comparing
// every byte, so both wrong bits and stray writes show. Fixed cases state their expected bytes
// outright, while the random rounds work them out from the pixels with a second, simpler model of
// the layout. Both run the same picture through MapSource and through ImagePixelSource, which must
// agree. A last test checks the colours ImagePixelSource itself answers.
constexpr uint8_t kUntouched = 0xAA;
// Lights neither plane, so it serves as the background of pictures whose lit pixels are listed one
// by one.
constexpr uint32_t kWhite = 0xFFFFFF;

// A picture given as a background colour plus some coloured pixels.
class MapSource final : public PixelSource {
 public:
  MapSource(int width, int height, uint32_t background) : width_(width), height_(height), background_(background) {}
  void set(int x, int y, uint32_t colour) { pixels_[{x, y}] = colour; }
  uint32_t colourAt(int x, int y) const override {
    // The range is tested before the map, so a pixel set outside the picture is never seen.
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return kColourOutside;
    auto it = pixels_.find({x, y});
    return it == pixels_.end() ? background_ : it->second;
  }

 private:
  int width_, height_;
  uint32_t background_;
  std::map<std::pair<int, int>, uint32_t> pixels_;
};

struct Write {
  // Counted from the start of the buffer, not of a plane: the green plane of a 192 x 24 limit
  // begins at 576.
  int offset;
  std::vector<uint8_t> bytes;
};

struct PackCase {
  const char* name;
  int width, height;
  uint32_t background;
  std::vector<std::tuple<int, int, uint32_t>> pixels;
  // When false, only the red plane is expected, and a yellow or green pixel counts as off.
  bool twoColour;
  // The offset just past the last plane written, not the number of bytes written: two planes of 4
  // bytes end at 576 + 4 = 580.
  int32_t result;
  std::vector<Write> writes;  // everything else keeps kUntouched
};

std::vector<uint8_t> filled(int n, uint8_t v) { return std::vector<uint8_t>(static_cast<size_t>(n), v); }

std::vector<std::tuple<int, int, uint32_t>> outsideLimits() {
  // Lit pixels only right of column 191 and below row 23.
  std::vector<std::tuple<int, int, uint32_t>> out;
  // Together the two loops cover a 250 x 40 picture except its top left 192 x 24 pixels, so a
  // single set bit in the result means that a pixel was taken from beyond a limit.
  for (int x = 192; x < 250; ++x)
    for (int y = 0; y < 40; ++y) out.emplace_back(x, y, kColourYellow);
  for (int x = 0; x < 192; ++x)
    for (int y = 24; y < 40; ++y) out.emplace_back(x, y, kColourRed);
  return out;
}

// A column takes one byte per eight rows, rounded up, with the topmost row in bit 0. In the 2 x 9
// cases column 0 has red in rows 0 and 7, giving 0x01 + 0x80 = 0x81, and row 8 starts a second
// byte. Yellow there sets bit 0 in both planes, or nothing with a single colour. Two columns of
// two bytes end at 4, and the green plane starts at 24 / 8 * 192 = 576 however small the picture
// is.
const std::vector<PackCase>& packCases() {
  static const std::vector<PackCase> cases = {
      {"TwoByNineSingleColour",
       2,
       9,
       kWhite,
       {{0, 0, kColourRed}, {0, 7, kColourRed}, {0, 8, kColourYellow}},
       false,
       4,
       {{0, {0x81, 0x00, 0x00, 0x00}}}},
      {"TwoByNineTwoColourLeavesGapUntouched",
       2,
       9,
       kWhite,
       {{0, 0, kColourRed}, {0, 7, kColourRed}, {0, 8, kColourYellow}},
       true,
       580,
       {{0, {0x81, 0x01, 0x00, 0x00}}, {576, {0x00, 0x01, 0x00, 0x00}}}},
      {"FullSizeRedFillsRedPlane",
       192,
       24,
       kColourRed,
       {},
       true,
       1152,
       {{0, filled(576, 0xFF)}, {576, filled(576, 0)}}},
      {"FullSizeYellowFillsBothPlanes",
       192,
       24,
       kColourYellow,
       {},
       true,
       1152,
       {{0, filled(576, 0xFF)}, {576, filled(576, 0xFF)}}},
      {"LargerPictureIgnoresPixelsBeyondLimits",
       250,
       40,
       kWhite,
       outsideLimits(),
       true,
       1152,
       {{0, filled(576, 0)}, {576, filled(576, 0)}}},
      {"LargerPictureKeepsPixelsInsideLimits",
       250,
       40,
       kColourGreen,
       {},
       true,
       1152,
       {{0, filled(576, 0)}, {576, filled(576, 0xFF)}}},
      {"HundredBySixteenUsesTwoBytesPerColumn",
       100,
       16,
       kColourRed,
       {},
       true,
       776,
       {{0, filled(200, 0xFF)}, {576, filled(200, 0)}}},
      {"HundredBySixteenSingleColour", 100, 16, kColourYellow, {}, false, 200, {{0, filled(200, 0)}}},
      {"LowPictureLeavesLastGroupBitsClear", 1, 3, kColourRed, {}, true, 577, {{0, {0x07}}, {576, {0x00}}}},
      {"WidthZeroSingleColourWritesNothing", 0, 24, kColourRed, {}, false, 0, {}},
      {"WidthZeroTwoColourReturnsGreenOffset", 0, 24, kColourRed, {}, true, 576, {}},
      {"HeightZeroSingleColourWritesNothing", 50, 0, kColourRed, {}, false, 0, {}},
      {"HeightZeroTwoColourReturnsGreenOffset", 50, 0, kColourRed, {}, true, 576, {}},
      {"NearRedIsOffInTwoColour", 1, 1, 0x0000FE, {}, true, 577, {{0, {0x00}}, {576, {0x00}}}},
      {"NearRedIsOffInSingleColour", 1, 1, 0x0000FE, {}, false, 1, {{0, {0x00}}}},
      {"FullGreenIsOffInTwoColour", 1, 1, 0x00FF00, {}, true, 577, {{0, {0x00}}, {576, {0x00}}}},
      {"FullGreenIsOffInSingleColour", 1, 1, 0x00FF00, {}, false, 1, {{0, {0x00}}}},
      {"YellowIsOffInSingleColour", 1, 1, kColourYellow, {}, false, 1, {{0, {0x00}}}},
      {"YellowLightsBothPlanes", 1, 1, kColourYellow, {}, true, 577, {{0, {0x01}}, {576, {0x01}}}},
      {"HalfGreenIsOffInSingleColour", 1, 1, kColourGreen, {}, false, 1, {{0, {0x00}}}},
      {"HalfGreenLightsGreenPlane", 1, 1, kColourGreen, {}, true, 577, {{0, {0x00}}, {576, {0x01}}}},
      {"RedLightsRedPlaneInSingleColour", 1, 1, kColourRed, {}, false, 1, {{0, {0x01}}}},
      {"BottomPixelOfGroupIsTopBit", 1, 8, kWhite, {{0, 7, kColourRed}}, false, 1, {{0, {0x80}}}},
  };
  return cases;
}

// The packer's colours keep red in the lowest byte, QRgb keeps blue there: 0x030201 becomes
// qRgb(1, 2, 3).
QRgb toQRgb(uint32_t bgr) { return qRgb(int(bgr & 0xFF), int((bgr >> 8) & 0xFF), int((bgr >> 16) & 0xFF)); }

QImage toImage(int width, int height, uint32_t background, const std::vector<std::tuple<int, int, uint32_t>>& pixels) {
  // Eight bits a channel keep near misses such as 0x0000FE distinct from full red; a 16-bit format
  // would round them together. A width or height of zero gives a null image, and the cases with
  // such a size list no pixels to set.
  QImage image(width, height, QImage::Format_RGB32);
  image.fill(toQRgb(background));
  for (const auto& [x, y, colour] : pixels) image.setPixel(x, y, toQRgb(colour));
  return image;
}

// Each example runs through a plain pixel source and through a QImage.
enum class Via { PixelSource, Image };
using PackParam = std::tuple<PackCase, Via>;
// GoogleTest finds this through the namespace of the tuple's element types and prints the case
// name instead of the whole tuple.
void PrintTo(const PackParam& p, std::ostream* os) { *os << std::get<0>(p).name; }

class SetcardPackTable : public ::testing::TestWithParam<PackParam> {};

TEST_P(SetcardPackTable, writesExactlyThePlanesAndReturnsTheirEnd) {
  const auto& [c, via] = GetParam();
  // The two planes end at 1152 at the latest, which leaves 248 bytes behind them to show an
  // overrun.
  std::vector<uint8_t> buffer(1400, kUntouched);
  std::vector<uint8_t> expected = buffer;
  // Laid over a copy of the filled buffer, so the gap between short planes is expected to keep its
  // fill.
  for (const Write& w : c.writes) std::copy(w.bytes.begin(), w.bytes.end(), expected.begin() + w.offset);

  int32_t result = 0;
  const auto w = static_cast<uint16_t>(c.width);
  const auto h = static_cast<uint16_t>(c.height);
  if (via == Via::PixelSource) {
    MapSource source(c.width, c.height, c.background);
    for (const auto& [x, y, colour] : c.pixels) source.set(x, y, colour);
    result = PackColumnBitmap(static_cast<const PixelSource&>(source), buffer.data(), w, h, 192, 24, c.twoColour);
  } else {
    const ImagePixelSource source(toImage(c.width, c.height, c.background, c.pixels));
    result = PackColumnBitmap(source, buffer.data(), w, h, 192, 24, c.twoColour);
  }
  EXPECT_EQ(result, c.result);
  // Stops at the first wrong byte instead of reporting hundreds; the casts make the values print
  // as numbers, not characters.
  for (size_t i = 0; i < buffer.size(); ++i) ASSERT_EQ(int(buffer[i]), int(expected[i])) << "byte at offset " << i;
}

INSTANTIATE_TEST_SUITE_P(Examples, SetcardPackTable,
                         ::testing::Combine(::testing::ValuesIn(packCases()),
                                            ::testing::Values(Via::PixelSource, Via::Image)),
                         [](const auto& info) {
                           // GoogleTest requires unique test names of letters, digits and
                           // underscores. The suffix separates the two runs of a case, so the case
                           // names themselves must differ and hold no spaces or dashes.
                           return std::string(std::get<0>(info.param).name) +
                                  (std::get<1>(info.param) == Via::Image ? "FromImage" : "");
                         });

TEST(SetcardPacker, neverReadsBeyondTheLimits) {
  struct Recording final : PixelSource {
    // Counts reads rather than checking output, because a pixel read beyond the limits and then
    // dropped would leave the buffer correct.
    uint32_t colourAt(int x, int y) const override {
      if (x >= 192 || y >= 24) ++beyond;
      return kWhite;
    }
    // Mutable because colourAt is const.
    mutable int beyond = 0;
  } source;
  std::vector<uint8_t> buffer(1152);
  PackColumnBitmap(static_cast<const PixelSource&>(source), buffer.data(), 400, 60, 192, 24, true);
  EXPECT_EQ(source.beyond, 0);
}

// Random pictures, through a plain pixel source and through a QImage: every
// bit matches its pixel's class, nothing outside the planes changes, the result
// is the end of the last plane. The size passed may exceed the picture; pixels
// outside it are off.
TEST(SetcardPacker, randomPicturesLightExactlyTheirBits) {
  // The fixed seed repeats the same pictures on each run with the same standard library; the
  // distributions may draw differently in another one.
  std::mt19937 random(20261231);
  // The exact colours stand beside near misses such as 0x008001, one step of red away from green,
  // which must stay off.
  const uint32_t palette[] = {kColourRed, kColourGreen, kColourYellow, kWhite,  0x0000FE,
                              0x00FF00,   0x000000,     0x008001,      0xFF00FF};
  for (int round = 0; round < 600; ++round) {
    const int pictureWidth = std::uniform_int_distribution<int>(0, round % 3 == 0 ? 220 : 30)(random);
    const int pictureHeight = std::uniform_int_distribution<int>(0, 40)(random);
    // The cycles of 2, 3 and 5 rounds share no factor, so each mix of colour mode, wide picture
    // and oversized request comes up within 30 rounds.
    const bool larger = round % 5 == 0;
    const int width = pictureWidth + (larger ? std::uniform_int_distribution<int>(0, 9)(random) : 0);
    const int height = pictureHeight + (larger ? std::uniform_int_distribution<int>(0, 9)(random) : 0);
    const uint16_t columnLimit =
        static_cast<uint16_t>(std::uniform_int_distribution<int>(1, round % 3 == 0 ? 200 : 32)(random));
    // Whole groups of eight rows, 8 to 32, so that rowLimit / 8 below loses nothing.
    const uint16_t rowLimit = static_cast<uint16_t>(8 * std::uniform_int_distribution<int>(1, 4)(random));
    const bool twoColour = (round % 2) == 0;
    MapSource source(pictureWidth, pictureHeight, kWhite);
    QImage image(pictureWidth, pictureHeight, QImage::Format_RGB32);
    std::map<std::pair<int, int>, uint32_t> colours;
    for (int x = 0; x < pictureWidth; ++x)
      for (int y = 0; y < pictureHeight; ++y) {
        const uint32_t colour = palette[std::uniform_int_distribution<int>(0, 8)(random)];
        source.set(x, y, colour);
        image.setPixel(x, y, toQRgb(colour));
        colours[{x, y}] = colour;
      }

    // The green plane's place depends on the limits alone, never on the picture's size.
    const int green = (rowLimit / 8) * columnLimit;
    // Nine rows need (9 + 7) / 8 = 2 bytes, but never more than the row limit allows; a height of
    // zero needs none.
    const int perColumn = std::min((height + 7) / 8, rowLimit / 8);
    const int columns = std::min<int>(width, columnLimit);
    const int planeBytes = perColumn * columnLimit;
    // Room for the widest plane the column limit allows, plus 64 bytes in which an overrun would
    // show.
    const size_t size = static_cast<size_t>(green + planeBytes + 64);
    for (Via via : {Via::PixelSource, Via::Image}) {
      std::vector<uint8_t> buffer(size, kUntouched);
      const auto w = static_cast<uint16_t>(width);
      const auto h = static_cast<uint16_t>(height);
      const int32_t result =
          via == Via::PixelSource
              ? PackColumnBitmap(static_cast<const PixelSource&>(source), buffer.data(), w, h, columnLimit, rowLimit,
                                 twoColour)
              : PackColumnBitmap(ImagePixelSource(image), buffer.data(), w, h, columnLimit, rowLimit, twoColour);
      SCOPED_TRACE(::testing::Message() << "round " << round << (via == Via::Image ? " image " : " source ") << width
                                        << "x" << height << " limits " << columnLimit << "x" << rowLimit
                                        << (twoColour ? " two" : " single"));
      // For example, width 20 and height 9 with limits 16 x 24 and two colours: green is 3 * 16 =
      // 48, 16 columns of 2 bytes follow, and the result is 80.
      ASSERT_EQ(result, (twoColour ? green : 0) + columns * perColumn);

      auto lit = [&](int x, int y, bool greenPlane) {
        // Must come before the lookup, since at() throws for a pixel that was never stored. It
        // covers both an oversized request and the unused rows of the last group, such as rows 9
        // to 15 of a picture 9 high.
        if (x >= pictureWidth || y >= pictureHeight || y >= rowLimit) return false;
        const uint32_t c = colours.at({x, y});
        if (!twoColour) return !greenPlane && c == kColourRed;
        return greenPlane ? (c == kColourGreen || c == kColourYellow) : (c == kColourRed || c == kColourYellow);
      };
      std::vector<bool> written(buffer.size(), false);
      for (int plane = 0; plane < (twoColour ? 2 : 1); ++plane)
        for (int x = 0; x < columns; ++x)
          for (int g = 0; g < perColumn; ++g) {
            // Columns follow one another without padding: with 2 bytes a column, column 3 has its
            // second byte at 3 * 2 + 1 = 7, holding rows 8 to 15.
            const int offset = (plane ? green : 0) + x * perColumn + g;
            written[static_cast<size_t>(offset)] = true;
            for (int k = 0; k < 8; ++k)
              ASSERT_EQ(((buffer[static_cast<size_t>(offset)] >> k) & 1) != 0, lit(x, 8 * g + k, plane == 1))
                  << "plane " << plane << " pixel " << x << "," << 8 * g + k;
          }
      // With a single colour the whole green area counts as outside and must keep its fill.
      for (size_t i = 0; i < buffer.size(); ++i)
        if (!written[i]) {
          ASSERT_EQ(buffer[i], kUntouched) << "offset " << i << " outside the planes changed";
        }
    }
  }
}

struct ImageColourCase {
  QImage::Format format;
  QRgb rgb;
  uint32_t expected;
};

// A QImage answers 0x00BBGGRR whatever its storage format; outside it matches no colour.
TEST(SetcardImagePixelSource, answersColoursAsBlueGreenRed) {
  // The 16-bit format is tried with full red only, because its 5 or 6 bits a channel could not
  // give back a value such as 1, 2, 3.
  const ImageColourCase cases[] = {
      {QImage::Format_RGB32, qRgb(255, 0, 0), kColourRed},       {QImage::Format_RGB32, qRgb(0, 128, 0), kColourGreen},
      {QImage::Format_RGB888, qRgb(255, 255, 0), kColourYellow}, {QImage::Format_RGB16, qRgb(255, 0, 0), kColourRed},
      {QImage::Format_ARGB32, qRgb(1, 2, 3), 0x030201},          {QImage::Format_RGB888, qRgb(0, 0, 255), 0xFF0000},
  };
  for (const ImageColourCase& c : cases) {
    QImage image(3, 2, c.format);
    image.fill(Qt::white);
    // The last column and row of a 3 x 2 image: swapped coordinates would fall outside it and fail
    // the check.
    image.setPixel(2, 1, c.rgb);
    const ImagePixelSource source(image);
    EXPECT_EQ(source.colourAt(2, 1), c.expected) << "format " << int(c.format);
    EXPECT_EQ(source.colourAt(0, 0), kWhite);
    // One step past the right, bottom, left and top edges.
    for (auto [x, y] : {std::pair{3, 0}, {0, 2}, {-1, 0}, {0, -1}}) EXPECT_EQ(source.colourAt(x, y), kColourOutside);
  }
}

}  // namespace
}  // namespace setcard
