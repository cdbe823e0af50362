// The text rules of the data exchange: what a field shows for a number, and what it reads.

#include "design/number_text.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <array>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <optional>
#include <string>

namespace orvanto {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

struct FormatCase {
  double value;
  const char* asDouble;  // 15 significant digits
  const char* asFloat;   // the value narrowed to float, 6 significant digits
};

// clang-format off
const FormatCase kFormatCases[] = {
  {24.0,              "24",               "24"},
  {30.38,             "30.38",            "30.38"},
  {0.7,               "0.7",              "0.7"},
  {0.0,               "0",                "0"},
  {-0.0,              "0",                "0"},  // "-0" would not read back
  {186.16,            "186.16",           "186.16"},
  {1.0 / 3.0,         "0.333333333333333", "0.333333"},
  {58.36977,          "58.36977",         "58.3698"},
  {-807.5224,         "-807.5224",        "-807.522"},
  {123456.7,          "123456.7",         "123457"},
  {1234567.0,         "1234567",          "1.23457e+06"},
  {1e15,              "1e+15",            "1e+15"},
  {123456789012345.0, "123456789012345",  "1.23457e+14"},
  {0.0001,            "0.0001",           "0.0001"},
  {0.00001,           "1e-05",            "1e-05"},
  {1e-300,            "1e-300",           "0"},
  {1e300,             "1e+300",           "inf"},
  {kInf,              "inf",              "inf"},
  {-kInf,             "-inf",             "-inf"},
  {kNaN,              "nan",              "nan"},
  {-kNaN,             "nan",              "nan"},   // the sign of a NaN means nothing
};
// clang-format on

TEST(NumberTextTest, FormatsLikePrintfGeneral) {
  for (const auto& c : kFormatCases) {
    SCOPED_TRACE(c.asDouble);
    EXPECT_EQ(FormatDouble(c.value), c.asDouble);
    // Narrowing 1e300 to float is out of range; the float column is only for values inside it.
    const float narrowed =
        std::fabs(c.value) > std::numeric_limits<float>::max() && std::isfinite(c.value)
            ? std::copysign(std::numeric_limits<float>::infinity(),
                            static_cast<float>(c.value > 0 ? 1 : -1))
            : static_cast<float>(c.value);
    EXPECT_EQ(FormatFloat(narrowed), c.asFloat);
  }
}

// Switches LC_NUMERIC to a language that writes a decimal comma for the life of the object:
// an installed German or French locale, or else one compiled with localedef into a temporary
// directory (no root needed), as a test machine often has only the C locales.
class CommaLocale {
 public:
  CommaLocale() {
    const char* previous = std::setlocale(LC_NUMERIC, nullptr);
    m_previous = previous != nullptr ? previous : "C";
    if (TrySwitch()) return;
    m_dir =
        std::filesystem::temp_directory_path() / ("orvanto-locale-" + std::to_string(::getpid()));
    const std::string command =
        "localedef -i de_DE -f UTF-8 '" + (m_dir / "de_DE.UTF-8").string() + "' >/dev/null 2>&1";
    std::filesystem::create_directories(m_dir);
    if (std::system(command.c_str()) != 0) return;
    ::setenv("LOCPATH", m_dir.c_str(), 1);
    TrySwitch();
  }
  ~CommaLocale() {
    std::setlocale(LC_NUMERIC, m_previous.c_str());
    if (!m_dir.empty()) {
      ::unsetenv("LOCPATH");
      std::error_code ignored;
      std::filesystem::remove_all(m_dir, ignored);
    }
  }
  bool Active() const { return m_active; }

 private:
  bool TrySwitch() {
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8"}) {
      if (std::setlocale(LC_NUMERIC, name) != nullptr) {
        // Only a locale in which printf really writes a comma proves anything.
        std::array<char, 16> text{};
        std::snprintf(text.data(), text.size(), "%g", 30.38);
        m_active = std::string(text.data()) == "30,38";
        if (m_active) return true;
      }
    }
    return false;
  }

  std::string m_previous;
  std::filesystem::path m_dir;
  bool m_active = false;
};

// A desktop whose language writes a decimal comma must still see and read points.
TEST(NumberTextTest, IgnoresTheNumericLocale) {
  const CommaLocale comma;
  if (!comma.Active()) GTEST_SKIP() << "no comma-decimal locale available";
  EXPECT_EQ(FormatDouble(30.38), "30.38");
  EXPECT_EQ(FormatDouble(6.574178352872), "6.574178352872");
  EXPECT_EQ(FormatFloat(58.36977f), "58.3698");
  EXPECT_EQ(FormatFloat(1234567.0f), "1.23457e+06");
  EXPECT_EQ(ParseDouble("30.38"), 30.38);
  EXPECT_EQ(ParseDouble("  2.5e-3"), 0.0025);
  EXPECT_EQ(ParseFloat("58.3698"), 58.3698f);
  EXPECT_EQ(ParseDouble("30,38"), std::nullopt);
}

struct ParseCase {
  const char* text;
  std::optional<double> value;  // nullopt: the field cannot be read
};

// clang-format off
const ParseCase kParseCases[] = {
  // Plain numbers and their surroundings.
  {"24",                 24.0},
  {"30.38",              30.38},
  {"  0.7",              0.7},
  {"\t186.16\t ",        186.16},
  {"-807.522",           -807.522},
  {"+5",                 5.0},
  {".5",                 0.5},
  {"-.5",                -0.5},
  {"5.",                 5.0},
  {"1e3",                1000.0},
  {"1E+3",               1000.0},
  {"2.5e-3",             0.0025},
  {"1e400",              kInf},
  {"-1e400",             -kInf},
  {"1e-310",             1e-310},
  // Zero only when written with a leading digit 0.
  {"0",                  0.0},
  {"0.0",                0.0},
  {"  0e5",              0.0},
  {"000",                0.0},
  {".0",                 std::nullopt},
  {"-0",                 std::nullopt},
  {"+0",                 std::nullopt},
  {"1e-400",             std::nullopt},
  // Nothing to read, or more than blanks after the number.
  {"",                   std::nullopt},
  {"   ",                std::nullopt},
  {"\t",                 std::nullopt},
  {"abc",                std::nullopt},
  {"12abc",              std::nullopt},
  {"1 2",                std::nullopt},
  {"1e",                 std::nullopt},
  {"1e+",                std::nullopt},
  {".",                  std::nullopt},
  {"-",                  std::nullopt},
  {"+-1",                std::nullopt},
  {"1\n",                std::nullopt},
  {"\n1",                std::nullopt},
  // Other notations the field does not take.
  {"0x10",               std::nullopt},
  {"30,38",              std::nullopt},
  {"1,000",              std::nullopt},
  {"1 000",              std::nullopt},
  {"1'000",              std::nullopt},
  {"nan(1)",             std::nullopt},
  {"infinit",            std::nullopt},
  {"24 Hz",              std::nullopt},
  // Only the first 31 characters count, in code points: what follows is not read.
  {"1234567890123456789012345678901", 1234567890123456789012345678901.0},
  {"1                              x", 1.0},
  {"1                             x",  std::nullopt},
  {"\xC3\xA9",           std::nullopt},
  {"1\xC3\xA9",          std::nullopt},
  {"1                              \xC3\xA9", 1.0},
  // A truncated number still reads: the 32nd digit is cut off.
  {"12345678901234567890123456789012", 1234567890123456789012345678901.0},
  // A cut that leaves less than a number or a spelling: "1e" of "1e5", "infinit" of "infinity".
  {"                             1e5", std::nullopt},
  {"                       infinity", kInf},
  {"                        infinity", std::nullopt},
  // A stray continuation byte after the 31st character belongs to it and is read.
  {"1                              \xA9", std::nullopt},
  // A spelling of infinity is one word, with one sign.
  {"inf inity",          std::nullopt},
  {"infx",               std::nullopt},
  {"+-inf",              std::nullopt},
  {"-nan(1)",            std::nullopt},
};
// clang-format on

TEST(NumberTextTest, ParsesOnlyDecimalNumbers) {
  for (const auto& c : kParseCases) {
    SCOPED_TRACE(std::string("text \"") + c.text + "\"");
    const auto parsed = ParseDouble(c.text);
    ASSERT_EQ(parsed.has_value(), c.value.has_value());
    if (c.value) {
      EXPECT_EQ(*parsed, *c.value);
      EXPECT_EQ(std::signbit(*parsed), std::signbit(*c.value));
    }
  }
}

struct NonFiniteCase {
  const char* text;
  bool isNaN;
  bool negative;
};

// clang-format off
const NonFiniteCase kNonFiniteCases[] = {
  {"inf",        false, false},
  {"-inf",       false, true},
  {"+inf",       false, false},
  {"INF",        false, false},
  {"Infinity",   false, false},
  {" -infinity", false, true},
  {"nan",        true,  false},
  {"-nan",       true,  true},
  {"NaN\t",      true,  false},
};
// clang-format on

// A result field that shows "inf" or "nan" is read back by the next exchange and must not
// stop it with "Please enter a number.".
TEST(NumberTextTest, ReadsBackNonFiniteSpellings) {
  for (const auto& c : kNonFiniteCases) {
    SCOPED_TRACE(c.text);
    const auto asDouble = ParseDouble(c.text);
    ASSERT_TRUE(asDouble.has_value());
    EXPECT_EQ(std::isnan(*asDouble), c.isNaN);
    EXPECT_EQ(std::isinf(*asDouble), !c.isNaN);
    EXPECT_EQ(std::signbit(*asDouble), c.negative);
    const auto asFloat = ParseFloat(c.text);
    ASSERT_TRUE(asFloat.has_value());
    EXPECT_EQ(std::isnan(*asFloat), c.isNaN);
    EXPECT_EQ(std::signbit(*asFloat), c.negative);
  }
}

struct FloatCase {
  const char* text;
  std::optional<float> value;
};

// clang-format off
const FloatCase kFloatCases[] = {
  {"58.3698",         58.3698f},
  {"3.40282e+38",     3.40282e+38f},
  {"3.4028235e38",    std::numeric_limits<float>::max()},
  // Just below the halfway point to 2^128 still rounds to the largest float.
  {"3.4028235677973362e38", std::numeric_limits<float>::max()},
  {"3.4028235677973366e38", std::numeric_limits<float>::infinity()},
  {"1e39",            std::numeric_limits<float>::infinity()},
  {"-1e39",           -std::numeric_limits<float>::infinity()},
  {"1e300",           std::numeric_limits<float>::infinity()},
  {"1e-50",           0.0f},  // nonzero as a double, so it is read; the float is then 0
  {"0",               0.0f},
  {"-0",              std::nullopt},
  {"",                std::nullopt},
  {"x",               std::nullopt},
};
// clang-format on

TEST(NumberTextTest, ParseFloatNarrowsTheDouble) {
  for (const auto& c : kFloatCases) {
    SCOPED_TRACE(c.text);
    const auto parsed = ParseFloat(c.text);
    ASSERT_EQ(parsed.has_value(), c.value.has_value());
    if (c.value) {
      EXPECT_EQ(*parsed, *c.value);
    }
  }
}

// What a field shows must read back as the value it shows: doubles exactly at 15 digits for
// values with at most 15 significant digits, floats exactly at 6 for 6-digit floats.
TEST(NumberTextTest, FormatThenParseKeepsTheShownValue) {
  const double doubles[] = {24.0,           30.38,
                            0.342,          186.16,
                            6.574178352872, 11.960629921212,
                            0.2362204722,   1e-300,
                            -1e300,         123456789012345.0,
                            -0.0001,        1e15,
                            kInf,           -kInf,
                            -0.0,           4.94065645841247e-324};
  for (const double value : doubles) {
    SCOPED_TRACE(FormatDouble(value));
    const auto parsed = ParseDouble(FormatDouble(value));
    ASSERT_TRUE(parsed.has_value());
    EXPECT_EQ(*parsed, value);
  }
  const float floats[] = {58.3698f,     49.1228f, 49.6266f,     -807.522f, 3561.94f,
                          1.23457e+06f, 1e-30f,   3.40282e+38f, 0.0f,      -0.0f};
  for (const float value : floats) {
    SCOPED_TRACE(FormatFloat(value));
    const auto parsed = ParseFloat(FormatFloat(value));
    ASSERT_TRUE(parsed.has_value());
    EXPECT_EQ(*parsed, value);
  }
  // Showing a float result and reading it back is idempotent after the first round.
  const float shown = *ParseFloat(FormatFloat(58.369774f));
  EXPECT_EQ(FormatFloat(shown), "58.3698");
  EXPECT_EQ(*ParseFloat(FormatFloat(shown)), shown);
  // Any NaN shows as "nan" and reads back as NaN; printf's "-nan" still reads.
  EXPECT_TRUE(std::isnan(*ParseDouble(FormatDouble(kNaN))));
  EXPECT_TRUE(std::isnan(*ParseDouble(FormatDouble(-kNaN))));
  EXPECT_TRUE(std::isnan(*ParseFloat(FormatFloat(-std::numeric_limits<float>::quiet_NaN()))));
  EXPECT_TRUE(std::isnan(*ParseDouble("-nan")));
}

}  // namespace
}  // namespace orvanto
