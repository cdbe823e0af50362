// The box sketch: a 150-pixel front face with corners (300, 125) and (450, 275), edges receding
// 75 pixels right and up, the three hidden edges left out, and a 100-pixel disc in the middle of
// the front face.

#include "chart/box_sketch.h"

namespace orvanto {

void DrawBoxSketch(CDC& dc) {
  CPen edgePen;
  CPen rimPen;
  CBrush discBrush;
  edgePen.CreatePen(PS_SOLID, 2, RGB(220, 0, 0));
  rimPen.CreatePen(PS_SOLID, 2, RGB(100, 250, 40));
  discBrush.CreateSolidBrush(RGB(0, 0, 0));

  CPen* previousPen = dc.SelectObject(&rimPen);
  CBrush* previousBrush = dc.SelectObject(&discBrush);
  dc.Ellipse(325, 150, 425, 250);

  dc.SelectObject(&edgePen);
  dc.MoveTo(300, 275);  // front face
  dc.LineTo(450, 275);
  dc.LineTo(450, 125);
  dc.LineTo(300, 125);
  dc.LineTo(300, 275);
  dc.MoveTo(450, 275);  // lower right receding edge
  dc.LineTo(525, 200);
  dc.MoveTo(450, 125);  // upper right receding edge
  dc.LineTo(525, 50);
  dc.MoveTo(300, 125);  // upper left receding edge, back top, back right
  dc.LineTo(375, 50);
  dc.LineTo(525, 50);
  dc.LineTo(525, 200);

  // The context's own background: each letter on a white cell.
  dc.TextOut(375, 280, "L");
  dc.TextOut(280, 200, "W");
  dc.TextOut(320, 75, "D");

  dc.SelectObject(previousPen);
  dc.SelectObject(previousBrush);
  discBrush.DeleteObject();
  rimPen.DeleteObject();
  edgePen.DeleteObject();
}

}  // namespace orvanto
