// Number text of the data exchange. Formatting and parsing both avoid the C library's
// locale-dependent paths (printf, strtod), because QApplication sets LC_NUMERIC from the
// environment and a desktop in a comma-decimal language would otherwise show and read commas.

#include "design/number_text.h"

#include <locale.h>  // newlocale, locale_t (POSIX)
#include <stdlib.h>  // strtod_l (glibc)

#include <array>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <limits>

namespace orvanto {

namespace {

// printf's "%.*g": std::to_chars with the general format and a precision is specified to give
// exactly what printf gives in the C locale, "inf" and "-inf" included. Two values drop their
// sign. A negative zero: printf's "-0" is a text the reading rules refuse, and a result field
// that shows it (Fb for a tiny negative Fs) would refuse every later exchange, Exit included; it
// is shown as "0". A NaN: its sign bit means nothing to a user and depends on how the processor
// made it (0 / 0 gives a negative one on x86), so every NaN is shown as "nan".
std::string FormatGeneral(double value, int significantDigits) {
  if (std::isnan(value)) return "nan";
  if (value == 0) value = 0.0;
  // Longest output: sign, 15 digits, point, "e-308".
  std::array<char, 40> buffer{};
  const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                    std::chars_format::general, significantDigits);
  return std::string(buffer.data(), result.ptr);
}

// The exchange reads at most this many characters of a field.
constexpr std::size_t kMaxReadCharacters = 31;

// The first kMaxReadCharacters code points of UTF-8 text.
std::string_view LeadingCharacters(std::string_view text) {
  std::size_t codePoints = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    const bool continuation = (byte & 0xC0) == 0x80;
    if (!continuation) {
      if (codePoints == kMaxReadCharacters) return text.substr(0, i);
      ++codePoints;
    }
  }
  return text;
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

std::size_t SkipBlanks(std::string_view text, std::size_t pos) {
  while (pos < text.size() && IsBlank(text[pos])) ++pos;
  return pos;
}

std::size_t SkipDigits(std::string_view text, std::size_t pos) {
  while (pos < text.size() && IsDigit(text[pos])) ++pos;
  return pos;
}

char ToLowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool EqualsIgnoringCase(std::string_view text, std::string_view lowerWord) {
  if (text.size() != lowerWord.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (ToLowerAscii(text[i]) != lowerWord[i]) return false;
  }
  return true;
}

// Length of the decimal number at the start of text, 0 if there is none:
// [+-]? (digits [. digits*] | . digits) ([eE] [+-]? digits)?
std::size_t DecimalLength(std::string_view text) {
  std::size_t pos = 0;
  if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) ++pos;
  const std::size_t integerEnd = SkipDigits(text, pos);
  bool anyDigit = integerEnd > pos;
  pos = integerEnd;
  if (pos < text.size() && text[pos] == '.') {
    const std::size_t fractionEnd = SkipDigits(text, pos + 1);
    anyDigit = anyDigit || fractionEnd > pos + 1;
    pos = fractionEnd;
  }
  if (!anyDigit) return 0;
  if (pos < text.size() && (text[pos] == 'e' || text[pos] == 'E')) {
    std::size_t exponent = pos + 1;
    if (exponent < text.size() && (text[exponent] == '+' || text[exponent] == '-')) ++exponent;
    const std::size_t exponentEnd = SkipDigits(text, exponent);
    // "1e" or "1e+" is the number 1 followed by text, as the C library reads it.
    if (exponentEnd > exponent) pos = exponentEnd;
  }
  return pos;
}

// The spellings of infinity and NaN, with an optional sign; nullopt if text is none of them.
std::optional<double> NonFiniteValue(std::string_view text) {
  bool negative = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  double magnitude = 0;
  if (EqualsIgnoringCase(text, "inf") || EqualsIgnoringCase(text, "infinity")) {
    magnitude = std::numeric_limits<double>::infinity();
  } else if (EqualsIgnoringCase(text, "nan")) {
    magnitude = std::numeric_limits<double>::quiet_NaN();
  } else {
    return std::nullopt;
  }
  return negative ? -magnitude : magnitude;
}

// The nearest double, as strtod in the "C" locale gives it whatever the process's locale:
// overflow gives +-inf and underflow the denormal or zero that strtod gives. std::from_chars
// rounds as strtod does and takes a quarter of its time, which a batch of a million drivers
// feels; it reports a value out of range instead of giving one, and then strtod reads it.
double ConvertDecimal(std::string_view number) {
  const std::string_view digits = number.front() == '+' ? number.substr(1) : number;
  double value = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (error == std::errc() && end == digits.data() + digits.size()) return value;
  // The locale object lives for the whole process.
  static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  // A validated number is ASCII, so at most kMaxReadCharacters bytes; terminated here.
  std::array<char, kMaxReadCharacters + 1> buffer{};
  number.copy(buffer.data(), buffer.size() - 1);
  return strtod_l(buffer.data(), nullptr, cLocale);
}

}  // namespace

std::string FormatDouble(double value) { return FormatGeneral(value, 15); }

std::string FormatFloat(float value) { return FormatGeneral(static_cast<double>(value), 6); }

std::optional<double> ParseDouble(std::string_view text) {
  text = LeadingCharacters(text);
  const std::size_t start = SkipBlanks(text, 0);
  std::size_t end = text.size();
  while (end > start && IsBlank(text[end - 1])) --end;
  const std::string_view body = text.substr(start, end - start);
  if (body.empty()) return std::nullopt;

  if (const auto nonFinite = NonFiniteValue(body)) return nonFinite;

  // The whole body must be the number: only blanks and tabs may follow, and those are gone.
  if (DecimalLength(body) != body.size()) return std::nullopt;
  const double value = ConvertDecimal(body);
  // A zero is taken only when it was written as one: "0", "0.0", "0e5" but not "-0" or ".0",
  // nor a value too small for a double.
  if (value == 0 && body.front() != '0') return std::nullopt;
  return value;
}

std::optional<float> ParseFloat(std::string_view text) {
  const auto value = ParseDouble(text);
  if (!value) return std::nullopt;
  // Round to nearest as IEEE narrowing does, but without converting a double beyond the float
  // range: from halfway between FLT_MAX and 2^128 on, the nearest float is infinity.
  constexpr double kFloatOverflow = 0x1.ffffffp+127;
  if (std::fabs(*value) >= kFloatOverflow) {
    constexpr float kInfinity = std::numeric_limits<float>::infinity();
    return std::signbit(*value) ? -kInfinity : kInfinity;
  }
  return static_cast<float>(*value);
}

}  // namespace orvanto
