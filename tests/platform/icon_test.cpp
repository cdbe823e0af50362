// Icons by resource id from the Qt resources of the program (here, the test's own).

#include <gtest/gtest.h>

#include <QIcon>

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

}  // namespace
}  // namespace orvanto
