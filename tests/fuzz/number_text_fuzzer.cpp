// libFuzzer target for the text of a field: arbitrary bytes go through ParseDouble and
// ParseFloat, and the result must agree with the reading rules as written out again here,
// independently of design/number_text.cpp:
//
//   - at most the first 31 characters (UTF-8 code points) of the field count;
//   - leading blanks and tabs, then a decimal number, then blanks and tabs only;
//   - a value of zero only when the first non-blank character is the digit 0;
//   - "inf", "-inf", "nan" and "-nan", the texts formatting gives, read back as such.
//
// And for every accepted value and for every double and float given as raw bits: the text
// shown for it is printf's "%.15g" or "%.6g" (a zero without its sign, any NaN as "nan"), is
// readable, at most
// 31 characters long, and shows itself again once read back. 15 significant digits for a
// double and 6 for a float do not give back the value itself, but a shown text is a fixed
// point: format(parse(format(v))) == format(v).
//
// A disagreement prints the input and the two sides and aborts, which libFuzzer reports as a
// crash with the reproducing input saved.

#include <bit>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include "design/number_text.h"

namespace {

using orvanto::FormatDouble;
using orvanto::FormatFloat;
using orvanto::ParseDouble;
using orvanto::ParseFloat;

std::string Printable(std::string_view text) {
  std::string out;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte < 0x7F && byte != '\\') {
      out += c;
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", byte);
      out += hex;
    }
  }
  return out;
}

template <typename T>
std::string Describe(std::optional<T> value) {
  if (!value) return "refused";
  char text[64];
  std::snprintf(
      text, sizeof text, "%.17g (bits %016llx)", static_cast<double>(*value),
      static_cast<unsigned long long>(std::bit_cast<std::uint64_t>(static_cast<double>(*value))));
  return text;
}

[[noreturn]] void Fail(const char* what, std::string_view input, const std::string& detail) {
  std::fprintf(stderr, "number_text_fuzzer: %s\n  input: \"%s\"\n  %s\n", what,
               Printable(input).c_str(), detail.c_str());
  std::abort();
}

// Equal bit for bit, except that any NaN matches any NaN of the same sign.
template <typename T>
bool SameValue(T a, T b) {
  if (std::isnan(a) || std::isnan(b)) {
    return std::isnan(a) && std::isnan(b) && std::signbit(a) == std::signbit(b);
  }
  using Bits = std::conditional_t<sizeof(T) == 8, std::uint64_t, std::uint32_t>;
  return std::bit_cast<Bits>(a) == std::bit_cast<Bits>(b);
}

template <typename T>
bool SameResult(std::optional<T> a, std::optional<T> b) {
  if (a.has_value() != b.has_value()) return false;
  return !a || SameValue(*a, *b);
}

// ---- The reference reading -------------------------------------------------------------

// The first 31 characters of the text, or nullopt when they are not well-formed UTF-8 (a field
// always hands over well-formed text; for other bytes what a "character" is has no answer).
std::optional<std::string_view> First31Characters(std::string_view text) {
  std::size_t pos = 0;
  for (int characters = 0; characters < 31 && pos < text.size(); ++characters) {
    const auto lead = static_cast<unsigned char>(text[pos]);
    std::size_t length = 0;
    if (lead < 0x80) {
      length = 1;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4;
    } else {
      return std::nullopt;
    }
    if (pos + length > text.size()) return std::nullopt;
    for (std::size_t k = 1; k < length; ++k) {
      if ((static_cast<unsigned char>(text[pos + k]) & 0xC0) != 0x80) return std::nullopt;
    }
    pos += length;
  }
  // A continuation byte right after the 31st character belongs to no character.
  if (pos < text.size() && (static_cast<unsigned char>(text[pos]) & 0xC0) == 0x80) {
    return std::nullopt;
  }
  return text.substr(0, pos);
}

struct Expectation {
  enum Kind {
    Refuse,
    Accept,
    AcceptOrRefuse,  // a spelling the C library reads but formatting never writes
  } kind;
  double value = 0;
};

std::string Lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

std::optional<Expectation> NonFiniteSpelling(std::string_view body) {
  constexpr double kInf = std::numeric_limits<double>::infinity();
  constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
  if (body == "inf") return Expectation{Expectation::Accept, kInf};
  if (body == "-inf") return Expectation{Expectation::Accept, -kInf};
  if (body == "nan") return Expectation{Expectation::Accept, kNaN};
  if (body == "-nan") return Expectation{Expectation::Accept, -kNaN};
  // Other case, a plus sign, "infinity", "nan(...)": what strtod also reads.
  bool negative = false;
  std::string rest = Lower(body);
  if (!rest.empty() && (rest[0] == '+' || rest[0] == '-')) {
    negative = rest[0] == '-';
    rest.erase(0, 1);
  }
  double magnitude = 0;
  if (rest == "inf" || rest == "infinity") {
    magnitude = kInf;
  } else if (rest == "nan" || (rest.size() >= 5 && rest.starts_with("nan(") && rest.back() == ')' &&
                               rest.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789_", 4) ==
                                   rest.size() - 1)) {
    magnitude = kNaN;
  } else {
    return std::nullopt;
  }
  return Expectation{Expectation::AcceptOrRefuse, negative ? -magnitude : magnitude};
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// [+-]? (digits [. digits*] | . digits) ([eE] [+-]? digits)? over the whole body, converted
// to the nearest double (std::from_chars rounds correctly; it reports overflow and underflow,
// which strtod turns into an infinity or a zero).
std::optional<double> DecimalValue(std::string_view body) {
  std::size_t i = 0;
  bool negative = false;
  if (i < body.size() && (body[i] == '+' || body[i] == '-')) negative = body[i++] == '-';
  const std::size_t mantissaStart = i;
  std::size_t integerDigits = 0, fractionDigits = 0;
  while (i < body.size() && IsDigit(body[i])) ++i, ++integerDigits;
  if (i < body.size() && body[i] == '.') {
    ++i;
    while (i < body.size() && IsDigit(body[i])) ++i, ++fractionDigits;
  }
  if (integerDigits + fractionDigits == 0) return std::nullopt;
  const std::size_t mantissaEnd = i;
  long long exponent = 0;
  if (i < body.size() && (body[i] == 'e' || body[i] == 'E')) {
    ++i;
    bool negativeExponent = false;
    if (i < body.size() && (body[i] == '+' || body[i] == '-')) negativeExponent = body[i++] == '-';
    if (i == body.size() || !IsDigit(body[i])) return std::nullopt;
    while (i < body.size() && IsDigit(body[i])) {
      exponent = std::min(exponent * 10 + (body[i] - '0'), 1'000'000'000LL);
      ++i;
    }
    if (negativeExponent) exponent = -exponent;
  }
  if (i != body.size()) return std::nullopt;

  std::string digits(negative ? "-" : "");
  digits += body.substr(mantissaStart);  // from_chars takes no '+'
  double value = 0;
  const auto result = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (result.ptr != digits.data() + digits.size()) std::abort();  // the grammar above is wrong
  if (result.ec == std::errc::result_out_of_range) {
    // Decimal exponent of the first non-zero digit decides which way it left the range.
    long long position = 0;  // of the first significant digit, 0 = units
    bool found = false;
    long long digitIndex = static_cast<long long>(integerDigits) - 1;
    for (std::size_t k = mantissaStart; k < mantissaEnd; ++k) {
      if (body[k] == '.') continue;
      if (body[k] != '0') {
        position = digitIndex;
        found = true;
        break;
      }
      --digitIndex;
    }
    if (!found) std::abort();  // zero cannot be out of range
    const bool overflow = position + exponent > 0;
    value = overflow ? std::numeric_limits<double>::infinity() : 0.0;
    if (negative) value = -value;
  }
  return value;
}

Expectation ReferenceRead(std::string_view kept) {
  std::size_t start = 0, end = kept.size();
  while (start < end && (kept[start] == ' ' || kept[start] == '\t')) ++start;
  while (end > start && (kept[end - 1] == ' ' || kept[end - 1] == '\t')) --end;
  const std::string_view body = kept.substr(start, end - start);
  if (body.empty()) return {Expectation::Refuse};
  if (const auto nonFinite = NonFiniteSpelling(body)) return *nonFinite;
  const auto value = DecimalValue(body);
  if (!value) return {Expectation::Refuse};
  if (*value == 0 && body.front() != '0') return {Expectation::Refuse};
  return {Expectation::Accept, *value};
}

// Round to the nearest float; beyond FLT_MAX by half an ulp (2^103) or more is infinity.
float ReferenceNarrow(double value) {
  if (std::isnan(value)) {
    return std::signbit(value) ? -std::numeric_limits<float>::quiet_NaN()
                               : std::numeric_limits<float>::quiet_NaN();
  }
  const double largest = std::numeric_limits<float>::max();
  if (std::fabs(value) <= largest) return static_cast<float>(value);
  const float beyond = std::fabs(value) >= largest + std::ldexp(1.0, 103)
                           ? std::numeric_limits<float>::infinity()
                           : std::numeric_limits<float>::max();
  return std::signbit(value) ? -beyond : beyond;
}

// ---- Checks -------------------------------------------------------------------------

void CheckAgainstReference(std::string_view input) {
  const auto got = ParseDouble(input);
  const auto gotFloat = ParseFloat(input);

  // ParseFloat is ParseDouble narrowed, whatever the bytes.
  std::optional<float> narrowed;
  if (got) narrowed = ReferenceNarrow(*got);
  if (!SameResult(gotFloat, narrowed)) {
    Fail("ParseFloat is not ParseDouble narrowed", input,
         "ParseDouble " + Describe(got) + ", ParseFloat " + Describe(gotFloat));
  }

  const auto kept = First31Characters(input);
  if (!kept) return;
  const Expectation expected = ReferenceRead(*kept);
  const std::optional<double> wanted =
      expected.kind == Expectation::Refuse ? std::nullopt : std::optional(expected.value);
  const bool agrees =
      SameResult(got, wanted) || (expected.kind == Expectation::AcceptOrRefuse && !got.has_value());
  if (!agrees) {
    Fail("ParseDouble disagrees with the reading rules", input,
         "ParseDouble " + Describe(got) + ", rules " + Describe(wanted) +
             (expected.kind == Expectation::AcceptOrRefuse ? " (or refused)" : ""));
  }
}

// What printf's "%.*g" gives in the C locale, the one a fuzzer process runs in; except that a
// zero is shown without a sign, since "-0" is a text the reading rules refuse.
std::string PrintfGeneral(double value, int significantDigits) {
  if (std::isnan(value)) return "nan";
  char text[64];
  std::snprintf(text, sizeof text, "%.*g", significantDigits, value == 0 ? 0.0 : value);
  return text;
}

// The text shown for a value is printf's, reads back, and reading it again shows the same text.
void CheckShownDouble(double value, std::string_view input) {
  const std::string shown = FormatDouble(value);
  if (shown != PrintfGeneral(value, 15)) {
    Fail("FormatDouble is not %.15g", input, shown + " vs " + PrintfGeneral(value, 15));
  }
  if (shown.size() > 31) Fail("shown double longer than 31 characters", input, shown);
  const auto back = ParseDouble(shown);
  if (!back) Fail("shown double does not read back", input, "shown \"" + shown + "\"");
  const std::string again = FormatDouble(*back);
  // Rounded to 15 digits, a value within half a unit of the 15th digit below the largest
  // double shows as more than the largest double, and that text reads as infinity.
  const bool roundedPastLargest = std::isfinite(value) && std::isinf(*back);
  if (again != shown && !roundedPastLargest) {
    Fail("shown double does not show itself again", input,
         "shown \"" + shown + "\", then \"" + again + "\"");
  }
  if (!SameResult(ParseDouble(again), back)) {
    Fail("read-back double is no fixed point", input, "shown \"" + again + "\"");
  }
}

void CheckShownFloat(float value, std::string_view input) {
  const std::string shown = FormatFloat(value);
  if (shown != PrintfGeneral(value, 6)) {
    Fail("FormatFloat is not %.6g", input, shown + " vs " + PrintfGeneral(value, 6));
  }
  if (shown.size() > 31) Fail("shown float longer than 31 characters", input, shown);
  const auto back = ParseFloat(shown);
  if (!back) Fail("shown float does not read back", input, "shown \"" + shown + "\"");
  const std::string again = FormatFloat(*back);
  if (again != shown) {
    Fail("shown float does not show itself again", input,
         "shown \"" + shown + "\", then \"" + again + "\"");
  }
  if (!SameResult(ParseFloat(again), back)) {
    Fail("read-back float is no fixed point", input, "shown \"" + again + "\"");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  CheckAgainstReference(input);

  if (const auto value = ParseDouble(input)) CheckShownDouble(*value, input);
  if (const auto value = ParseFloat(input)) CheckShownFloat(*value, input);

  // The same bytes as a double and a float: every value a member can hold is shown readably.
  if (size >= sizeof(double)) {
    double value;
    std::memcpy(&value, data, sizeof value);
    CheckShownDouble(value, input);
  }
  if (size >= sizeof(float)) {
    float value;
    std::memcpy(&value, data, sizeof value);
    CheckShownFloat(value, input);
  }
  return 0;
}
