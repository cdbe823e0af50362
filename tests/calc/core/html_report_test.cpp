// The report in-process: each chart's points are the run's curves through the stated mapping,
// the charts leave out what a design lacks, the box drawing is to scale, the page's structure
// holds, and the command line and the PNG are written so that they read back as they were.

#include "calc/core/html_report.h"

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "calc/core/analysis.h"
#include "calc/core/run.h"
#include "tests/support/case_name.h"
#include "tests/support/external_references.h"
#include "tests/support/svg_points.h"

namespace orvanto::calc {
namespace {

using test::CaseName;

// A run as the command line would give it: `re` and a transform when asked for, the box.
RunOutcome RunOf(std::optional<double> re, bool transform, UnitSystem units = UnitSystem::kMetric,
                 double fs = 30) {
  InputLayer layer;
  layer.units = units;
  layer.parameters[3] = GivenValue{fs, "--fs"};
  layer.analysis.requested = true;
  if (re) layer.analysis.re = GivenValue{*re, "--re"};
  layer.analysis.watts = GivenValue{50, "--watts"};
  if (transform) {
    layer.analysis.ltF0 = GivenValue{20, "--lt-f0"};
    layer.analysis.ltQ = GivenValue{0.6, "--lt-q"};
  }
  layer.panels.thickness = GivenValue{1.8, "--panel"};
  layer.panels.cutout = GivenValue{25, "--cutout"};
  return RunDesign(ResolveInputs({}, layer, false), BoxRequest{});
}

// ---------------------------------------------------------------------------------------------
// The charts' points

// Which curve of the run a chart's curve must show.
struct PointsCase {
  const char* name;
  const char* kind;
  std::size_t curve;  // among the chart's paths
  const char* cls;
  double (*value)(const RunOutcome& outcome, int hz);
};

using PointMember = double AnalysisPoint::*;

double AnalysisValue(const RunOutcome& o, int hz, PointMember member) {
  return EvaluateAnalysis(o.analysis->model, hz).*member;
}

class ReportPointsTest : public testing::TestWithParam<PointsCase> {};

// Every point of the curve is the run's value at its frequency, within half a pixel both ways.
TEST_P(ReportPointsTest, AreTheRunsValuesThroughTheMapping) {
  const PointsCase& c = GetParam();
  const RunOutcome outcome = RunOf(5.6, true);
  ASSERT_FALSE(outcome.stop);
  const std::optional<ChartSpec> spec = ReportChart(c.kind, {{"a.toml", &outcome, ""}});
  ASSERT_TRUE(spec);
  for (const SvgUse use : {SvgUse::kInline, SvgUse::kStandalone}) {
    const test::SvgChartRead read = test::ReadSvgChart(SvgChart(*spec, use));
    ASSERT_EQ(read.error, "");
    ASSERT_GT(read.curves.size(), c.curve);
    const test::SvgCurve& curve = read.curves[c.curve];
    EXPECT_EQ(curve.cls, c.cls);
    EXPECT_EQ(curve.design, 0);
    ASSERT_EQ(curve.points.size(), std::size_t{kCurvePoints});
    for (int k = 0; k < kCurvePoints; ++k) {
      const int hz = k + kFirstCurveHz;
      const test::SvgPoint& point = curve.points[static_cast<std::size_t>(k)];
      EXPECT_NEAR(point.x, read.X(hz), 0.5) << hz;
      EXPECT_NEAR(point.y, read.Y(c.value(outcome, hz), curve.cls == "phase"), 0.5) << hz;
    }
  }
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Curves, ReportPointsTest, testing::Values(
    PointsCase{"Response", "response", 0, "curve", [](const RunOutcome& o, int hz) { return o.record.m_responseDb[hz - 10]; }},
    PointsCase{"Spl", "spl", 0, "curve", [](const RunOutcome& o, int hz) { return AnalysisValue(o, hz, &AnalysisPoint::splDb); }},
    PointsCase{"SplTransformed", "spl", 1, "curve", [](const RunOutcome& o, int hz) { return AnalysisValue(o, hz, &AnalysisPoint::ltSplDb); }},
    PointsCase{"DisplacementLimit", "max-spl", 0, "curve", [](const RunOutcome& o, int hz) { return o.record.m_displacementSpl[hz - 10]; }},
    PointsCase{"ThermalLimit", "max-spl", 1, "curve", [](const RunOutcome& o, int hz) { return o.record.m_thermalSpl[hz - 10]; }},
    PointsCase{"Excursion", "excursion", 0, "curve", [](const RunOutcome& o, int hz) { return AnalysisValue(o, hz, &AnalysisPoint::excursion); }},
    PointsCase{"ExcursionTransformed", "excursion", 1, "curve", [](const RunOutcome& o, int hz) { return AnalysisValue(o, hz, &AnalysisPoint::ltExcursion); }},
    PointsCase{"ImpedanceMagnitude", "impedance", 0, "curve", [](const RunOutcome& o, int hz) { return AnalysisValue(o, hz, &AnalysisPoint::impedanceOhm); }},
    PointsCase{"ImpedancePhase", "impedance", 1, "phase", [](const RunOutcome& o, int hz) { return AnalysisValue(o, hz, &AnalysisPoint::impedancePhaseDeg); }},
    PointsCase{"GroupDelay", "group-delay", 0, "curve", [](const RunOutcome& o, int hz) { return AnalysisValue(o, hz, &AnalysisPoint::groupDelayMs); }}),
    CaseName<PointsCase>);
// clang-format on

// A design in other units is drawn in the first design's: its excursion converted.
TEST(ReportCharts, DrawAnEnglishDesignsExcursionInTheFirstDesignsUnit) {
  const RunOutcome metric = RunOf(std::nullopt, false);
  const RunOutcome english = RunOf(std::nullopt, false, UnitSystem::kEnglish);
  const std::optional<ChartSpec> spec =
      ReportChart("excursion", {{"m", &metric, ""}, {"e", &english, ""}});
  ASSERT_TRUE(spec);
  ASSERT_EQ(spec->curves.size(), 2u);
  EXPECT_EQ(spec->valueTitle, "Excursion (mm)");
  for (const int hz : {10, 50, 200}) {
    EXPECT_NEAR(spec->curves[1].values[static_cast<std::size_t>(hz - 10)],
                EvaluateAnalysis(english.analysis->model, hz).excursion * 25.4, 1e-9);
  }
}

struct XmaxCase {
  const char* name;
  std::vector<std::optional<double>> xmax;  // a design's Xmax in mm; none: the design stops
  std::vector<std::string> labels;          // of the lines, in order
  std::vector<std::optional<int>> designs;  // the line's design; none: the designs' shared one
};

class XmaxLinesTest : public testing::TestWithParam<XmaxCase> {};

// Designs of one Xmax share one line (labelled with their names when there are others); a
// design of an Xmax of its own has its own, in its first curve's colour, labelled with its name.
TEST_P(XmaxLinesTest, AreOneADesignOfItsOwnXmax) {
  const XmaxCase& c = GetParam();
  std::vector<RunOutcome> outcomes;
  for (const std::optional<double>& xmax : c.xmax) {
    outcomes.push_back(RunOf(std::nullopt, true, UnitSystem::kMetric, xmax ? 30 : 0));
    if (xmax) outcomes.back().analysis->model.xmax = *xmax;
  }
  std::vector<ReportDesign> designs;
  for (std::size_t d = 0; d < outcomes.size(); ++d) {
    designs.push_back({std::string(1, static_cast<char>('a' + d)), &outcomes[d], ""});
  }
  const std::optional<ChartSpec> spec = ReportChart("excursion", designs);
  ASSERT_TRUE(spec);
  ASSERT_EQ(spec->references.size(), c.labels.size());
  for (std::size_t i = 0; i < c.labels.size(); ++i) {
    const ChartReference& line = spec->references[i];
    EXPECT_EQ(line.label, c.labels[i]);
    EXPECT_EQ(line.design, c.designs[i]);
    ASSERT_EQ(line.curve.has_value(), line.design.has_value());
    if (!line.design) continue;
    EXPECT_EQ(line.value, *c.xmax[static_cast<std::size_t>(*line.design)]);
    // The design's first curve, its excursion without the transform.
    ASSERT_LT(*line.curve, spec->curves.size());
    EXPECT_EQ(spec->curves[*line.curve].design, *line.design);
    EXPECT_EQ(spec->curves[*line.curve].legend,
              designs[static_cast<std::size_t>(*line.design)].name);
  }
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Designs, XmaxLinesTest, testing::Values(
    XmaxCase{"One", {6.0}, {"Xmax 6 mm"}, {std::nullopt}},
    XmaxCase{"TwoOfOneXmax", {6.0, 6.0}, {"Xmax 6 mm"}, {std::nullopt}},
    XmaxCase{"TwoOfTwo", {6.0, 8.5}, {"a: Xmax 6 mm", "b: Xmax 8.5 mm"}, {0, 1}},
    XmaxCase{"AStopBetween", {4.0, std::nullopt, 9.0}, {"a: Xmax 4 mm", "c: Xmax 9 mm"}, {0, 2}},
    XmaxCase{"ThreeOfTwo", {6.0, 12.0, 6.0}, {"a, c: Xmax 6 mm", "b: Xmax 12 mm"}, {std::nullopt, 1}}),
    CaseName<XmaxCase>);
// clang-format on

struct PresenceCase {
  const char* name;
  const char* kind;
  std::optional<double> re;
  bool transform;
  std::size_t curves;  // none: no chart
};

class ChartPresenceTest : public testing::TestWithParam<PresenceCase> {};

// A chart holds the curves the design has: the impedance only with Re, the transform's only with
// a transform; a chart of no curves is left out.
TEST_P(ChartPresenceTest, HoldsTheCurvesTheDesignHas) {
  const PresenceCase& c = GetParam();
  const RunOutcome outcome = RunOf(c.re, c.transform);
  const std::optional<ChartSpec> spec = ReportChart(c.kind, {{"a", &outcome, ""}});
  EXPECT_EQ(spec ? spec->curves.size() : 0, c.curves);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Designs, ChartPresenceTest, testing::Values(
    PresenceCase{"ImpedanceWithoutRe", "impedance", std::nullopt, false, 0},
    PresenceCase{"ImpedanceWithRe", "impedance", 6.0, false, 2},
    PresenceCase{"SplWithoutTransform", "spl", std::nullopt, false, 1},
    PresenceCase{"SplWithTransform", "spl", std::nullopt, true, 2},
    PresenceCase{"ExcursionWithTransform", "excursion", std::nullopt, true, 2},
    PresenceCase{"MaxSplAlwaysTwo", "max-spl", std::nullopt, false, 2},
    PresenceCase{"UnknownKind", "phase", 6.0, false, 0}), CaseName<PresenceCase>);
// clang-format on

// A stopped design has no curves, but its stop is in the description; the others are drawn.
TEST(ReportCharts, TellAStopAndDrawTheOthers) {
  const RunOutcome ran = RunOf(std::nullopt, false);
  const RunOutcome stopped = RunOf(std::nullopt, false, UnitSystem::kMetric, 0);
  ASSERT_TRUE(stopped.stop);
  const std::optional<ChartSpec> spec =
      ReportChart("response", {{"ran", &ran, ""}, {"stopped", &stopped, ""}, {"too", &ran, ""}});
  ASSERT_TRUE(spec);
  ASSERT_EQ(spec->curves.size(), 2u);
  EXPECT_EQ(spec->curves[0].design, 0);
  EXPECT_EQ(spec->curves[1].design, 2);
  EXPECT_NE(spec->description.find("stopped stopped: " + std::string(stopped.stop->message)),
            std::string::npos);
}

// ---------------------------------------------------------------------------------------------
// The box drawing

TEST(BoxDrawing, ShowsTheOuterBoxToScaleWithItsCutouts) {
  const RunOutcome outcome = RunOf(std::nullopt, false);
  ASSERT_TRUE(outcome.box && outcome.box->panels);
  const PanelBox& box = *outcome.box->panels;
  pugi::xml_document document;
  ASSERT_TRUE(document.load_string(BoxDrawingSvg(outcome).c_str()));
  // The two solid rectangles: the front (L by W) and the side (D by W), at one scale.
  std::vector<pugi::xml_node> outer;
  for (const pugi::xpath_node& node : document.select_nodes("//rect[not(@stroke-dasharray)]")) {
    outer.push_back(node.node());
  }
  ASSERT_EQ(outer.size(), 2u);
  const double scale = outer[0].attribute("width").as_double() / box.outerLength;
  EXPECT_NEAR(outer[0].attribute("height").as_double(), box.outerWidth * scale, 0.01);
  EXPECT_NEAR(outer[1].attribute("width").as_double(), box.outerDepth * scale, 0.01);
  EXPECT_NEAR(outer[1].attribute("height").as_double(), box.outerWidth * scale, 0.01);
  const pugi::xpath_node_set holes = document.select_nodes("//circle[@class='cutout']");
  ASSERT_EQ(holes.size(), 1u);
  EXPECT_NEAR(holes.first().node().attribute("r").as_double(), 12.5 * scale, 0.01);
  EXPECT_EQ(document.select_nodes("//rect[@stroke-dasharray]").size(), 2u);  // the inner box
}

TEST(BoxDrawing, IsLeftOutWithoutABox) {
  RunOutcome outcome = RunOf(std::nullopt, false);
  outcome.box.reset();
  EXPECT_EQ(BoxDrawingSvg(outcome), "");
  const RunOutcome stopped = RunOf(std::nullopt, false, UnitSystem::kMetric, 0);
  EXPECT_EQ(BoxDrawingSvg(stopped), "");
}

// ---------------------------------------------------------------------------------------------
// The page

TEST(HtmlReport, HoldsTheStructureReadersRelyOn) {
  const RunOutcome ran = RunOf(6.0, false);
  const RunOutcome stopped = RunOf(std::nullopt, false, UnitSystem::kMetric, 0);
  const std::string page = HtmlReport(
      {{"a.toml", &ran, std::string("\x89PNG\r\n\xFF\xFF\xFF", 9)}, {"b.toml", &stopped, ""}},
      "1.2.3", "orvanto-calc --report 'r.html'");
  EXPECT_TRUE(
      page.starts_with("<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
                       "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">"));
  EXPECT_EQ(test::ExternalReferences(page), std::vector<std::string>{});
  for (const std::string_view kind : kChartKinds) {
    EXPECT_NE(page.find("<figure class=\"chart\" data-chart=\"" + std::string(kind) +
                        "\">\n<figcaption>"),
              std::string::npos)
        << kind;
  }
  EXPECT_NE(page.find("<img src=\"data:image/png;base64,iVBORw0K////\""), std::string::npos);
  EXPECT_NE(page.find("<td class=\"stopped\">" + MarkupText(stopped.stop->message)),
            std::string::npos);
  EXPECT_NE(page.find("<code class=\"command\">orvanto-calc --report &#39;r.html&#39;</code>"),
            std::string::npos);
  EXPECT_NE(page.find("Orvanto 1.2.3"), std::string::npos);
  EXPECT_NE(page.find("<figure class=\"box-drawing\">"), std::string::npos);
}

// The inputs' rows of the designs table, heading to the first design's cell.
std::vector<std::pair<std::string, std::string>> InputRows(const std::string& page) {
  const std::size_t start = page.find("<table class=\"designs\">");
  const std::size_t end = page.find("</table>", start);
  pugi::xml_document table;
  EXPECT_TRUE(table.load_string(page.substr(start, end + 8 - start).c_str()));
  std::vector<std::pair<std::string, std::string>> rows;
  for (const pugi::xpath_node& row : table.select_nodes("//tbody[1]/tr[th[@scope='row']]")) {
    rows.emplace_back(row.node().child("th").text().as_string(),
                      row.node().child("td").text().as_string());
  }
  return rows;
}

// Every input a design gives.
RunOutcome RunOfEveryInput(bool volts) {
  InputLayer layer;
  layer.parameters[3] = GivenValue{30, "--fs"};
  AnalysisLayer& analysis = layer.analysis;
  analysis.requested = true;
  analysis.re = GivenValue{5.6, "--re"};
  analysis.le = GivenValue{0.9, "--le"};
  analysis.rg = GivenValue{0.3, "--rg"};
  analysis.drivers = GivenValue{2, "--drivers"};
  analysis.qb = GivenValue{10, "--qb"};
  (volts ? analysis.volts : analysis.watts) = GivenValue{volts ? 20.0 : 50.0, "--drive"};
  analysis.ltF0 = GivenValue{20, "--lt-f0"};
  analysis.ltQ = GivenValue{0.6, "--lt-q"};
  analysis.sampleRate = GivenValue{96000, "--sample-rate"};
  analysis.isobaric = true;
  analysis.wiring = Wiring::kSeries;
  layer.panels.thickness = GivenValue{1.8, "--panel"};
  layer.panels.driverVolume = GivenValue{2, "--driver-volume"};
  layer.panels.bracing = GivenValue{0.5, "--bracing"};
  layer.panels.cutout = GivenValue{23, "--cutout"};
  return RunDesign(ResolveInputs({}, layer, false), BoxRequest{});
}

struct LabelCase {
  const char* name;
  bool volts;
  const char* label;
  const char* value;
};

class InputLabelTest : public testing::TestWithParam<LabelCase> {};

// Each input is shown under a label a reader knows, with its value and unit.
TEST_P(InputLabelTest, NamesTheInputAndGivesItsUnit) {
  const LabelCase& c = GetParam();
  const RunOutcome outcome = RunOfEveryInput(c.volts);
  ASSERT_FALSE(outcome.stop) << outcome.stop->message;
  const auto rows = InputRows(HtmlReport({{"a.toml", &outcome, ""}}, "1", "orvanto-calc"));
  const auto row =
      std::find_if(rows.begin(), rows.end(), [&](const auto& r) { return r.first == c.label; });
  ASSERT_NE(row, rows.end()) << c.label;
  EXPECT_EQ(row->second, c.value);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Inputs, InputLabelTest, testing::Values(
    LabelCase{"Re", false, "Re", "5.6 ohms"},
    LabelCase{"Le", false, "Le", "0.9 mH"},
    LabelCase{"Rg", false, "Rg", "0.3 ohms"},
    LabelCase{"Drivers", false, "Drivers", "2"},
    LabelCase{"Qb", false, "Qb", "10"},
    LabelCase{"DriveInWatts", false, "Drive", "50 watts"},
    LabelCase{"DriveInVolts", true, "Drive", "20 V"},
    LabelCase{"LinkwitzF0", false, "Linkwitz F0", "20 Hz"},
    LabelCase{"LinkwitzQ0", false, "Linkwitz Q0", "0.6"},
    LabelCase{"SampleRate", false, "Sample rate", "96000 Hz"},
    LabelCase{"Isobaric", false, "Isobaric", "yes"},
    LabelCase{"Wiring", false, "Wiring", "series"},
    LabelCase{"PanelThickness", false, "Panel thickness", "1.8 cm"},
    LabelCase{"DriverVolume", false, "Driver volume", "2 liters"},
    LabelCase{"Bracing", false, "Bracing volume", "0.5 liters"},
    LabelCase{"Cutout", false, "Cut-out diameter", "23 cm"}), CaseName<LabelCase>);
// clang-format on

// No input row is headed by a design file's key, and each heading is there once.
TEST(InputLabels, AreNoRawKeysAndEachIsThereOnce) {
  const RunOutcome outcome = RunOfEveryInput(false);
  const auto rows = InputRows(HtmlReport({{"a.toml", &outcome, ""}}, "1", "orvanto-calc"));
  std::vector<std::string_view> keys = {"isobaric", "wiring"};
  for (const AnalysisNumberInfo& number : kAnalysisNumbers) keys.push_back(number.key);
  for (const PanelKey& key : kPanelKeys) keys.push_back(key.key);
  std::vector<std::string> headings;
  for (const auto& [heading, value] : rows) {
    EXPECT_EQ(std::find(keys.begin(), keys.end(), heading), keys.end()) << heading;
    EXPECT_EQ(std::count(headings.begin(), headings.end(), heading), 0) << heading;
    headings.push_back(heading);
  }
  EXPECT_GE(headings.size(), 8 + kAnalysisNumbers.size() - 1 + kPanelKeys.size() + 2);
}

// What would load from elsewhere is found, and what stays in the page is not: the page check
// above can fail.
struct ReferenceCase {
  const char* name;
  const char* page;
  std::size_t found;
};

class ExternalReferencesTest : public testing::TestWithParam<ReferenceCase> {};

TEST_P(ExternalReferencesTest, FindWhatABrowserWouldFetch) {
  EXPECT_EQ(test::ExternalReferences(GetParam().page).size(), GetParam().found) << GetParam().page;
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Pages, ExternalReferencesTest, testing::Values(
    ReferenceCase{"Http", "<a>see HTTP://example.org</a>", 1},
    ReferenceCase{"Ftp", "<p>ftp:x</p>", 1},
    ReferenceCase{"ProtocolRelativeImage", "<img src = ' //host/a.png'>", 1},
    ReferenceCase{"ProtocolRelativeLink", "<a href=//host>x</a>", 1},
    ReferenceCase{"ProtocolRelativeSvgLink", "<use xlink:href=\"//host/s.svg#a\"/>", 1},
    ReferenceCase{"ProtocolRelativeCssUrl", "<style>b { background: url( \"//host/b.png\") }</style>", 1},
    ReferenceCase{"LinkElement", "<LINK rel=stylesheet href=s.css>", 1},
    ReferenceCase{"ScriptFile", "<script defer src=\"a.js\"></script>", 1},
    ReferenceCase{"Import", "<style>@import 'a.css';</style>", 1},
    ReferenceCase{"SlashesInText", "<code>orvanto-calc --report /tmp//r.html</code>", 0},
    ReferenceCase{"SlashesInBase64", "<img src=\"data:image/png;base64,iVBORw0K////\">", 0},
    ReferenceCase{"InlineScript", "<script>const s = 'a//b';</script>", 0},
    ReferenceCase{"DataAttributes", "<svg data-plot=\"1 2 3 4\" data-x-min=\"10\"></svg>", 0}),
    CaseName<ReferenceCase>);
// clang-format on

// ---------------------------------------------------------------------------------------------
// Text for the footer and the image

struct ShellCase {
  const char* name;
  std::vector<std::string> arguments;
  const char* command;
};

class ShellCommandTest : public testing::TestWithParam<ShellCase> {};

TEST_P(ShellCommandTest, QuotesWhatAShellWouldReadOtherwise) {
  EXPECT_EQ(ShellCommand(GetParam().arguments), GetParam().command);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Arguments, ShellCommandTest, testing::Values(
    ShellCase{"Plain", {"orvanto-calc", "--fs", "30", "--report", "out/r.html"}, "orvanto-calc --fs 30 --report out/r.html"},
    ShellCase{"Blank", {"a", "my design.toml"}, "a 'my design.toml'"},
    ShellCase{"Quote", {"it's"}, "'it'\\''s'"},
    ShellCase{"Empty", {"a", ""}, "a ''"},
    ShellCase{"ShellSigns", {"$HOME", "*", "a;b", "`x`", "<script>&"}, "'$HOME' '*' 'a;b' '`x`' '<script>&'"},
    ShellCase{"Newline", {"a\nb"}, "'a\nb'"}), CaseName<ShellCase>);
// clang-format on

struct Base64Case {
  const char* name;
  std::string bytes;
  const char* text;
};

class Base64Test : public testing::TestWithParam<Base64Case> {};

TEST_P(Base64Test, GivesTheStandardsVectors) {
  EXPECT_EQ(Base64(GetParam().bytes), GetParam().text);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Rfc4648, Base64Test, testing::Values(
    Base64Case{"Empty", "", ""},
    Base64Case{"One", "f", "Zg=="},
    Base64Case{"Two", "fo", "Zm8="},
    Base64Case{"Three", "foo", "Zm9v"},
    Base64Case{"Four", "foob", "Zm9vYg=="},
    Base64Case{"Five", "fooba", "Zm9vYmE="},
    Base64Case{"Six", "foobar", "Zm9vYmFy"},
    Base64Case{"HighBytes", std::string("\xFF\xFE\x00", 3), "//4A"}), CaseName<Base64Case>);
// clang-format on

}  // namespace
}  // namespace orvanto::calc
