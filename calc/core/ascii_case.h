#pragma once
// Letter case of ASCII alone, whatever the locale: the batch's headings, file extensions and
// drivers' names are matched in any case of A to Z, and other bytes (UTF-8 included) only as
// they are.

#include <algorithm>
#include <string>
#include <string_view>

namespace orvanto::calc {

inline char LowerAscii(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

inline std::string LowerAscii(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(), [](char c) { return LowerAscii(c); });
  return out;
}

}  // namespace orvanto::calc
