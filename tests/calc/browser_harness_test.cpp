// The browser checks themselves, on small pages of their own: a clean page passes each, and
// each fault the report's browser tests look for (a console error, an uncaught exception, a
// request that leaves the machine, a page wider than a phone, a chart cut by a page break, a
// print as dark as the screen) is caught. Skipped, saying why, where Chromium cannot start.

#include <gtest/gtest.h>
#include <signal.h>

#include <QImage>
#include <QString>
#include <cerrno>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/case_name.h"
#include "tests/support/headless_browser.h"
#include "tests/support/page_checks.h"
#include "tests/support/scratch_folder.h"

namespace orvanto {
namespace {

using test::BrowserAvailable;
using test::CaseName;
using test::ColorScheme;
using test::HeadlessBrowser;
using test::Paper;
using test::PrintTo;
using test::ScratchFolder;

// A chart as the report draws one: its heading first, its x-axis title its last text.
std::string Chart(const std::string& heading) {
  return "<figure class=\"chart\"><figcaption>" + heading +
         "</figcaption><svg role=\"img\" viewBox=\"0 0 600 300\">"
         "<rect x=\"40\" y=\"10\" width=\"550\" height=\"250\" fill=\"none\" stroke=\"gray\"/>"
         "<path class=\"curve\" d=\"M 40,200 L 300,60 L 590,60\" stroke=\"blue\" fill=\"none\"/>"
         "<text x=\"10\" y=\"20\">dB</text><text x=\"300\" y=\"290\">Frequency (Hz)</text>"
         "</svg></figure>\n";
}

// Six charts after `before`; `style` and `body` add to the clean page.
std::string Page(const std::string& style, const std::string& body,
                 const std::string& before = "") {
  std::string charts;
  for (const char* heading : {"Normalised response", "SPL", "Maximum SPL", "Cone excursion",
                              "Impedance", "Group delay"}) {
    charts += Chart(heading);
  }
  return "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">"
         "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">"
         "<title>Fixture</title><style>\n"
         "body { margin: 8px; font-family: sans-serif; }\n"
         "svg { width: 100%; height: auto; display: block; }\n"
         "figure { margin: 0 0 16px 0; }\n"
         "@media (prefers-color-scheme: dark) { body { background: #111; color: #eee; } }\n" +
         style + "</style></head><body><h1>Fixture</h1>" + before + charts + body +
         "</body></html>\n";
}

// The print rules of a page that prints light and keeps each chart on one page.
const std::string kPrintRules =
    "@media print { body { background: white; color: black; }"
    " figure { break-inside: avoid; } }\n";

// ---------------------------------------------------------------------------------------------
// On screen

struct ScreenCase {
  const char* name;
  std::string page;
  int widthPx;
  // What the checks must find: text in an error, in a request, in a layout fault ("" for
  // none of that kind).
  std::string error;
  std::string request;
  std::string layout;
};

class ScreenCheckTest : public testing::TestWithParam<ScreenCase> {};

TEST_P(ScreenCheckTest, FindsWhatIsWrongAndNothingElse) {
  if (!BrowserAvailable().available) GTEST_SKIP() << BrowserAvailable().reason;
  const ScreenCase& c = GetParam();
  ScratchFolder scratch;
  test::WriteWholeFile(scratch / "page.html", c.page);
  HeadlessBrowser browser(scratch.Path());
  ASSERT_EQ(browser.Open(scratch / "page.html", c.widthPx, ColorScheme::kDark), "");
  const auto has = [](const std::vector<std::string>& found, const std::string& text) {
    for (const std::string& item : found) {
      if (item.find(text) != std::string::npos) return true;
    }
    return false;
  };
  const std::vector<std::string> layout = test::LayoutFaults(browser);
  if (c.error.empty()) {
    EXPECT_EQ(browser.Errors(), std::vector<std::string>{});
  } else {
    EXPECT_TRUE(has(browser.Errors(), c.error)) << testing::PrintToString(browser.Errors());
  }
  if (c.request.empty()) {
    EXPECT_EQ(browser.NetworkRequests(), std::vector<std::string>{});
  } else {
    EXPECT_TRUE(has(browser.NetworkRequests(), c.request))
        << testing::PrintToString(browser.NetworkRequests());
  }
  if (c.layout.empty()) {
    EXPECT_EQ(layout, std::vector<std::string>{});
  } else {
    EXPECT_TRUE(has(layout, c.layout)) << testing::PrintToString(layout);
  }
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Pages, ScreenCheckTest, testing::Values(
    ScreenCase{"CleanAtAPhonesWidth", Page(kPrintRules, ""), 390, "", "", ""},
    ScreenCase{"CleanOnADesktop", Page(kPrintRules, ""), 1280, "", "", ""},
    ScreenCase{"ConsoleError", Page("", "<script>console.error('drawn twice')</script>"), 1280,
               "console.error: drawn twice", "", ""},
    ScreenCase{"UncaughtException", Page("", "<script>null.readout = 1</script>"), 1280,
               "uncaught: ", "", ""},
    // The request is seen although the name never resolves; its failure is logged as an error.
    ScreenCase{"ImageFromElsewhere",
               Page("", "<img alt=\"\" src=\"http://example.invalid/x.png\">"), 1280,
               "log: ", "http://example.invalid/x.png", ""},
    ScreenCase{"StyleSheetFromElsewhere",
               Page("", "<link rel=\"stylesheet\" href=\"https://example.invalid/a.css\">"),
               1280, "log: ", "https://example.invalid/a.css", ""},
    ScreenCase{"DataImageIsNoRequest",
               Page("", "<img alt=\"\" src=\"data:image/gif;base64,"
                        "R0lGODlhAQABAIAAAP///wAAACH5BAEAAAAALAAAAAABAAEAAAICRAEAOw==\">"),
               390, "", "", ""},
    ScreenCase{"WiderThanAPhone",
               Page("", "<div style=\"width: 700px\">a row of fixed width</div>"), 390,
               "", "", "the page scrolls sideways"},
    // A chart of fixed width that its box clips: no scrolling, but the chart is cut.
    ScreenCase{"ChartWiderThanThePage",
               Page("body { overflow-x: hidden; } figure.wide svg { width: 800px; }",
                    "<figure class=\"wide\"><svg viewBox=\"0 0 10 10\"></svg></figure>"),
               390, "", "", "svg #"},
    // Without the viewport meta, a phone lays the page out 980 px wide.
    ScreenCase{"NoViewportMeta",
               "<!DOCTYPE html><html lang=\"en\"><head><meta charset=\"utf-8\"></head><body>"
               "<div style=\"width: 700px\">a row</div></body></html>", 390,
               "", "", "laid out 980 px wide"}
), CaseName<ScreenCase>);
// clang-format on

// ---------------------------------------------------------------------------------------------
// On paper

struct PrintCase {
  const char* name;
  std::string page;
  Paper paper;
  bool chartsWhole;  // no chart crosses a page break
  bool light;        // every page's background white
};

class PrintCheckTest : public testing::TestWithParam<PrintCase> {};

TEST_P(PrintCheckTest, TellsCutChartsAndDarkPrints) {
  if (!BrowserAvailable().available) GTEST_SKIP() << BrowserAvailable().reason;
  const PrintCase& c = GetParam();
  ScratchFolder scratch;
  test::WriteWholeFile(scratch / "page.html", c.page);
  HeadlessBrowser browser(scratch.Path());
  ASSERT_EQ(browser.Open(scratch / "page.html", 1280, ColorScheme::kDark), "");
  const std::vector<std::string> headings = test::ElementTexts(browser, "figure.chart figcaption");
  ASSERT_EQ(headings.size(), 6u);
  ASSERT_EQ(browser.PrintToPdf(scratch / "page.pdf", c.paper), "");

  const test::PdfInfo info = test::ReadPdfInfo(scratch / "page.pdf");
  ASSERT_EQ(info.failure, "");
  EXPECT_GE(info.pages, 2);
  // A4 is 595 x 842 points, Letter 612 x 792.
  EXPECT_NEAR(info.widthPt, c.paper == Paper::kA4 ? 595.3 : 612, 1);
  EXPECT_NEAR(info.heightPt, c.paper == Paper::kA4 ? 841.9 : 792, 1);

  std::string failure;
  const auto words = test::PdfPageWords(scratch / "page.pdf", failure);
  ASSERT_EQ(failure, "");
  EXPECT_EQ(words.size(), static_cast<std::size_t>(info.pages));
  const std::vector<std::string> cut =
      test::ChartsAcrossPageBreaks(words, headings, "Frequency (Hz)");
  if (c.chartsWhole) {
    EXPECT_EQ(cut, std::vector<std::string>{});
  } else {
    EXPECT_NE(cut, std::vector<std::string>{});
    for (const std::string& fault : cut) EXPECT_NE(fault.find(" and ends on page "), fault.npos);
  }

  const auto pages = test::RenderedPageInk(scratch / "page.pdf", scratch / "pages", failure);
  ASSERT_EQ(failure, "");
  EXPECT_EQ(pages.size(), static_cast<std::size_t>(info.pages));
  for (const test::PageInk& page : pages) {
    EXPECT_GT(page.inkedPixels, 100) << "a blank page";
    if (c.light) {
      EXPECT_GT(page.whiteShare, 0.6);
    } else {
      EXPECT_LT(page.whiteShare, 0.6);
    }
  }
}

// A tall block before the charts puts the first chart across the first page break.
const std::string kSpacer = "<div style=\"height: 800px\">before the charts</div>";

// clang-format off
INSTANTIATE_TEST_SUITE_P(Pages, PrintCheckTest, testing::Values(
    PrintCase{"WholeAndLightOnA4", Page(kPrintRules, "", kSpacer), Paper::kA4, true, true},
    PrintCase{"WholeAndLightOnLetter", Page(kPrintRules, "", kSpacer), Paper::kLetter, true,
              true},
    PrintCase{"CutWithoutBreakInsideAvoid",
              Page("@media print { body { background: white; color: black; } }", "", kSpacer),
              Paper::kA4, false, true},
    PrintCase{"DarkWithoutPrintColours",
              Page("@media print { figure { break-inside: avoid; } }", "", kSpacer), Paper::kA4,
              true, false}
), CaseName<PrintCase>);
// clang-format on

TEST(BrowserScreenshot, IsThePagesPngAtItsWidth) {
  if (!BrowserAvailable().available) GTEST_SKIP() << BrowserAvailable().reason;
  ScratchFolder scratch;
  test::WriteWholeFile(scratch / "page.html", Page(kPrintRules, ""));
  HeadlessBrowser browser(scratch.Path());
  ASSERT_EQ(browser.Open(scratch / "page.html", 390), "");
  ASSERT_EQ(browser.Screenshot(scratch / "full.png"), "");
  ASSERT_EQ(browser.Screenshot(scratch / "top.png", 300), "");
  const QImage full(QString::fromStdString(scratch / "full.png"));
  const QImage top(QString::fromStdString(scratch / "top.png"));
  EXPECT_EQ(full.width(), 390);
  EXPECT_GT(full.height(), 6 * 200);  // six charts, each over 390 * 300 / 600 px tall
  EXPECT_EQ(top.width(), 390);
  EXPECT_EQ(top.height(), 300);
}

// A file name with a space, '#', '%' and a letter beyond ASCII is the page's, percent-encoded
// into its URL, not a fragment or an escape of its own.
TEST(BrowserOpen, TakesAFileNameThatAUrlMustEscape) {
  if (!BrowserAvailable().available) GTEST_SKIP() << BrowserAvailable().reason;
  ScratchFolder scratch;
  const std::string name = "report #1 100% \xC3\xA9.html";
  test::WriteWholeFile(scratch / name, Page(kPrintRules, ""));
  HeadlessBrowser browser(scratch.Path());
  ASSERT_EQ(browser.Open(scratch / name, 1280), "");
  const test::Evaluation title = browser.Evaluate("document.title");
  EXPECT_EQ(title.failure, "");
  EXPECT_EQ(title.value, "Fixture");
  const test::Evaluation path = browser.Evaluate("decodeURIComponent(location.pathname)");
  EXPECT_EQ(path.value, scratch / name);
}

// A page whose script never ends never fires its load event: the wait gives up at its deadline
// instead of holding up the test, and the browser's whole process group still ends with it.
TEST(HungBrowser, FailsTheWaitAndIsKilled) {
  if (!BrowserAvailable().available) GTEST_SKIP() << BrowserAvailable().reason;
  ScratchFolder scratch;
  test::WriteWholeFile(scratch / "page.html", Page("", "<script>for (;;) {}</script>"));
  pid_t group = -1;
  {
    HeadlessBrowser browser(scratch.Path(), std::chrono::milliseconds(1500));
    ASSERT_EQ(browser.Failure(), "");
    group = browser.ProcessGroup();
    ASSERT_GT(group, 0);
    const auto started = std::chrono::steady_clock::now();
    const std::string failure = browser.Open(scratch / "page.html", 1280);
    EXPECT_NE(failure.find("did not load: no answer within the time allowed"), failure.npos)
        << failure;
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));
  }
  // Killed processes may stay for a moment until they are reaped.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (kill(-group, 0) == 0 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  EXPECT_EQ(kill(-group, 0), -1) << "the browser's process group outlived it";
  EXPECT_EQ(errno, ESRCH);
}

}  // namespace
}  // namespace orvanto
