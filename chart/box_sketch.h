#pragma once
// The box calculator's sketch: a box in oblique projection with a disc on its front face and
// the letters of its three dimensions. Always the same picture.

#include "platform/dc.h"

namespace orvanto {

// Creates its pen and brush and deletes them again; the context gets its previous pen and
// brush back.
void DrawBoxSketch(CDC& dc);

}  // namespace orvanto
