// Dialog units and the dialog font.
//
// How the dialog font is chosen. The windows paint pictures at fixed logical pixels beside
// their controls: the main window its chart (title at y 210, plot to x 740, caption at y 515,
// labels to x 760), the box calculator its sketch (from x 280, down to y 280 and a line of
// text). Those were laid out around controls placed with the base units of the templates' 8-point
// font at 96 DPI in DejaVu Sans, 7 x 13. So the font is chosen for its base units:
//
// - By pixel size, never by point size. Pictures and layout are both in logical pixels, so the
//   desktop's font DPI must not come into it: Qt turns a DPI of 96 or more into a device-pixel
//   ratio that scales the whole window alike, but a lower one would shrink font and layout and
//   cut the pictures off.
// - In the family of the desktop's general font (its size is not used: the template gives it).
// - At the size whose base units are nearest the reference (7 x 13 at 8 points, scaled for other
//   sizes; nearest by the relative difference, summed over both axes), among the sizes whose
//   units are within what the layouts allow: x the reference or one less, y the reference or one
//   either way. At 8 points: an x of 5 makes the main window 640 pixels wide, short of the chart,
//   and one of 8 puts the box calculator's check boxes (to 155 units, 310 pixels) over its
//   sketch; a y of 11 makes the main window 483 pixels high, short of the chart's caption, and
//   one of 15 brings its group boxes (to 115 units) down to y 216, over the chart's title.
// - A family none of whose sizes gives such units (letters too narrow for its line height, say)
//   gives way to DejaVu Sans, then Liberation Sans. Should none of them fit, the desktop's family
//   at its nearest size.
//
// The base units grow with the pixel size, so the sizes that fit are one run of sizes: the search
// measures the template's size at 96 DPI first (on the default desktop, DejaVu Sans, that is the
// answer: 11 pixels, the 8 points it always was), jumps to the size the line height predicts,
// steps towards the run and then along it. A few measurements at most.

#include "platform/dialog_units.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <optional>

#include "platform/win_types.h"

namespace orvanto {

int MulDiv(int a, int b, int c) {
  if (c == 0) return 0;
  const std::int64_t product = static_cast<std::int64_t>(a) * b;
  const std::int64_t magnitude = (std::abs(product) + std::abs(static_cast<std::int64_t>(c)) / 2) /
                                 std::abs(static_cast<std::int64_t>(c));
  const std::int64_t result = ((product < 0) != (c < 0)) ? -magnitude : magnitude;
  return static_cast<int>(std::clamp<std::int64_t>(result, INT32_MIN, INT32_MAX));
}

DialogBaseUnits BaseUnitsOf(const QFont& font) {
  const QFontMetrics metrics(font);
  const int letters = metrics.horizontalAdvance(
      QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
  // The average over 52 letters, rounded: (sum / 26 + 1) / 2.
  return {std::max(1, (letters / 26 + 1) / 2), std::max(1, metrics.height())};
}

namespace {

// Base units of the templates' 8-point font where they were laid out.
constexpr DialogBaseUnits kReferenceUnits{7, 13};
constexpr int kReferencePoints = 8;
constexpr int kReferenceDpi = 96;
constexpr int kMinPixels = 4;
constexpr int kMaxPixels = 256;

struct SizedUnits {
  int pixels;
  DialogBaseUnits units;
};

DialogBaseUnits UnitsAt(QFont font, int pixels) {
  font.setPixelSize(pixels);
  return BaseUnitsOf(font);
}

bool Fits(DialogBaseUnits units, DialogBaseUnits reference) {
  return units.x >= reference.x - 1 && units.x <= reference.x && units.y >= reference.y - 1 &&
         units.y <= reference.y + 1;
}

double Distance(DialogBaseUnits units, DialogBaseUnits reference) {
  return std::abs(units.x - reference.x) / static_cast<double>(reference.x) +
         std::abs(units.y - reference.y) / static_cast<double>(reference.y);
}

// The size of the font's family whose units fit nearest the reference, if one fits. Every size
// measured is offered to `nearest`, which keeps the nearest of all, fitting or not.
std::optional<SizedUnits> NearestFit(const QFont& font, int startPixels, DialogBaseUnits reference,
                                     std::optional<SizedUnits>& nearest) {
  auto measure = [&](int pixels) {
    const SizedUnits sized{pixels, UnitsAt(font, pixels)};
    if (!nearest || Distance(sized.units, reference) < Distance(nearest->units, reference)) {
      nearest = sized;
    }
    return sized;
  };
  SizedUnits at = measure(startPixels);
  if (!Fits(at.units, reference)) {
    const int predicted =
        std::clamp(MulDiv(at.pixels, reference.y, at.units.y), kMinPixels, kMaxPixels);
    if (predicted != at.pixels) at = measure(predicted);
    int step = 0;
    while (!Fits(at.units, reference)) {
      const bool small = at.units.x < reference.x - 1 || at.units.y < reference.y - 1;
      const bool large = at.units.x > reference.x || at.units.y > reference.y + 1;
      const int direction = small ? 1 : -1;
      // Too small on one axis and too large on the other, or stepped over the run: none fits.
      if (small && large) return std::nullopt;
      if (step != 0 && direction != step) return std::nullopt;
      step = direction;
      if (at.pixels + step < kMinPixels || at.pixels + step > kMaxPixels) return std::nullopt;
      at = measure(at.pixels + step);
    }
  }
  SizedUnits best = at;
  for (int direction : {1, -1}) {
    for (int pixels = at.pixels + direction;
         Distance(best.units, reference) > 0.0 && pixels >= kMinPixels && pixels <= kMaxPixels;
         pixels += direction) {
      const SizedUnits next = measure(pixels);
      if (!Fits(next.units, reference)) break;
      if (Distance(next.units, reference) < Distance(best.units, reference)) best = next;
    }
  }
  return best;
}

}  // namespace

QFont DialogFont(const DialogTemplate& dialogTemplate) {
  QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
  if ((dialogTemplate.style & DS_SETFONT) == 0 || dialogTemplate.fontPoints <= 0) return font;
  font.setStyleHint(QFont::SansSerif);
  font.setWeight(QFont::Normal);
  font.setItalic(false);

  const int points = dialogTemplate.fontPoints;
  const DialogBaseUnits reference{std::max(1, MulDiv(kReferenceUnits.x, points, kReferencePoints)),
                                  std::max(1, MulDiv(kReferenceUnits.y, points, kReferencePoints))};
  const int startPixels = std::clamp(MulDiv(points, kReferenceDpi, 72), kMinPixels, kMaxPixels);

  std::optional<SizedUnits> nearest;
  if (const auto fit = NearestFit(font, startPixels, reference, nearest)) {
    font.setPixelSize(fit->pixels);
    return font;
  }
  QStringList tried{QFontInfo(font).family()};
  for (const QString& family : {QStringLiteral("DejaVu Sans"), QStringLiteral("Liberation Sans")}) {
    QFont fallback = font;
    fallback.setFamily(family);
    const QString resolved = QFontInfo(fallback).family();
    if (tried.contains(resolved)) continue;
    tried.append(resolved);
    std::optional<SizedUnits> unused;
    if (const auto fit = NearestFit(fallback, startPixels, reference, unused)) {
      fallback.setPixelSize(fit->pixels);
      return fallback;
    }
  }
  font.setPixelSize(nearest->pixels);
  return font;
}

}  // namespace orvanto
