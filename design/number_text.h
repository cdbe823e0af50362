#pragma once
// How a field's text becomes a number and back. Plain functions on standard C++ only: the
// window's data exchange uses them, and so does everything else that shows or reads a number
// the way the window does.

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace orvanto {

// "%.*g" at 15 significant digits for a double and 6 for a float, independent of the locale.
// Infinities come out as "inf" and "-inf", every NaN as "nan" whatever its sign bit, and a
// negative zero as "0", since "-0" would not read back.
std::string FormatDouble(double value);
std::string FormatFloat(float value);

// The same texts held in place, for loops that show many numbers and allocate nothing.
struct NumberText {
  std::array<char, 32> bytes{};  // the longest text, "-1.23456789012346e-308", takes 22
  std::size_t size = 0;
  std::string_view View() const { return {bytes.data(), size}; }
};
NumberText DoubleText(double value);
NumberText FloatText(float value);

// Reads at most the first 31 characters: leading blanks and tabs, a decimal number, then only
// blanks and tabs. Fails on an empty text, and on any text that converts to zero unless its
// first non-blank character is the digit 0. The spellings that formatting produces for
// infinities and NaN read back as such, and so does printf's "-nan". Locale-independent.
std::optional<double> ParseDouble(std::string_view text);
// The same reading into `value`, for loops over many fields: true when the text reads (and
// `value` is then the number; otherwise it means nothing). It spares them the optional, which
// GCC returns through memory, read back at once: a stall on every field.
bool ReadDouble(std::string_view text, double& value);
// The same, narrowed to float.
std::optional<float> ParseFloat(std::string_view text);

}  // namespace orvanto
