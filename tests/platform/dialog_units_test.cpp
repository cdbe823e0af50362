// Dialog units: MulDiv's rounding and the dialog font's rule, without a window. The tests'
// desktop is DejaVu Sans at 96 DPI; other desktops are the layout matrix's (tests/ui).

#include "platform/dialog_units.h"

#include <gtest/gtest.h>

#include <QFont>
#include <QFontDatabase>
#include <QFontInfo>
#include <climits>

#include "platform/win_types.h"

namespace orvanto {
namespace {

TEST(MulDiv, RoundsHalvesAwayFromZeroWithoutOverflow) {
  struct Case {
    int a, b, c, result;
  };
  // clang-format off
  const Case cases[] = {
      {512, 7, 4, 896}, {351, 13, 8, 570}, {90, 7, 4, 158}, {30, 7, 4, 53}, {3, 1, 2, 2},
      {-3, 1, 2, -2}, {3, -1, 2, -2}, {3, 1, -2, -2}, {-3, -1, -2, -2}, {5, 1, 0, 0},
      {INT_MAX, INT_MAX, 1, INT_MAX}, {INT_MIN, INT_MAX, 1, INT_MIN}, {INT_MAX, INT_MAX, INT_MAX, INT_MAX},
  };
  // clang-format on
  for (const Case& c : cases) {
    EXPECT_EQ(MulDiv(c.a, c.b, c.c), c.result) << c.a << " * " << c.b << " / " << c.c;
  }
}

DialogTemplate TemplateWithFont(std::uint32_t style, int points) {
  return {1, "", 0, 0, 100, 100, WS_POPUP | style, 0, 0, points, "MS Sans Serif", {}};
}

// On the desktop the windows were laid out on, the font is what it always was: 8 points at 96
// DPI, 11 pixels of DejaVu Sans, with base units of 7 x 13 (the main window 896 x 570).
TEST(DialogFont, KeepsTheLayoutsOwnUnitsOnTheDesktopItWasLaidOutOn) {
  const QFont font = DialogFont(TemplateWithFont(DS_SETFONT, 8));
  EXPECT_EQ(QFontInfo(font).family(), "DejaVu Sans");
  EXPECT_EQ(font.pixelSize(), 11);
  const DialogBaseUnits units = BaseUnitsOf(font);
  EXPECT_EQ(units.x, 7);
  EXPECT_EQ(units.y, 13);
  EXPECT_EQ(font.weight(), QFont::Normal);
  EXPECT_FALSE(font.italic());
}

// Sized in pixels, so that no font DPI changes it, within what the layout allows around the
// reference units scaled for the template's size: x the reference or one less, y one either way.
TEST(DialogFont, OtherSizesKeepNearTheScaledReference) {
  struct Case {
    int points;
    int referenceX, referenceY;
  };
  // clang-format off
  const Case cases[] = {
      {6, 5, 10}, {8, 7, 13}, {9, 8, 15}, {10, 9, 16}, {12, 11, 20}, {24, 21, 39},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.points);
    const QFont font = DialogFont(TemplateWithFont(DS_SETFONT, c.points));
    EXPECT_GT(font.pixelSize(), 0);
    const DialogBaseUnits units = BaseUnitsOf(font);
    EXPECT_GE(units.x, c.referenceX - 1);
    EXPECT_LE(units.x, c.referenceX);
    EXPECT_GE(units.y, c.referenceY - 1);
    EXPECT_LE(units.y, c.referenceY + 1);
  }
}

// A template without a font of its own, or with a size that is none, keeps the desktop's font;
// absurd sizes still give a font, quickly.
TEST(DialogFont, TemplatesWithoutAUsableSizeGetAFontAllTheSame) {
  const QFont desktop = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
  EXPECT_EQ(DialogFont(TemplateWithFont(0, 8)), desktop);
  EXPECT_EQ(DialogFont(TemplateWithFont(DS_SETFONT, 0)), desktop);
  EXPECT_EQ(DialogFont(TemplateWithFont(DS_SETFONT, -8)), desktop);
  for (int points : {1, 1000, INT_MAX}) {
    SCOPED_TRACE(points);
    const QFont font = DialogFont(TemplateWithFont(DS_SETFONT, points));
    EXPECT_GT(font.pixelSize(), 0);
    const DialogBaseUnits units = BaseUnitsOf(font);
    EXPECT_GE(units.x, 1);
    EXPECT_GE(units.y, 1);
  }
}

}  // namespace
}  // namespace orvanto
