#pragma once
// Dialog units and the dialog font: how a template's positions in dialog units become pixels
// on this desktop. The windows use it to lay out their controls, and anything that paints what
// a window paints (the chart on an image) uses it to paint in the window's font.

#include <QFont>

#include "platform/resources.h"

namespace orvanto {

// a * b / c rounded to the nearest integer, halves away from zero, in 64-bit arithmetic;
// 0 when c is 0.
int MulDiv(int a, int b, int c);

// Horizontal and vertical dialog base units of a font, in pixels: the average width of the 52
// letters A-Z a-z, rounded, and the font's height. One horizontal dialog unit is x / 4 pixels,
// one vertical unit y / 8.
struct DialogBaseUnits {
  int x;
  int y;
};
DialogBaseUnits BaseUnitsOf(const QFont& font);

// The template's font on this desktop: its point size in the desktop's sans-serif family (the
// face names of the templates are those of another system).
QFont DialogFont(const DialogTemplate& dialogTemplate);

}  // namespace orvanto
