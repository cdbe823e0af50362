// orvanto-calc's report is valid HTML: the pages of one design, of three designs one of which
// stops, and of designs named with markup's special characters parse as HTML5 without a single
// parse error (html5lib, through tests/support/check_html_syntax.py); and the check fails on
// pages that hold such errors. Skipped, saying why, where html5lib is not installed.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/calc/run_orvanto_calc.h"
#include "tests/support/case_name.h"
#include "tests/support/scratch_folder.h"

namespace orvanto {
namespace {

using test::CaseName;
using test::RunOrvantoCalc;
using test::ScratchFolder;
using test::WriteWholeFile;

constexpr int kNoChecker = 3;  // the checker's status when html5lib is missing

// The checker's run over `page` (none: whether it can run): status 0 and no output when the
// page has no parse error.
test::ProcessRun CheckSyntax(const std::string& page = "") {
  std::vector<std::string> argv = {
      "/usr/bin/python3", std::string(ORVANTO_SOURCE_DIR) + "/tests/support/check_html_syntax.py"};
  if (!page.empty()) argv.push_back(page);
  return test::RunProgram(argv);
}

void SkipWithoutChecker() {
  static const test::ProcessRun probe = CheckSyntax();
  if (probe.status == kNoChecker || probe.status == -1) {
    GTEST_SKIP() << "the HTML check cannot run: " << probe.out << probe.err;
  }
}

struct Design {
  const char* file;
  const char* text;
};

struct PageCase {
  const char* name;
  std::vector<Design> designs;
  std::vector<std::string> extra;
};

class ReportHtmlTest : public testing::TestWithParam<PageCase> {};

TEST_P(ReportHtmlTest, ParsesWithoutAnError) {
  SkipWithoutChecker();
  const PageCase& c = GetParam();
  ScratchFolder folder;
  std::vector<std::string> args = c.extra;
  for (const Design& design : c.designs) {
    WriteWholeFile(folder / design.file, design.text);
    args.insert(args.end(), {"--design", folder / design.file});
  }
  args.insert(args.end(), {"--report", folder / "r.html"});
  const test::OrvantoCalcRun run = RunOrvantoCalc(args);
  ASSERT_LE(run.status, 1) << run.err;
  const test::ProcessRun check = CheckSyntax(folder / "r.html");
  EXPECT_EQ(check.status, 0);
  EXPECT_EQ(check.out, "");
  EXPECT_EQ(check.err, "");
}

constexpr const char* kWoofer =
    "qts = 0.36\nvas = 55\nfs = 28\nqes = 0.4\npmax = 150\ndiameter = 25\nxmax = 6\n"
    "re = 5.8\nwatts = 50\npanel = 1.8\ncutout = 23\n";

// clang-format off
INSTANTIATE_TEST_SUITE_P(Reports, ReportHtmlTest, testing::Values(
    PageCase{"OneDesign", {{"woofer.toml", kWoofer}}, {"--lt-f0", "20", "--lt-q", "0.6"}},
    PageCase{"ThreeDesignsOneStopped", {
        {"a.toml", kWoofer}, {"b.toml", "fs = 40\nqtc = 1.0\nre = 6\n"}, {"c.toml", "fs = 0\n"}}, {}},
    PageCase{"NamesWithMarkup", {
        {"<script>&\"'.toml", "fs = 30\n"}, {"x]]><&y <!-- --> &amp.toml", "fs = 45\nqtc = 0.9\n"}},
        {"--re", "6"}},
    PageCase{"WithoutAnalysis", {{"plain.toml", "fs = 33\n"}}, {}}), CaseName<PageCase>);
// clang-format on

struct BrokenCase {
  const char* name;
  const char* body;  // inside a valid page's body
  const char* code;  // html5lib's name of the error
};

class HtmlCheckTest : public testing::TestWithParam<BrokenCase> {};

// The check is not one that passes whatever it is given: each fault is found and named.
TEST_P(HtmlCheckTest, FailsOnAParseError) {
  SkipWithoutChecker();
  ScratchFolder folder;
  const std::string page = folder / "broken.html";
  WriteWholeFile(page,
                 std::string("<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">"
                             "\n<title>t</title>\n</head>\n<body>\n") +
                     GetParam().body + "\n</body>\n</html>\n");
  const test::ProcessRun check = CheckSyntax(page);
  EXPECT_EQ(check.status, 1) << check.out << check.err;
  EXPECT_NE(check.out.find(GetParam().code), std::string::npos) << check.out;
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Faults, HtmlCheckTest, testing::Values(
    BrokenCase{"MisnestedTags", "<p><b>bold</p></b>", "unexpected-end-tag"},
    BrokenCase{"StrayEndTag", "<div>a</div></div>", "end-tag-too-early"},
    BrokenCase{"DuplicateAttribute", "<p class=\"a\" class=\"b\">x</p>", "duplicate-attribute"},
    BrokenCase{"SelfClosingDiv", "<div/>x", "non-void-element-with-trailing-solidus"},
    BrokenCase{"UnclosedSvgGroup", "<svg viewBox=\"0 0 1 1\"><g></svg>", "unexpected-end-tag"},
    BrokenCase{"ParagraphInATable", "<table><tr><td>a</td></tr><p>b</p></table>", "table-voodoo"},
    BrokenCase{"BareAmpersandEntity", "<p>a &amp b</p>", "named-entity-without-semicolon"}),
    CaseName<BrokenCase>);
// clang-format on

// A page without a doctype is no HTML5 page.
TEST(HtmlCheck, FailsWithoutADoctype) {
  SkipWithoutChecker();
  ScratchFolder folder;
  WriteWholeFile(folder / "old.html", "<html><head><title>t</title></head><body></body></html>\n");
  const test::ProcessRun check = CheckSyntax(folder / "old.html");
  EXPECT_EQ(check.status, 1);
  EXPECT_NE(check.out.find("expected-doctype-but-got-start-tag"), std::string::npos) << check.out;
}

}  // namespace
}  // namespace orvanto
