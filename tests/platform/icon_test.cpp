// Icons by resource id: from a table of pixel maps registered by the program, else from the Qt
// resource files of the program (here, the test's own).

#include <gtest/gtest.h>

#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <array>
#include <string_view>

#include "platform/icon.h"

namespace orvanto {
namespace {

TEST(Icon, LoadsBothImagesOnceAndForAll) {
  HICON icon = LoadIcon(901);
  ASSERT_NE(icon, nullptr);
  EXPECT_EQ(LoadIcon(901), icon);  // one shared icon
  const QList<QSize> sizes = icon->availableSizes();
  EXPECT_TRUE(sizes.contains(QSize(32, 32)));
  EXPECT_TRUE(sizes.contains(QSize(16, 16)));
  // The small image is the one drawn at the small size.
  EXPECT_EQ(icon->pixmap(16, 16).toImage().pixelColor(8, 8), QColor(Qt::blue));
}

TEST(Icon, NoneForAMissingResource) { EXPECT_EQ(LoadIcon(902), nullptr); }

// The test's own table, registered as a resource script registers the program's: 903 with a
// 4 x 3 and a 2 x 2 image, 904 with an image without rows.
constexpr std::array kLegend = {
    IconColour{'r', 0xFFFF0000}, IconColour{'b', 0x800000FF},  // half transparent
};
// clang-format off
constexpr std::array<std::string_view, 3> kWide = {
    "rrbb",
    "rx",    // an unknown character, then two pixels the row leaves out
    "brbrr", // one character more than the first row
};
// clang-format on
constexpr std::array<std::string_view, 2> kSmall = {"bb", "bb"};
constexpr std::array kImages903 = {IconImage{kWide, kLegend}, IconImage{kSmall, kLegend}};
constexpr std::array kImages904 = {IconImage{{}, kLegend}};
constexpr std::array kTestIcons = {IconResource{903, kImages903}, IconResource{904, kImages904}};
const IconTable kTestIconTable{kTestIcons};

TEST(IconTable, GivesEachImageItsPixelsAndTheRestTransparent) {
  HICON icon = LoadIcon(903);
  ASSERT_NE(icon, nullptr);
  EXPECT_EQ(LoadIcon(903), icon);
  const QList<QSize> sizes = icon->availableSizes();
  EXPECT_EQ(sizes.size(), 2);
  EXPECT_TRUE(sizes.contains(QSize(4, 3)));
  EXPECT_TRUE(sizes.contains(QSize(2, 2)));

  const QImage wide = icon->pixmap(QSize(4, 3)).toImage().convertToFormat(QImage::Format_ARGB32);
  ASSERT_EQ(wide.size(), QSize(4, 3));
  const QRgb red = 0xFFFF0000;
  const QRgb blue = 0x800000FF;
  // clang-format off
  const QRgb expected[3][4] = {
      {red,  red, blue, blue},
      {red,  0,   0,    0},
      {blue, red, blue, red},
  };
  // clang-format on
  for (int y = 0; y < 3; ++y) {
    for (int x = 0; x < 4; ++x) {
      const QRgb pixel = wide.pixel(x, y);
      if (expected[y][x] == 0) {
        EXPECT_EQ(qAlpha(pixel), 0) << x << "," << y;
      } else {
        EXPECT_EQ(pixel, expected[y][x]) << x << "," << y;
      }
    }
  }
  const QImage small = icon->pixmap(QSize(2, 2)).toImage().convertToFormat(QImage::Format_ARGB32);
  EXPECT_EQ(small.pixel(1, 1), blue);
}

TEST(IconTable, AnIconWithoutPixelsIsNone) { EXPECT_EQ(LoadIcon(904), nullptr); }

}  // namespace
}  // namespace orvanto
