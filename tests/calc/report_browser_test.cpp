// orvanto-calc's HTML report (--report) in headless Chromium: at a desktop's and a phone's
// width it logs no error, requests nothing, does not scroll sideways and keeps every chart
// inside the page; it follows a dark screen scheme, and its prints on A4 and Letter have pages,
// no chart across a page break, and a light background. Skipped, saying why, where Chromium
// cannot start or the built orvanto-calc writes no report.

#include <gtest/gtest.h>

#include <QImage>
#include <QString>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/calc/run_orvanto_calc.h"
#include "tests/support/case_name.h"
#include "tests/support/csv_column.h"
#include "tests/support/headless_browser.h"
#include "tests/support/page_checks.h"

namespace orvanto {
namespace {

using test::BrowserAvailable;
using test::CaseName;
using test::ColorScheme;
using test::HeadlessBrowser;
using test::Paper;
using test::PrintTo;
using test::RunOrvantoCalc;
using test::ScratchFolder;

// Why the report cannot be tested here, or "".
std::string WhyNoReport() {
  if (!BrowserAvailable().available) return BrowserAvailable().reason;
  static const bool known = RunOrvantoCalc({"--help"}).out.find("--report") != std::string::npos;
  return known ? "" : "this orvanto-calc has no --report option";
}

// A 10-inch woofer with all that the report draws: the analysis at the amplifier (with the
// impedance), the excursion against Xmax and the box's panels.
std::string Woofer(const std::string& qtc) {
  return "qtc = " + qtc +
         "\nqts = 0.36\nvas = 55\nfs = 28\nqes = 0.4\npmax = 150\ndiameter = 25\nxmax = 6\n"
         "re = 5.8\nwatts = 50\npanel = 1.8\n";
}

std::string Example(const std::string& file) {
  return test::ReadWholeFile(std::string(ORVANTO_SOURCE_DIR) + "/calc/examples/" + file);
}

struct Design {
  const char* file;
  std::string text;
  bool stops;  // the calculation stops at a check (Qtc equal to Qts)
};

struct ReportCase {
  const char* name;
  std::vector<Design> designs;
};

class ReportInBrowserTest : public testing::TestWithParam<ReportCase> {
 protected:
  void SetUp() override {
    if (const std::string why = WhyNoReport(); !why.empty()) GTEST_SKIP() << why;
    std::vector<std::string> args;
    for (const Design& design : GetParam().designs) {
      test::WriteWholeFile(m_scratch / design.file, design.text);
      args.insert(args.end(), {"--design", m_scratch / design.file});
      if (design.stops) ++m_stopped;
    }
    args.insert(args.end(), {"--report", m_scratch / "report.html"});
    const test::OrvantoCalcRun run = RunOrvantoCalc(args);
    ASSERT_TRUE(std::filesystem::exists(m_scratch / "report.html"))
        << "status " << run.status << ": " << run.err;
    // A run with a stopped design ends in status 1 (stopped), the others in 0.
    EXPECT_EQ(run.status, m_stopped > 0 ? 1 : 0) << run.err;
  }

  int Count(HeadlessBrowser& browser, const std::string& selector) {
    const test::Evaluation count = browser.Evaluate("document.querySelectorAll(" +
                                                    nlohmann::json(selector).dump() + ").length");
    EXPECT_EQ(count.failure, "");
    return count.value.is_number() ? count.value.get<int>() : -1;
  }

  ScratchFolder m_scratch;
  int m_stopped = 0;
};

TEST_P(ReportInBrowserTest, ReadsCleanlyOnADesktopAndAPhone) {
  const int designs = static_cast<int>(GetParam().designs.size());
  HeadlessBrowser browser(m_scratch.Path());
  for (const int widthPx : {1280, 390}) {
    SCOPED_TRACE(std::to_string(widthPx) + " px");
    ASSERT_EQ(browser.Open(m_scratch / "report.html", widthPx), "");
    EXPECT_EQ(browser.Errors(), std::vector<std::string>{});
    EXPECT_EQ(browser.NetworkRequests(), std::vector<std::string>{});
    EXPECT_EQ(test::LayoutFaults(browser), std::vector<std::string>{});

    // What the page shows: a column per design, each stop's message, the charts with one set
    // of curves per design that did not stop.
    EXPECT_EQ(Count(browser, "table.designs thead th[scope=col]"), designs);
    EXPECT_EQ(Count(browser, ".stopped"), m_stopped);
    EXPECT_GE(Count(browser, "figure.chart"), 5);
    EXPECT_EQ(Count(browser, "figure.chart"), Count(browser, "figure.chart > svg[role=img]"));
    const test::Evaluation drawn = browser.Evaluate(
        "Array.from(document.querySelectorAll('figure.chart'), f => new Set(Array.from("
        "f.querySelectorAll('path.curve'), p => p.dataset.design)).size)");
    ASSERT_EQ(drawn.failure, "");
    for (const nlohmann::json& sets : drawn.value) EXPECT_EQ(sets, designs - m_stopped);

    const std::string png = m_scratch / ("screen-" + std::to_string(widthPx) + ".png");
    ASSERT_EQ(browser.Screenshot(png), "");
    EXPECT_EQ(QImage(QString::fromStdString(png)).width(), widthPx);
  }
}

// The top left pixel of the page's screenshot: the page's own background.
QRgb Background(HeadlessBrowser& browser, const std::string& png) {
  EXPECT_EQ(browser.Screenshot(png, 50), "");
  const QImage image(QString::fromStdString(png));
  return image.isNull() ? qRgb(128, 128, 128) : image.pixel(2, 2);
}

TEST_P(ReportInBrowserTest, FollowsTheScreensSchemeAndPrintsLight) {
  HeadlessBrowser browser(m_scratch.Path());
  ASSERT_EQ(browser.Open(m_scratch / "report.html", 1280, ColorScheme::kLight), "");
  EXPECT_GT(qGray(Background(browser, m_scratch / "light.png")), 200);
  ASSERT_EQ(browser.Open(m_scratch / "report.html", 1280, ColorScheme::kDark), "");
  EXPECT_LT(qGray(Background(browser, m_scratch / "dark.png")), 80);
  const std::vector<std::string> headings = test::ElementTexts(browser, "figure.chart figcaption");
  ASSERT_GE(headings.size(), 5u);

  for (const Paper paper : {Paper::kA4, Paper::kLetter}) {
    const std::string name = paper == Paper::kA4 ? "a4" : "letter";
    SCOPED_TRACE(name);
    const std::string pdf = m_scratch / (name + ".pdf");
    ASSERT_EQ(browser.PrintToPdf(pdf, paper), "");
    const test::PdfInfo info = test::ReadPdfInfo(pdf);
    ASSERT_EQ(info.failure, "");
    EXPECT_GE(info.pages, 1);
    EXPECT_NEAR(info.widthPt, paper == Paper::kA4 ? 595.3 : 612, 1);

    std::string failure;
    const auto words = test::PdfPageWords(pdf, failure);
    ASSERT_EQ(failure, "");
    EXPECT_EQ(test::ChartsAcrossPageBreaks(words, headings, "Frequency (Hz)"),
              std::vector<std::string>{});
    const auto pages = test::RenderedPageInk(pdf, m_scratch / (name + "-pages"), failure);
    ASSERT_EQ(failure, "");
    EXPECT_EQ(pages.size(), static_cast<std::size_t>(info.pages));
    for (std::size_t page = 0; page < pages.size(); ++page) {
      EXPECT_GT(pages[page].inkedPixels, 100) << "page " << page + 1 << " is blank";
      EXPECT_GT(pages[page].whiteShare, 0.6) << "page " << page + 1 << " is not light";
    }
  }
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Designs, ReportInBrowserTest, testing::Values(
    ReportCase{"OneDesign", {{"woofer.toml", Woofer("0.707"), false}}},
    ReportCase{"ThreeDesignsOneStopped", {
        {"qtc-0.707.toml", Woofer("0.707"), false},
        {"qtc-1.0.toml", Woofer("1.0"), false},
        {"qtc-equal-to-qts.toml", Woofer("0.36"), true}}},
    // The README's picture (calc/examples/report-screenshot.sh) is of these.
    ReportCase{"TheExampleDesigns", {
        {"qtc-0.707.toml", Example("qtc-0.707.toml"), false},
        {"qtc-1.0.toml", Example("qtc-1.0.toml"), false}}}
), CaseName<ReportCase>);
// clang-format on

// ---------------------------------------------------------------------------------------------
// Readouts on hover

struct HoverCase {
  const char* name;
  const char* kind;
  int hz;
  const char* legend;  // the curve's, after the design's name
  const char* csv;     // "analysis" or "curves": the output that holds the column
  const char* column;
  const char* unit;
  bool second;  // on the right-hand axis
};

class ReportHoverTest : public testing::TestWithParam<HoverCase> {
 protected:
  void SetUp() override {
    if (const std::string why = WhyNoReport(); !why.empty()) GTEST_SKIP() << why;
    test::WriteWholeFile(m_scratch / "woofer.toml", Woofer("0.707"));
    const test::OrvantoCalcRun run =
        RunOrvantoCalc({"--design", m_scratch / "woofer.toml", "--lt-f0", "20", "--lt-q", "0.6",
                        "--report", m_scratch / "report.html", "--analysis", m_scratch / "analysis",
                        "--curves", m_scratch / "curves"});
    ASSERT_EQ(run.status, 0) << run.err;
  }

  // Moves the pointer over the chart `kind` to the frequency `hz`, halfway up its plot, and
  // gives the chart's place (x, y and the axes) as the page has it.
  nlohmann::json PointAt(HeadlessBrowser& browser, const std::string& kind, double hz) {
    const test::Evaluation place = browser.Evaluate(R"js(((kind, hz) => {
      const svg = document.querySelector(`figure[data-chart="${kind}"] > svg`);
      svg.scrollIntoView({block: 'center'});
      const box = svg.getBoundingClientRect(), view = svg.viewBox.baseVal, d = svg.dataset;
      const [left, top, width, height] = d.plot.split(' ').map(Number);
      const x = left + width * Math.log10(hz / d.xMin) / Math.log10(d.xMax / d.xMin);
      return {x: box.left + x * box.width / view.width,
              y: box.top + (top + height / 2) * box.height / view.height, height,
              y1: [+d.yMin, +d.yMax], y2: [+d.y2Min || 0, +d.y2Max || 0]};
    }))js" + std::string("(") + nlohmann::json(kind).dump() +
                                                    "," + std::to_string(hz) + ")");
    EXPECT_EQ(place.failure, "");
    if (!place.value.is_object()) return {};
    EXPECT_EQ(browser.MovePointer(place.value["x"], place.value["y"]), "");
    return place.value;
  }

  std::string Readout(HeadlessBrowser& browser, const std::string& kind) {
    const test::Evaluation text =
        browser.Evaluate("Array.from(document.querySelectorAll('figure[data-chart=\"" + kind +
                         "\"] output.readout'), e => e.textContent).join('|')");
    EXPECT_EQ(text.failure, "");
    return text.value.is_string() ? text.value.get<std::string>() : "";
  }

  ScratchFolder m_scratch;
};

// Under the pointer, the chart tells the frequency and each curve's value there: the value of
// the run's CSV, to within half a pixel of the chart and four digits.
TEST_P(ReportHoverTest, ReadsTheCurvesValueAtTheFrequencyUnderThePointer) {
  const HoverCase& c = GetParam();
  HeadlessBrowser browser(m_scratch.Path());
  ASSERT_EQ(browser.Open(m_scratch / "report.html", 1280), "");
  const nlohmann::json place = PointAt(browser, c.kind, c.hz);
  ASSERT_TRUE(place.is_object());
  const std::string readout = Readout(browser, c.kind);
  EXPECT_EQ(browser.Errors(), std::vector<std::string>{});

  // "F Hz · LEGEND: VALUE UNIT · ..."
  const std::string separator = " \u00b7 ";  // a middle dot between spaces
  std::vector<std::string> entries;
  for (std::size_t start = 0;;) {
    const std::size_t end = readout.find(separator, start);
    entries.push_back(readout.substr(start, end - start));
    if (end == std::string::npos) break;
    start = end + separator.size();
  }
  ASSERT_FALSE(entries.empty());
  EXPECT_EQ(entries.front(), std::to_string(c.hz) + " Hz") << readout;
  const std::string prefix = m_scratch / "woofer.toml" + c.legend + ": ";
  const auto entry = std::find_if(entries.begin() + 1, entries.end(), [&](const std::string& e) {
    return e.starts_with(prefix) && e.find(": ", prefix.size()) == std::string::npos;
  });
  ASSERT_NE(entry, entries.end()) << readout;
  const std::string shown = entry->substr(prefix.size());
  char* end = nullptr;
  const double value = std::strtod(shown.c_str(), &end);
  EXPECT_EQ(std::string(end), std::string(" ") + c.unit) << shown;

  const std::vector<double> column =
      test::CsvColumn(test::ReadWholeFile(m_scratch / c.csv), c.column);
  ASSERT_EQ(column.size(), 990u);
  const double expected = column[static_cast<std::size_t>(c.hz - 10)];
  const nlohmann::json& axis = c.second ? place["y2"] : place["y1"];
  const double halfPixel =
      0.5 * (axis[1].get<double>() - axis[0].get<double>()) / place["height"].get<double>();
  EXPECT_NEAR(value, expected, halfPixel + std::abs(expected) * 5e-4) << shown;
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Curves, ReportHoverTest, testing::Values(
    HoverCase{"Response", "response", 50, "", "curves", "response_db", "dB", false},
    HoverCase{"Spl", "spl", 33, "", "analysis", "spl_db", "dB", false},
    HoverCase{"SplWithTheTransform", "spl", 33, ": with the transform", "analysis", "lt_spl_db", "dB", false},
    HoverCase{"ThermalLimit", "max-spl", 120, ": thermal limit", "curves", "thermal_spl_db", "dB", false},
    HoverCase{"ExcursionAtTheBottom", "excursion", 10, "", "analysis", "excursion_mm", "mm", false},
    HoverCase{"ImpedanceMagnitude", "impedance", 45, ": magnitude", "analysis", "impedance_ohm", "ohms", false},
    HoverCase{"ImpedancePhase", "impedance", 45, ": phase", "analysis", "impedance_phase_deg", "degrees", true},
    HoverCase{"GroupDelayAtTheTop", "group-delay", 999, "", "analysis", "group_delay_ms", "ms", false}),
    CaseName<HoverCase>);
// clang-format on

// Without script the page has no readout and reads as it does with script, and a pointer over a
// chart changes nothing.
TEST(ReportHoverWithoutScript, ShowsNoReadout) {
  if (const std::string why = WhyNoReport(); !why.empty()) GTEST_SKIP() << why;
  ScratchFolder scratch;
  test::WriteWholeFile(scratch / "woofer.toml", Woofer("0.707"));
  ASSERT_EQ(
      RunOrvantoCalc({"--design", scratch / "woofer.toml", "--report", scratch / "r.html"}).status,
      0);
  HeadlessBrowser browser(scratch.Path());
  ASSERT_EQ(browser.Open(scratch / "r.html", 1280, ColorScheme::kLight, test::Script::kOff), "");
  const test::Evaluation center = browser.Evaluate(
      "(() => { const s = document.querySelector('figure[data-chart=spl] > svg');"
      " s.scrollIntoView({block: 'center'}); const b = s.getBoundingClientRect();"
      " return [b.left + b.width / 2, b.top + b.height / 2]; })()");
  ASSERT_EQ(center.failure, "");
  ASSERT_EQ(browser.MovePointer(center.value[0], center.value[1]), "");
  const test::Evaluation readouts =
      browser.Evaluate("document.querySelectorAll('output, .readout').length");
  ASSERT_EQ(readouts.failure, "");
  EXPECT_EQ(readouts.value, 0);
  EXPECT_EQ(browser.Errors(), std::vector<std::string>{});
  EXPECT_EQ(test::LayoutFaults(browser), std::vector<std::string>{});
}

}  // namespace
}  // namespace orvanto
