// orvanto-calc's report and plots as a whole process: the drawn points are the same run's CSV
// through the stated mapping, names from outside are shown literally and leave the markup
// well-formed, designs compare in columns with a stopped one told in its own, a failed run
// leaves an existing report as it was, the footer's command writes the same page again, and
// the text output is what it is without the report.

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/calc/run_orvanto_calc.h"
#include "tests/support/case_name.h"
#include "tests/support/csv_column.h"
#include "tests/support/external_references.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/svg_points.h"

namespace orvanto {
namespace {

using test::CaseName;
using test::CsvColumn;
using test::ReadWholeFile;
using test::RunOrvantoCalc;
using test::ScratchFolder;
using test::WriteWholeFile;

using Args = std::vector<std::string>;

Args Joined(Args args, const Args& more) {
  args.insert(args.end(), more.begin(), more.end());
  return args;
}

// The text from `open` up to and including `close`, from `from` on; "" when it is not there.
std::string Between(const std::string& text, const std::string& open, const std::string& close,
                    std::size_t from = 0) {
  const std::size_t start = text.find(open, from);
  if (start == std::string::npos) return "";
  const std::size_t end = text.find(close, start);
  if (end == std::string::npos) return "";
  return text.substr(start, end + close.size() - start);
}

// The inline svg of the chart `kind` on the page.
std::string ChartSvg(const std::string& page, const std::string& kind) {
  const std::size_t figure = page.find("<figure class=\"chart\" data-chart=\"" + kind + "\">");
  if (figure == std::string::npos) return "";
  return Between(page, "<svg", "</svg>", figure);
}

// Every svg on the page.
std::vector<std::string> AllSvgs(const std::string& page) {
  std::vector<std::string> svgs;
  for (std::size_t at = page.find("<svg"); at != std::string::npos;
       at = page.find("<svg", at + 1)) {
    svgs.push_back(Between(page, "<svg", "</svg>", at));
  }
  return svgs;
}

// ---------------------------------------------------------------------------------------------
// Point for point

struct PointsCase {
  const char* name;
  const char* kind;
  std::size_t curve;  // among the chart's paths
  const char* csv;    // "analysis" or "curves": the output that holds the column
  const char* column;
};

class ReportCliPointsTest : public testing::TestWithParam<PointsCase> {};

// The report's chart and the --plot of the same kind draw the same run's CSV column: every
// point within half a pixel of where the stated mapping puts the value.
TEST_P(ReportCliPointsTest, AreTheSameRunsCsvThroughTheStatedMapping) {
  const PointsCase& c = GetParam();
  ScratchFolder folder;
  const auto run = RunOrvantoCalc({"--fs",
                                   "28",
                                   "--qtc",
                                   "0.8",
                                   "--re",
                                   "5.6",
                                   "--watts",
                                   "80",
                                   "--lt-f0",
                                   "18",
                                   "--lt-q",
                                   "0.65",
                                   "--report",
                                   folder / "r.html",
                                   "--plot",
                                   c.kind,
                                   folder / "p.svg",
                                   "--analysis",
                                   folder / "analysis",
                                   "--curves",
                                   folder / "curves"});
  ASSERT_EQ(run.status, 0) << run.err;
  const std::vector<double> values = CsvColumn(ReadWholeFile(folder / c.csv), c.column);
  ASSERT_EQ(values.size(), 990u);
  const std::string page = ReadWholeFile(folder / "r.html");
  for (const std::string& svg : {ChartSvg(page, c.kind), ReadWholeFile(folder / "p.svg")}) {
    const test::SvgChartRead read = test::ReadSvgChart(svg);
    ASSERT_EQ(read.error, "");
    EXPECT_EQ(read.xMin, 10);
    EXPECT_EQ(read.xMax, 999);
    EXPECT_EQ(read.texts.back(), "Frequency (Hz)");
    ASSERT_GT(read.curves.size(), c.curve);
    const test::SvgCurve& curve = read.curves[c.curve];
    EXPECT_EQ(curve.design, 0);
    ASSERT_EQ(curve.points.size(), values.size());
    for (std::size_t i = 0; i < values.size(); ++i) {
      const double hz = 10.0 + static_cast<double>(i);
      EXPECT_NEAR(curve.points[i].x, read.X(hz), 0.5) << hz;
      EXPECT_NEAR(curve.points[i].y, read.Y(values[i], curve.cls == "phase"), 0.5) << hz;
    }
  }
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Columns, ReportCliPointsTest, testing::Values(
    PointsCase{"Response", "response", 0, "curves", "response_db"},
    PointsCase{"Spl", "spl", 0, "analysis", "spl_db"},
    PointsCase{"SplWithTheTransform", "spl", 1, "analysis", "lt_spl_db"},
    PointsCase{"DisplacementLimit", "max-spl", 0, "curves", "displacement_spl_db"},
    PointsCase{"ThermalLimit", "max-spl", 1, "curves", "thermal_spl_db"},
    PointsCase{"Excursion", "excursion", 0, "analysis", "excursion_mm"},
    PointsCase{"ExcursionWithTheTransform", "excursion", 1, "analysis", "lt_excursion_mm"},
    PointsCase{"ImpedanceMagnitude", "impedance", 0, "analysis", "impedance_ohm"},
    PointsCase{"ImpedancePhase", "impedance", 1, "analysis", "impedance_phase_deg"},
    PointsCase{"GroupDelay", "group-delay", 0, "analysis", "group_delay_ms"}), CaseName<PointsCase>);
// clang-format on

// ---------------------------------------------------------------------------------------------
// Plots on their own

struct PlotCase {
  const char* name;
  const char* kind;
  Args extra;
  const char* title;
};

class ReportPlotTest : public testing::TestWithParam<PlotCase> {};

TEST_P(ReportPlotTest, IsAStandaloneSvgFile) {
  const PlotCase& c = GetParam();
  ScratchFolder folder;
  const auto run =
      RunOrvantoCalc(Joined({"--fs", "30", "--plot", c.kind, folder / "p.svg"}, c.extra));
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string svg = ReadWholeFile(folder / "p.svg");
  EXPECT_TRUE(svg.starts_with(
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\""));
  pugi::xml_document document;
  ASSERT_TRUE(document.load_string(svg.c_str()));
  EXPECT_STREQ(document.document_element().name(), "svg");
  const test::SvgChartRead read = test::ReadSvgChart(svg);
  ASSERT_EQ(read.error, "");
  EXPECT_EQ(read.title, c.title);
  EXPECT_NE(read.desc, "");
  EXPECT_FALSE(read.curves.empty());
  EXPECT_EQ(folder.Names(), std::vector<std::string>{"p.svg"});
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Kinds, ReportPlotTest, testing::Values(
    PlotCase{"Response", "response", {}, "Normalised response"},
    PlotCase{"Spl", "spl", {"--watts", "100"}, "SPL at the drive"},
    PlotCase{"MaxSpl", "max-spl", {}, "Maximum SPL: displacement and thermal limit"},
    PlotCase{"Excursion", "excursion", {}, "Cone excursion"},
    PlotCase{"Impedance", "impedance", {"--re", "6"}, "Impedance: magnitude and phase"},
    PlotCase{"GroupDelay", "group-delay", {"--units", "english"}, "Group delay"}), CaseName<PlotCase>);
// clang-format on

// ---------------------------------------------------------------------------------------------
// Refusals

struct RefusalCase {
  const char* name;
  Args args;  // "@" stands for the scratch folder's "a.toml" and "b.toml", in turn
  std::string err;
};

class ReportRefusalTest : public testing::TestWithParam<RefusalCase> {};

TEST_P(ReportRefusalTest, TellsWhatIsWrongAndWritesNothing) {
  const RefusalCase& c = GetParam();
  ScratchFolder folder;
  WriteWholeFile(folder / "a.toml", "fs = 30\n");
  WriteWholeFile(folder / "b.toml", "fs = 40\n");
  Args args;
  int designs = 0;
  for (const std::string& arg : c.args) {
    args.push_back(arg == "@" ? folder / (designs++ == 0 ? "a.toml" : "b.toml")
                   : arg.ends_with(".svg") || arg.ends_with(".html") ? folder / arg
                                                                     : arg);
  }
  const auto run = RunOrvantoCalc(args);
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.err, c.err);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(folder.Names(), (std::vector<std::string>{"a.toml", "b.toml"}));
}

const std::string kSeeHelp = "orvanto-calc: see orvanto-calc --help\n";

// clang-format off
INSTANTIATE_TEST_SUITE_P(Runs, ReportRefusalTest, testing::Values(
    RefusalCase{"ImpedanceWithoutRe", {"--plot", "impedance", "z.svg"}, "orvanto-calc: --plot impedance: needs --re, the voice coil's resistance, for the impedance\n"},
    RefusalCase{"UnknownKind", {"--plot", "waterfall", "w.svg"}, "orvanto-calc: --plot: expected response, spl, max-spl, excursion, impedance or group-delay, found \"waterfall\"\n"},
    RefusalCase{"PlotTwice", {"--plot", "spl", "a.svg", "--plot", "spl", "b.svg"}, "orvanto-calc: --plot: given 2 times; give it once\n" + kSeeHelp},
    RefusalCase{"PlotWithoutFile", {"--plot", "spl"}, "orvanto-calc: --plot: the value is missing (--plot KIND FILE)\n" + kSeeHelp},
    RefusalCase{"PlotToStandardOutput", {"--plot", "spl", "-"}, "orvanto-calc: --plot: give a file name\n"},
    RefusalCase{"ReportToStandardOutput", {"--report", "-"}, "orvanto-calc: --report: give a file name\n"},
    RefusalCase{"TwoDesignsWithoutReport", {"--design", "@", "--design", "@"}, "orvanto-calc: --design: given 2 times; give it once\n" + kSeeHelp},
    RefusalCase{"TwoDesignsAndJson", {"--design", "@", "--design", "@", "--report", "r.html", "--json"}, "orvanto-calc: --json: of one design; with several --design give only --report\n"},
    RefusalCase{"TwoDesignsAndAPlot", {"--design", "@", "--design", "@", "--report", "r.html", "--plot", "spl", "s.svg"}, "orvanto-calc: --plot: of one design; with several --design give only --report\n"},
    RefusalCase{"ReportAndBatch", {"--report", "r.html", "--batch", "-"}, "orvanto-calc: --batch excludes --report\n" + kSeeHelp}),
    CaseName<RefusalCase>);
// clang-format on

// ---------------------------------------------------------------------------------------------
// Escaping

// Parses an XHTML-compatible part of the page; its text and attributes come back decoded.
pugi::xml_document Part(const std::string& page, const std::string& open,
                        const std::string& close) {
  pugi::xml_document document;
  const std::string part = Between(page, open, close);
  EXPECT_NE(part, "") << open;
  EXPECT_TRUE(document.load_string(part.c_str())) << part.substr(0, 200);
  return document;
}

// File names with HTML's and SVG's special characters are shown as they are, in the columns,
// the legends and the footer, and no markup is made of them.
TEST(ReportEscaping, ShowsNamesLiterallyAndStaysWellFormed) {
  ScratchFolder folder;
  const std::string script = folder / "<script>&\"'.toml";
  const std::string cdata = folder / "x]]><&y.toml";
  WriteWholeFile(script, "fs = 30\n");
  WriteWholeFile(cdata, "fs = 45\nqtc = 0.9\n");
  const auto run = RunOrvantoCalc(
      {"--design", script, "--design", cdata, "--re", "6", "--report", folder / "r.html"});
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string page = ReadWholeFile(folder / "r.html");
  // The one script is the page's own, at the end of its body; no name made another.
  const std::size_t own = page.rfind("<script>\n");
  ASSERT_NE(own, std::string::npos);
  EXPECT_EQ(page.find("<script"), own);
  EXPECT_EQ(page.substr(page.find("</script>", own)), "</script>\n</body>\n</html>\n");
  EXPECT_EQ(page.find("]]>"), std::string::npos);
  EXPECT_EQ(test::ExternalReferences(page), std::vector<std::string>{});

  const pugi::xml_document table = Part(page, "<table class=\"designs\">", "</table>");
  std::vector<std::string> columns;
  for (const pugi::xpath_node& th : table.select_nodes("//thead/tr/th[@scope='col']")) {
    columns.push_back(th.node().text().as_string());
  }
  EXPECT_EQ(columns, (std::vector<std::string>{script, cdata}));

  const std::vector<std::string> svgs = AllSvgs(page);
  EXPECT_GE(svgs.size(), 7u);  // six charts and a box at least
  std::set<std::string> legends;
  for (const std::string& svg : svgs) {
    pugi::xml_document document;
    ASSERT_TRUE(document.load_string(svg.c_str())) << svg.substr(0, 200);
    for (const pugi::xpath_node& text : document.select_nodes("//text")) {
      legends.insert(text.node().text().as_string());
    }
  }
  EXPECT_TRUE(legends.contains(script));
  EXPECT_TRUE(legends.contains(cdata));

  const pugi::xml_document footer = Part(page, "<footer>", "</footer>");
  const std::string command =
      footer.select_node("//code[@class='command']").node().text().as_string();
  EXPECT_NE(command.find("'" + folder / "<script>&\"'\\''.toml'"), std::string::npos) << command;

  // A standalone plot of the same design shows its name as well.
  const auto plot = RunOrvantoCalc({"--design", script, "--plot", "response", folder / "p.svg"});
  ASSERT_EQ(plot.status, 0) << plot.err;
  const test::SvgChartRead read = test::ReadSvgChart(ReadWholeFile(folder / "p.svg"));
  ASSERT_EQ(read.error, "");
  EXPECT_NE(std::find(read.texts.begin(), read.texts.end(), script), read.texts.end());
}

// ---------------------------------------------------------------------------------------------
// Designs compared

// Three designs, the middle one stopped: three columns, the stop's message in its own, the
// other two drawn in every chart, and the run's status 1 with the stop told on standard error.
TEST(ReportComparison, ThreeDesignsOneStoppedGiveThreeColumnsAndTwoSetsOfCurves) {
  ScratchFolder folder;
  const Args designs = {folder / "tight.toml", folder / "broken.toml", folder / "loose.toml"};
  WriteWholeFile(designs[0], "fs = 30\nqtc = 0.6\n");
  WriteWholeFile(designs[1], "fs = 0\n");
  WriteWholeFile(designs[2], "units = \"english\"\nfs = 30\nqtc = 1.1\n");
  const auto run = RunOrvantoCalc({"--design", designs[0], "--design", designs[1], "--design",
                                   designs[2], "--re", "6", "--report", folder / "r.html"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "orvanto-calc: " + designs[1] + ": Calculation Stopped: Fs can't equal 0\n");
  EXPECT_EQ(run.out, "");
  const std::string page = ReadWholeFile(folder / "r.html");

  const pugi::xml_document table = Part(page, "<table class=\"designs\">", "</table>");
  EXPECT_EQ(table.select_nodes("//thead/tr/th[@scope='col']").size(), 3u);
  const pugi::xpath_node_set stopped = table.select_nodes("//*[@class='stopped']");
  ASSERT_EQ(stopped.size(), 1u);
  EXPECT_STREQ(stopped.first().node().text().as_string(), "Calculation Stopped: Fs can't equal 0");
  // The stop is in the middle design's column: the second cell after the row's heading.
  const pugi::xml_node row = stopped.first().node().parent();
  EXPECT_EQ(row.select_nodes("td").size(), 3u);
  EXPECT_EQ(row.select_nodes("td[2][@class='stopped']").size(), 1u);

  for (const char* kind : {"response", "spl", "max-spl", "excursion", "impedance", "group-delay"}) {
    const test::SvgChartRead read = test::ReadSvgChart(ChartSvg(page, kind));
    ASSERT_EQ(read.error, "") << kind;
    std::set<int> drawn;
    for (const test::SvgCurve& curve : read.curves) drawn.insert(curve.design);
    EXPECT_EQ(drawn, (std::set<int>{0, 2})) << kind;
  }
}

// ---------------------------------------------------------------------------------------------
// Written whole or not at all

struct FailedRunCase {
  const char* name;
  Args args;  // "DIR/" stands for the scratch folder
  std::string err;
};

class ReportFailedRunTest : public testing::TestWithParam<FailedRunCase> {};

// A run that fails leaves the report that was there as it was, and no temporary file beside it.
TEST_P(ReportFailedRunTest, LeavesTheExistingReportUntouched) {
  const FailedRunCase& c = GetParam();
  ScratchFolder folder;
  WriteWholeFile(folder / "r.html", "the report of yesterday\n");
  WriteWholeFile(folder / "a.toml", "fs = 30\n");
  WriteWholeFile(folder / "bad.toml", "fs = \"thirty\"\n");
  Args args = {"--report", folder / "r.html"};
  for (const std::string& arg : c.args) {
    args.push_back(arg.starts_with("DIR/") ? folder / arg.substr(4) : arg);
  }
  const auto run = RunOrvantoCalc(args);
  EXPECT_EQ(run.status, 2);
  EXPECT_NE(run.err.find(c.err), std::string::npos) << run.err;
  EXPECT_EQ(ReadWholeFile(folder / "r.html"), "the report of yesterday\n");
  EXPECT_EQ(folder.Names(), (std::vector<std::string>{"a.toml", "bad.toml", "r.html"}));
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Failures, ReportFailedRunTest, testing::Values(
    FailedRunCase{"AnotherOutputCannotBeWritten", {"--save", "DIR/missing/a.toml"}, "--save: "},
    FailedRunCase{"PlotRefused", {"--plot", "impedance", "DIR/z.svg"}, "--plot impedance: needs --re"},
    FailedRunCase{"BadDesignFile", {"--design", "DIR/bad.toml"}, "bad.toml"},
    FailedRunCase{"BadSecondDesign", {"--design", "DIR/a.toml", "--design", "DIR/bad.toml"}, "bad.toml"},
    FailedRunCase{"MissingDesign", {"--design", "DIR/a.toml", "--design", "DIR/none.toml"}, "none.toml"},
    FailedRunCase{"BadNumber", {"--fs", "thirty"}, "--fs: Please enter a number."}), CaseName<FailedRunCase>);
// clang-format on

// ---------------------------------------------------------------------------------------------
// The footer and the other outputs

// The footer's command, given to a shell, writes the same page again.
TEST(ReportFooter, HoldsTheCommandThatWritesTheSamePageAgain) {
  ScratchFolder folder;
  const std::string design = folder / "it's a box.toml";
  WriteWholeFile(design, "fs = 33\n");
  const auto run = RunOrvantoCalc({"--design", design, "--watts", "20", "--box", "--panel", "1.8",
                                   "--report", folder / "r.html"});
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string page = ReadWholeFile(folder / "r.html");
  const pugi::xml_document footer = Part(page, "<footer>", "</footer>");
  const std::string command =
      footer.select_node("//code[@class='command']").node().text().as_string();
  EXPECT_TRUE(command.starts_with(ORVANTO_CALC_EXECUTABLE " --design '")) << command;
  EXPECT_NE(footer.select_node("//p").node().text().as_string(), std::string());
  EXPECT_NE(page.find("Orvanto " ORVANTO_VERSION), std::string::npos);
  std::filesystem::rename(folder / "r.html", folder / "first.html");
  const auto again = test::RunProgram({"/bin/sh", "-c", command});
  ASSERT_EQ(again.status, 0) << again.err;
  EXPECT_EQ(ReadWholeFile(folder / "r.html"), page);
}

struct StdoutCase {
  const char* name;
  Args run;
};

class ReportStdoutTest : public testing::TestWithParam<StdoutCase> {};

// The report runs the box calculator and the analysis for itself; the text output and --json
// show only what the run asked for, as they do without the report.
TEST_P(ReportStdoutTest, IsWhatTheRunPrintsWithoutTheReport) {
  const StdoutCase& c = GetParam();
  ScratchFolder folder;
  for (const Args& format : {Args{}, Args{"--json"}}) {
    const auto without = RunOrvantoCalc(Joined(c.run, format));
    const auto with =
        RunOrvantoCalc(Joined(Joined(c.run, format), {"--report", folder / "r.html"}));
    EXPECT_EQ(with.status, without.status);
    EXPECT_EQ(with.out, without.out);
    EXPECT_EQ(with.err, without.err);
    EXPECT_TRUE(std::filesystem::is_regular_file(folder / "r.html"));
    std::filesystem::remove(folder / "r.html");
  }
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Runs, ReportStdoutTest, testing::Values(
    StdoutCase{"Defaults", {}},
    StdoutCase{"Inverse", {"--vb", "40"}},
    StdoutCase{"Box", {"--box", "--panel", "1.8"}},
    StdoutCase{"Analysis", {"--re", "5.6", "--watts", "100"}},
    StdoutCase{"Stopped", {"--fs", "0"}}), CaseName<StdoutCase>);
// clang-format on

// A single design that stops still gets its report, with the stop in its column.
TEST(ReportOfAStop, ShowsTheMessageInTheColumn) {
  ScratchFolder folder;
  const auto run = RunOrvantoCalc({"--qts", "0", "--report", folder / "r.html"});
  EXPECT_EQ(run.status, 1);
  const std::string page = ReadWholeFile(folder / "r.html");
  const pugi::xml_document table = Part(page, "<table class=\"designs\">", "</table>");
  EXPECT_STREQ(table.select_node("//*[@class='stopped']").node().text().as_string(),
               "Calculation Stopped: Qts can't equal 0");
  EXPECT_EQ(page.find("class=\"curve\""), std::string::npos);
  EXPECT_EQ(page.find("<figure class=\"window-chart\">"), std::string::npos);
}

}  // namespace
}  // namespace orvanto
