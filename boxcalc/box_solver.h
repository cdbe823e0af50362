#pragma once
// Length, width and depth of a rectangular box for a volume, with any of the three fixed.

namespace orvanto {

// english: volume in cubic inches and dimensions in inches; otherwise liters and centimetres.
// A fixed dimension (flag exactly 1) is never written; every free one is computed. All three
// fixed changes nothing. No validation: infinities and NaN come out as IEEE arithmetic gives.
void SolveBoxDimensions(bool english, float volume, float& length, float& width, float& depth,
                        int lengthFixed, int widthFixed, int depthFixed);

}  // namespace orvanto
