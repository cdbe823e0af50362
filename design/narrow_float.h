#pragma once
// Storing a double result in a float member. A plain conversion of a double beyond the float
// range is undefined in C++; this one gives what IEEE 754 narrowing gives there: infinity from
// halfway between the largest float and 2^128 on, and round to nearest below it. NaN stays NaN.

#include <limits>

namespace orvanto {

constexpr float NarrowToFloat(double value) {
  constexpr double kHalfwayToInfinity = 0x1.ffffffp+127;
  constexpr float kInfinity = std::numeric_limits<float>::infinity();
  if (value >= kHalfwayToInfinity) return kInfinity;
  if (value <= -kHalfwayToInfinity) return -kInfinity;
  return static_cast<float>(value);
}

}  // namespace orvanto
