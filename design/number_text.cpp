// Number text of the data exchange. Formatting and parsing both avoid the C library's
// locale-dependent paths (printf, strtod), because QApplication sets LC_NUMERIC from the
// environment and a desktop in a comma-decimal language would otherwise show and read commas.

#include "design/number_text.h"

#include <locale.h>  // newlocale, locale_t (POSIX)
#include <stdlib.h>  // strtod_l (glibc)

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>

namespace orvanto {

namespace {

// printf's "%.*g": std::to_chars with the general format and a precision is specified to give
// exactly what printf gives in the C locale, "inf" and "-inf" included. Two values drop their
// sign. A negative zero: printf's "-0" is a text the reading rules refuse, and a result field
// that shows it (Fb for a tiny negative Fs) would refuse every later exchange, Exit included; it
// is shown as "0". A NaN: its sign bit means nothing to a user and depends on how the processor
// made it (0 / 0 gives a negative one on x86), so every NaN is shown as "nan".
NumberText GeneralText(double value, int significantDigits) {
  NumberText text;
  if (std::isnan(value)) {
    text.bytes = {'n', 'a', 'n'};
    text.size = 3;
    return text;
  }
  if (value == 0) value = 0.0;
  const auto result = std::to_chars(text.bytes.data(), text.bytes.data() + text.bytes.size(), value,
                                    std::chars_format::general, significantDigits);
  text.size = static_cast<std::size_t>(result.ptr - text.bytes.data());
  return text;
}

// The exchange reads at most this many characters of a field.
constexpr std::size_t kMaxReadCharacters = 31;

bool IsBlank(char c) { return c == ' ' || c == '\t'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

char ToLowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Whether text[at, end) starts with lowerWord, in either case; `at` moves past it when it does.
bool TakeWordIgnoringCase(std::string_view text, std::size_t& at, std::size_t end,
                          std::string_view lowerWord) {
  if (end - at < lowerWord.size()) return false;
  for (std::size_t i = 0; i < lowerWord.size(); ++i) {
    if (ToLowerAscii(text[at + i]) != lowerWord[i]) return false;
  }
  at += lowerWord.size();
  return true;
}

// The digits of a decimal number as they are scanned: a whole number and a power of ten. While
// the whole number is at most 2^53 and the power within 10^22 of one, both are doubles exactly,
// and one multiplication or division by the power, rounded to nearest as IEEE arithmetic rounds
// it, gives the nearest double to the number (Clinger's fast path, as std::from_chars and
// strtod take it themselves). Otherwise the number goes to ConvertDecimal.
class ExactDecimal {
 public:
  // Past 19 digits the whole number wraps around (unsigned), and Value refuses it.
  void Take(char digit) {
    m_whole = m_whole * 10 + static_cast<unsigned>(digit - '0');
    ++m_digits;
  }
  void TakeFraction(char digit) {
    Take(digit);
    --m_power;
  }
  void TakeExponent(char digit) {
    // Past this, no number of 31 characters is exact; the count stops before it could overflow.
    if (m_exponent < 10000) m_exponent = m_exponent * 10 + (digit - '0');
  }
  void NegateExponent() { m_exponent = -m_exponent; }
  bool IsZero() const { return m_whole == 0; }

  // The magnitude, when it is exact; false when ConvertDecimal must give it.
  bool Value(double& value) const {
    const int power = m_power + m_exponent;
    if (m_digits > kMaxDigits || m_whole > (std::uint64_t{1} << 53) || power < -22 || power > 22) {
      return false;
    }
    static constexpr std::array<double, 23> kPowersOfTen = {
        1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
        1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    const auto whole = static_cast<double>(m_whole);
    value = power >= 0 ? whole * kPowersOfTen[static_cast<std::size_t>(power)]
                       : whole / kPowersOfTen[static_cast<std::size_t>(-power)];
    return true;
  }

 private:
  // A whole number of 19 digits fits 64 bits; leading zeros count too, which sends a few exact
  // numbers the longer way, never a wrong one the short way.
  static constexpr int kMaxDigits = 19;
  std::uint64_t m_whole = 0;
  int m_digits = 0;
  int m_power = 0;  // of the whole number's last digit: minus the fraction's digits
  int m_exponent = 0;
};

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

NumberText DoubleText(double value) { return GeneralText(value, 15); }

NumberText FloatText(float value) { return GeneralText(static_cast<double>(value), 6); }

std::string FormatDouble(double value) { return std::string(DoubleText(value).View()); }

std::string FormatFloat(float value) { return std::string(FloatText(value).View()); }

// One pass over the field. The rules: the field's first kMaxReadCharacters code points, blanks
// and tabs around them dropped, must be an infinity's or NaN's spelling ([+-]? inf, infinity or
// nan in any case) or a decimal number, [+-]? (digits [. digits*] | . digits) ([eE] [+-]?
// digits)?; a zero only when written with a leading digit 0. Every byte those take is ASCII, so
// a field that reads holds only ASCII bytes among its first kMaxReadCharacters, and its
// characters are then its bytes: the scan stops there. Beyond them, a UTF-8 continuation byte
// still belongs to the last character read, which is then no blank, and the field does not read.
bool ReadDouble(std::string_view text, double& value) {
  const std::size_t end = std::min(text.size(), kMaxReadCharacters);
  if (text.size() > end && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) {
    return false;
  }
  std::size_t at = 0;
  while (at < end && IsBlank(text[at])) ++at;
  const std::size_t start = at;
  if (at < end && (text[at] == '+' || text[at] == '-')) ++at;
  const std::size_t afterSign = at;
  ExactDecimal digits;
  std::optional<double> nonFinite;
  // A number starts with a digit or a point; only then are the spellings tried.
  const bool numberAhead = at < end && (IsDigit(text[at]) || text[at] == '.');
  if (!numberAhead && TakeWordIgnoringCase(text, at, end, "inf")) {
    TakeWordIgnoringCase(text, at, end, "inity");
    nonFinite = std::numeric_limits<double>::infinity();
  } else if (!numberAhead && TakeWordIgnoringCase(text, at, end, "nan")) {
    nonFinite = std::numeric_limits<double>::quiet_NaN();
  } else {
    while (at < end && IsDigit(text[at])) digits.Take(text[at++]);
    bool anyDigit = at > afterSign;
    if (at < end && text[at] == '.') {
      const std::size_t fraction = ++at;
      while (at < end && IsDigit(text[at])) digits.TakeFraction(text[at++]);
      anyDigit = anyDigit || at > fraction;
    }
    if (!anyDigit) return false;
    if (at < end && (text[at] == 'e' || text[at] == 'E')) {
      // "1e" or "1e+" is the number 1 followed by text, as the C library reads it: no number.
      ++at;
      const bool negativeExponent = at < end && text[at] == '-';
      if (at < end && (text[at] == '+' || text[at] == '-')) ++at;
      const std::size_t exponent = at;
      while (at < end && IsDigit(text[at])) digits.TakeExponent(text[at++]);
      if (at == exponent) return false;
      if (negativeExponent) digits.NegateExponent();
    }
  }
  const std::size_t numberEnd = at;
  while (at < end && IsBlank(text[at])) ++at;
  if (at != end) return false;
  if (nonFinite) {
    value = text[start] == '-' ? -*nonFinite : *nonFinite;
    return true;
  }
  const std::string_view number = text.substr(start, numberEnd - start);
  // A zero is taken only when it was written as one: "0", "0.0", "0e5" but not "-0" or ".0",
  // nor a value too small for a double. An exact value is zero when its digits are, which is
  // known before the division that gives it is done.
  if (digits.Value(value)) {
    if (number.front() == '-') value = -value;
    return !digits.IsZero() || number.front() == '0';
  }
  value = ConvertDecimal(number);
  return value != 0 || number.front() == '0';
}

std::optional<double> ParseDouble(std::string_view text) {
  double value = 0;
  if (!ReadDouble(text, value)) return std::nullopt;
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
