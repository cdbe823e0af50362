// Dialog units and the dialog font.

#include "platform/dialog_units.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QString>
#include <algorithm>
#include <cstdint>
#include <cstdlib>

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

QFont DialogFont(const DialogTemplate& dialogTemplate) {
  QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
  if ((dialogTemplate.style & DS_SETFONT) != 0 && dialogTemplate.fontPoints > 0) {
    // No style hint: the desktop's family is there already, and a hint costs Qt a second
    // search for fallback fonts and a font engine of its own, about a tenth of the start-up.
    font.setPointSize(dialogTemplate.fontPoints);
    font.setWeight(QFont::Normal);
    font.setItalic(false);
  }
  return font;
}

}  // namespace orvanto
