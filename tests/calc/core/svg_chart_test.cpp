// SVG charts: the value axis's ticks, the mapping's fixed points, points read back from a path
// land where the mapping puts the values, values that are not finite leave gaps, and text from
// outside is escaped so that the chart stays well-formed and shows it as it is.

#include "calc/core/svg_chart.h"

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/case_name.h"
#include "tests/support/svg_points.h"

namespace orvanto::calc {
namespace {

using test::CaseName;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// ---------------------------------------------------------------------------------------------
// The value axis

struct AxisCase {
  const char* name;
  double low, high;
};

class NiceAxisTest : public testing::TestWithParam<AxisCase> {};

// Whatever the values, the axis holds them all, starts and ends on a tick, and its step is 1, 2
// or 5 times a power of ten, with a few ticks to read.
TEST_P(NiceAxisTest, HoldsTheValuesBetweenWholeStepsOfOneTwoOrFive) {
  const AxisCase& c = GetParam();
  const ValueAxis axis = NiceAxis(c.low, c.high);
  EXPECT_LE(axis.min, c.low);
  EXPECT_GE(axis.max, c.high);
  EXPECT_LT(axis.min, axis.max);
  const double mantissa = axis.step / std::pow(10, std::floor(std::log10(axis.step)));
  EXPECT_TRUE(std::abs(mantissa - 1) < 1e-9 || std::abs(mantissa - 2) < 1e-9 ||
              std::abs(mantissa - 5) < 1e-9)
      << axis.step;
  const double steps = (axis.max - axis.min) / axis.step;
  EXPECT_NEAR(steps, std::round(steps), 1e-6);
  EXPECT_GE(steps, 2.5);
  EXPECT_LE(steps, 14);
  EXPECT_NEAR(axis.min / axis.step, std::round(axis.min / axis.step), 1e-6);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Ranges, NiceAxisTest, testing::Values(
    AxisCase{"ResponseInDb", -73.25, 1.3},
    AxisCase{"ExcursionOfAFewMm", 0.0123, 7.34609},
    AxisCase{"ImpedancePeak", 5.6, 178.584},
    AxisCase{"PhaseBothWays", -71.2, 69.9},
    AxisCase{"TinyDelays", 0.00012, 0.00047},
    AxisCase{"OneValue", 42, 42},
    AxisCase{"ZeroOnly", 0, 0},
    AxisCase{"Huge", -1e300, 1e300},
    AxisCase{"AllNegative", -120, -95}), CaseName<AxisCase>);
// clang-format on

struct DegenerateCase {
  const char* name;
  std::optional<double> low, high;
};

class DegenerateAxisTest : public testing::TestWithParam<DegenerateCase> {};

// No finite value at all still gives an axis with a height, which the mapping can divide by.
TEST_P(DegenerateAxisTest, GivesAnAxisWithAHeight) {
  const ValueAxis axis = NiceAxis(GetParam().low, GetParam().high);
  EXPECT_TRUE(std::isfinite(axis.min) && std::isfinite(axis.max) && std::isfinite(axis.step));
  EXPECT_LT(axis.min, axis.max);
  EXPECT_GT(axis.step, 0);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Values, DegenerateAxisTest, testing::Values(
    DegenerateCase{"None", std::nullopt, std::nullopt},
    DegenerateCase{"NotANumber", kNaN, kNaN},
    DegenerateCase{"Infinite", -kInf, kInf},
    DegenerateCase{"Reversed", 3, -3}), CaseName<DegenerateCase>);
// clang-format on

// ---------------------------------------------------------------------------------------------
// The mapping

TEST(ChartMapping, PutsTheAxesEndsOnThePlotAreasEdges) {
  const PlotArea area{.left = 66, .top = 40, .width = 590, .height = 260};
  const ValueAxis axis{.min = -40, .max = 10, .step = 10};
  EXPECT_DOUBLE_EQ(ChartX(area, kChartFirstHz), area.left);
  EXPECT_DOUBLE_EQ(ChartX(area, kChartLastHz), area.left + area.width);
  EXPECT_DOUBLE_EQ(ChartY(area, axis, axis.max), area.top);
  EXPECT_DOUBLE_EQ(ChartY(area, axis, axis.min), area.top + area.height);
  // A decade is the same width wherever it is; equal value steps the same height.
  EXPECT_NEAR(ChartX(area, 100) - ChartX(area, 10), ChartX(area, 990) - ChartX(area, 99), 1e-9);
  EXPECT_NEAR(ChartY(area, axis, -30) - ChartY(area, axis, -20),
              ChartY(area, axis, 0) - ChartY(area, axis, 10), 1e-9);
}

std::vector<double> Frequencies() {
  std::vector<double> hz;
  for (int f = 10; f <= 999; ++f) hz.push_back(f);
  return hz;
}

ChartSpec SpecOf(std::vector<ChartCurve> curves) {
  ChartSpec spec;
  spec.kind = "response";
  spec.title = "Normalised response";
  spec.valueTitle = "Response (dB)";
  spec.secondTitle = "Phase (degrees)";
  spec.frequenciesHz = Frequencies();
  spec.curves = std::move(curves);
  return spec;
}

struct CurveCase {
  const char* name;
  double (*value)(double hz);
  bool secondAxis;
};

class PointsTest : public testing::TestWithParam<CurveCase> {};

// Each point read back from the path is where the stated mapping puts the value: within the
// two decimals it is written with, far inside half a pixel.
TEST_P(PointsTest, LieWhereTheStatedMappingPutsTheValues) {
  const CurveCase& c = GetParam();
  std::vector<double> values;
  for (const double f : Frequencies()) values.push_back(c.value(f));
  std::vector<ChartCurve> curves = {{"first", 0, values, false}};
  if (c.secondAxis) curves.push_back({"second", 0, values, true});
  for (const SvgUse use : {SvgUse::kInline, SvgUse::kStandalone}) {
    const test::SvgChartRead read = test::ReadSvgChart(SvgChart(SpecOf(curves), use));
    ASSERT_EQ(read.error, "");
    ASSERT_EQ(read.curves.size(), curves.size());
    for (const test::SvgCurve& curve : read.curves) {
      ASSERT_EQ(curve.points.size(), values.size());
      const bool second = curve.cls == "phase";
      for (std::size_t i = 0; i < values.size(); ++i) {
        EXPECT_NEAR(curve.points[i].x, read.X(Frequencies()[i]), 0.0051) << i;
        EXPECT_NEAR(curve.points[i].y, read.Y(values[i], second), 0.0051) << i;
      }
    }
    EXPECT_EQ(read.texts.back(), "Frequency (Hz)");
  }
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Curves, PointsTest, testing::Values(
    CurveCase{"Falling", [](double f) { return -40 * std::log10(1000 / f); }, false},
    CurveCase{"Peaked", [](double f) { return 180 / (1 + std::pow(std::log(f / 50) * 8, 2)); }, false},
    CurveCase{"Flat", [](double) { return 3.0; }, false},
    CurveCase{"OnTwoAxes", [](double f) { return 90 * std::sin(std::log(f)); }, true}), CaseName<CurveCase>);
// clang-format on

struct GapCase {
  const char* name;
  double bad;
};

class GapTest : public testing::TestWithParam<GapCase> {};

// A value that is not finite never becomes a coordinate: the path breaks there and starts again.
TEST_P(GapTest, BreaksThePathWhereAValueIsNotFinite) {
  std::vector<double> values(Frequencies().size(), 1.0);
  for (const std::size_t i :
       {std::size_t{0}, std::size_t{100}, std::size_t{101}, values.size() - 1}) {
    values[i] = GetParam().bad;
  }
  values[500] = 2;
  const std::string svg = SvgChart(SpecOf({{"gaps", 3, values, false}}), SvgUse::kStandalone);
  const test::SvgChartRead read = test::ReadSvgChart(svg);
  ASSERT_EQ(read.error, "");
  ASSERT_EQ(read.curves.size(), 1u);
  const test::SvgCurve& curve = read.curves[0];
  EXPECT_EQ(curve.design, 3);
  EXPECT_EQ(curve.points.size(), values.size() - 4);
  std::size_t moves = 0;
  for (const test::SvgPoint& point : curve.points) moves += point.move ? 1 : 0;
  EXPECT_EQ(moves, 2u);
  EXPECT_EQ(svg.find("nan"), std::string::npos);
  EXPECT_EQ(svg.find("inf"), std::string::npos);
  // The axis is of the finite values, 1 and 2, rounded out to whole steps.
  EXPECT_LE(read.yMin, 1);
  EXPECT_GE(read.yMin, 0.5);
  EXPECT_GE(read.yMax, 2);
  EXPECT_LE(read.yMax, 2.5);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Values, GapTest, testing::Values(
    GapCase{"NotANumber", kNaN},
    GapCase{"Infinite", kInf},
    GapCase{"MinusInfinite", -kInf}), CaseName<GapCase>);
// clang-format on

struct ReferenceLine {
  double value;
  std::optional<int> design;
  std::optional<std::size_t> curve;
};

struct ReferenceCase {
  const char* name;
  std::vector<ReferenceLine> lines;
};

class ChartReferenceTest : public testing::TestWithParam<ReferenceCase> {};

// Each line lies at its value inside the axis, in its curve's colour (or the text's) and a dash
// pattern no other line of the chart has, and its label is in the legend.
TEST_P(ChartReferenceTest, LiesAtItsValueInItsOwnStyleAndIsLabelled) {
  const std::vector<ReferenceLine>& lines = GetParam().lines;
  ChartSpec spec = SpecOf({{"a", 0, std::vector<double>(990, 1.0), false},
                           {"b", 1, std::vector<double>(990, 2.0), false}});
  for (const ReferenceLine& line : lines) {
    spec.references.push_back(
        {line.value, "Xmax " + FixedText(line.value, 2) + " mm", line.design, line.curve});
  }
  for (const SvgUse use : {SvgUse::kInline, SvgUse::kStandalone}) {
    const std::string svg = SvgChart(spec, use);
    const test::SvgChartRead read = test::ReadSvgChart(svg);
    ASSERT_EQ(read.error, "");
    pugi::xml_document document;
    ASSERT_TRUE(document.load_string(svg.c_str()));
    const pugi::xpath_node_set drawn = document.select_nodes("//line[@class='reference']");
    ASSERT_EQ(drawn.size(), lines.size());
    std::vector<std::string> dashes;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      const pugi::xml_node line = drawn[i].node();
      EXPECT_GE(read.yMax, lines[i].value);
      EXPECT_LE(read.yMin, lines[i].value);
      EXPECT_NEAR(line.attribute("y1").as_double(), read.Y(lines[i].value), 0.0051);
      EXPECT_EQ(line.attribute("y1").as_double(), line.attribute("y2").as_double());
      EXPECT_EQ(line.attribute("data-design").as_int(-1), lines[i].design.value_or(-1));
      EXPECT_EQ(line.attribute("stroke").as_string(),
                lines[i].curve ? std::string(CurveStyleAt(*lines[i].curve).colour)
                               : std::string("currentColor"));
      const std::string dash = line.attribute("stroke-dasharray").as_string();
      EXPECT_EQ(std::count(dashes.begin(), dashes.end(), dash), 0) << dash;
      dashes.push_back(dash);
      const std::string label = spec.references[i].label;
      EXPECT_NE(std::find(read.texts.begin(), read.texts.end(), label), read.texts.end()) << label;
    }
  }
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Lines, ChartReferenceTest, testing::Values(
    ReferenceCase{"OneShared", {{6, std::nullopt, std::nullopt}}},
    ReferenceCase{"OneADesign", {{6, 0, 0}, {8, 1, 1}}},
    ReferenceCase{"BelowTheCurves", {{-3, 0, 0}, {0.5, 1, 1}}},
    ReferenceCase{"FiveDesigns", {{1, 0, 0}, {2, 1, 1}, {3, 2, 2}, {4, 3, 3}, {5, 4, 4}}}),
    CaseName<ReferenceCase>);
// clang-format on

// A reference line's dashes are none of the curves', so that it never reads as a curve.
TEST(ReferenceDashes, DifferFromEveryCurvesAndFromEachOther) {
  for (std::size_t i = 0; i < 7; ++i) {
    for (std::size_t k = 0; k < 7; ++k) {
      EXPECT_NE(ReferenceDashesAt(i), CurveStyleAt(k).dashes) << i << " " << k;
    }
    for (std::size_t k = i + 1; k < 7; ++k) EXPECT_NE(ReferenceDashesAt(i), ReferenceDashesAt(k));
  }
}

// Each curve has a colour and a dash pattern that no other of the first seven has.
TEST(CurveStyles, DifferInColourAndInDashes) {
  for (std::size_t i = 0; i < 7; ++i) {
    for (std::size_t k = i + 1; k < 7; ++k) {
      EXPECT_NE(CurveStyleAt(i).colour, CurveStyleAt(k).colour) << i << " " << k;
      EXPECT_NE(CurveStyleAt(i).dashes, CurveStyleAt(k).dashes) << i << " " << k;
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Text

struct MarkupCase {
  const char* name;
  std::string text;
  std::string markup;
};

class MarkupTextTest : public testing::TestWithParam<MarkupCase> {};

TEST_P(MarkupTextTest, EscapesWhatMarkupWouldRead) {
  EXPECT_EQ(MarkupText(GetParam().text), GetParam().markup);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Texts, MarkupTextTest, testing::Values(
    MarkupCase{"Plain", "woofer 12.toml", "woofer 12.toml"},
    MarkupCase{"Script", "<script>&\"'.toml", "&lt;script&gt;&amp;&quot;&#39;.toml"},
    MarkupCase{"CdataEnd", "a]]>b", "a]]&gt;b"},
    MarkupCase{"SlashesKept", "/tmp//x///y", "/tmp//x///y"},
    MarkupCase{"Utf8Kept", "Ma\xC3\xAFs \xE2\x80\x94 \xF0\x9F\x94\x8A", "Ma\xC3\xAFs \xE2\x80\x94 \xF0\x9F\x94\x8A"},
    MarkupCase{"NoUtf8", "a\xFF" "b\xC3", "a\xEF\xBF\xBD" "b\xEF\xBF\xBD"},
    MarkupCase{"Overlong", "\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},
    MarkupCase{"Surrogate", "\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
    MarkupCase{"Controls", std::string("a\x01\x1B\x7F\0b", 6), "a\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD" "b"},
    MarkupCase{"WhiteSpaceKept", "a\tb\nc\r", "a\tb\nc\r"}), CaseName<MarkupCase>);
// clang-format on

// A legend and a title from outside leave the chart well-formed, and read back as they were.
TEST(ChartText, FromOutsideIsShownAsItIs) {
  const std::string name = "<script>&\"'.toml ]]> <!-- &amp;";
  ChartSpec spec = SpecOf({{name, 0, std::vector<double>(990, 1.0), false}});
  spec.title = name;
  spec.description = name;
  for (const SvgUse use : {SvgUse::kInline, SvgUse::kStandalone}) {
    const std::string svg = SvgChart(spec, use);
    EXPECT_EQ(svg.find("<script"), std::string::npos);
    const test::SvgChartRead read = test::ReadSvgChart(svg);
    ASSERT_EQ(read.error, "");
    EXPECT_EQ(read.title, name);
    EXPECT_EQ(read.desc, name);
    EXPECT_NE(std::find(read.texts.begin(), read.texts.end(), name), read.texts.end());
  }
}

struct FixedCase {
  const char* name;
  double value;
  int decimals;
  const char* text;
};

class FixedTextTest : public testing::TestWithParam<FixedCase> {};

TEST_P(FixedTextTest, DropsTrailingZeros) {
  EXPECT_EQ(FixedText(GetParam().value, GetParam().decimals), GetParam().text);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Numbers, FixedTextTest, testing::Values(
    FixedCase{"Whole", 12, 2, "12"},
    FixedCase{"Half", 12.5, 2, "12.5"},
    FixedCase{"Rounded", 0.126, 2, "0.13"},
    FixedCase{"MinusZero", -0.001, 2, "0"},
    FixedCase{"Negative", -3.26, 1, "-3.3"},
    FixedCase{"NotFinite", kNaN, 2, "nan"}), CaseName<FixedCase>);
// clang-format on

}  // namespace
}  // namespace orvanto::calc
