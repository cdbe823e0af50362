// orvanto-calc as a whole process: what it prints on standard output and standard error, its
// exit status, the files it writes (whole or not at all), design files read back, and that a
// run without a chart loads no Qt library.
//
// Sections: results - errors - help and version - files - libraries.

#include <gtest/gtest.h>

#include <QImage>
#include <QString>
#include <algorithm>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/calc/run_orvanto_calc.h"
#include "tests/support/reference_image.h"
#include "tests/ui/window_driver.h"

namespace orvanto {
namespace {

using test::CaseName;
using test::PrintTo;
using test::ReadWholeFile;
using test::RunOrvantoCalc;
using test::ScratchFolder;

using Args = std::vector<std::string>;

// ---------------------------------------------------------------------------------------------
// Results

struct OutputCase {
  const char* name;
  Args args;
  std::string out;
};

class OutputTest : public testing::TestWithParam<OutputCase> {};

TEST_P(OutputTest, PrintsTheWindowsTexts) {
  const auto run = RunOrvantoCalc(GetParam().args);
  EXPECT_EQ(run.out, GetParam().out);
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.status, 0);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Cases, OutputTest, testing::Values(
    OutputCase{"Defaults", {},
        "Vb: 58.3698 liters\nFb: 49.1228 Hz\nF3: 49.6266 Hz\nPeak: 0 dB\n"},
    OutputCase{"PeakAtFifteenDigits", {"--qtc", "1"},
        "Vb: 24.6581 liters\nFb: 70.1754 Hz\nF3: 55.1685 Hz\nPeak: 1.249387366083 dB\n"},
    OutputCase{"English", {"--units", "english"},
        "Vb: 3561.94 in3\nFb: 49.1228 Hz\nF3: 49.6266 Hz\nPeak: 0 dB\n"},
    OutputCase{"NegativeNumbersAsValues", {"--fs", "-24", "--qtc=0.3"},
        "Vb: -807.522 liters\nFb: -21.0526 Hz\nF3: -63.9237 Hz\nPeak: 0 dB\n"},
    // The window reads 31 characters: the letter after them is never seen.
    OutputCase{"TextBeyondThirtyOneCharacters", {"--fs", " 24" + std::string(28, ' ') + "x"},
        "Vb: 58.3698 liters\nFb: 49.1228 Hz\nF3: 49.6266 Hz\nPeak: 0 dB\n"},
    OutputCase{"Inverse", {"--vb", "50", "--vas", "150", "--qts", "0.5"},
        "Qtc: 1\nVb: 50 liters\nFb: 48 Hz\nF3: 37.7353 Hz\nPeak: 1.249387366083 dB\n"},
    OutputCase{"Box", {"--qtc", "1", "--qts", "0.5", "--vas", "150", "--box", "--width", "40"},
        "Vb: 50 liters\nFb: 48 Hz\nF3: 37.7353 Hz\nPeak: 1.249387366083 dB\n"
        "Vb (liter): 50\nLength (cm): 64.8\nWidth (cm): 40\nDepth (cm): 19.2901\n"},
    OutputCase{"EnglishBoxOfAGivenVolume", {"--units", "english", "--vb", "1728", "--box"},
        "Qtc: 0.941225901331124\nVb: 1728 in3\nFb: 66.0509 Hz\nF3: 53.4626 Hz\n"
        "Peak: 0.913824220869017 dB\n"
        "Vb (in3): 1728\nLength (in): 12\nWidth (in): 19.44\nDepth (in): 7.40741\n"},
    OutputCase{"UndefinedAlignmentShowsWhatTheNumbersGive", {"--qtc", "-0.342"},
        "Vb: inf liters\nFb: -24 Hz\nF3: -62.1174 Hz\nPeak: 0 dB\n"}),
    CaseName<OutputCase>);
// clang-format on

TEST(Output, CurvesToStandardOutputAreAllItCarries) {
  const auto run = RunOrvantoCalc({"--curves", "-"});
  EXPECT_EQ(run.status, 0);
  EXPECT_TRUE(
      run.out.starts_with("frequency_hz,response_db,displacement_spl_db,thermal_spl_db\n10,-27.6"));
  EXPECT_EQ(std::count(run.out.begin(), run.out.end(), '\n'), 991);
  EXPECT_NE(run.out.find("\n999,-0.000"), std::string::npos);
}

TEST(Output, JsonOfAStopCarriesTheMessageWhichAlsoGoesToStandardError) {
  const auto run = RunOrvantoCalc({"--json", "--pmax", "0"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "orvanto-calc: Calculation Stopped: Pmax can't equal 0\n");
  EXPECT_NE(run.out.find("\"stop\": {\n    \"message\": \"Calculation Stopped: Pmax can't equal "
                         "0\"\n  },\n  \"results\": null"),
            std::string::npos)
      << run.out;
}

// ---------------------------------------------------------------------------------------------
// Errors: every message names what it is about, on standard error with the program's name

struct ErrorCase {
  const char* name;
  Args args;
  std::string err;
  int status;
};

class ErrorTest : public testing::TestWithParam<ErrorCase> {};

TEST_P(ErrorTest, SaysWhatIsWrongAndExits) {
  const auto run = RunOrvantoCalc(GetParam().args);
  EXPECT_EQ(run.err, GetParam().err);
  EXPECT_EQ(run.status, GetParam().status);
  EXPECT_EQ(run.out, "");
}

const std::string kNotANumber = ": Please enter a number.\n";
const std::string kSeeHelp = "orvanto-calc: see orvanto-calc --help\n";

// clang-format off
INSTANTIATE_TEST_SUITE_P(Stops, ErrorTest, testing::Values(
    ErrorCase{"Qtc", {"--qtc", "0", "--qts", "0"}, "orvanto-calc: Operation Stopped: Qtc can't equal 0\n", 1},
    ErrorCase{"Qts", {"--qts", "0.0"}, "orvanto-calc: Calculation Stopped: Qts can't equal 0\n", 1},
    ErrorCase{"QtsEqualsQtc", {"--qtc", "0.342"}, "orvanto-calc: Calculation Stopped: Qts can't equal Qtc\n", 1},
    ErrorCase{"Qes", {"--qes", "0", "--vas", "0"}, "orvanto-calc: Calculation Stopped: Qes can't equal 0\n", 1},
    ErrorCase{"Vas", {"--vas", "0"}, "orvanto-calc: Calculation Stopped: Vas can't equal 0\n", 1},
    ErrorCase{"Fs", {"--fs", "0e5"}, "orvanto-calc: Calculation Stopped: Fs can't equal 0\n", 1},
    ErrorCase{"Pmax", {"--pmax", "0"}, "orvanto-calc: Calculation Stopped: Pmax can't equal 0\n", 1},
    ErrorCase{"Diameter", {"--diameter", "0", "--xmax", "0"},
        "orvanto-calc: Calculation Stopped: Speaker Diameter can't equal 0\n", 1},
    ErrorCase{"Xmax", {"--xmax", "0", "--units", "english"}, "orvanto-calc: Calculation Stopped: Xmax can't equal 0\n", 1}),
    CaseName<ErrorCase>);

INSTANTIATE_TEST_SUITE_P(Numbers, ErrorTest, testing::Values(
    ErrorCase{"Letters", {"--fs", "abc"}, "orvanto-calc: --fs" + kNotANumber, 2},
    ErrorCase{"Empty", {"--qtc", ""}, "orvanto-calc: --qtc" + kNotANumber, 2},
    ErrorCase{"NegativeZero", {"--vas", "-0"}, "orvanto-calc: --vas" + kNotANumber, 2},
    ErrorCase{"PointZero", {"--xmax", ".0"}, "orvanto-calc: --xmax" + kNotANumber, 2},
    ErrorCase{"Underflow", {"--pmax", "1e-400"}, "orvanto-calc: --pmax" + kNotANumber, 2},
    ErrorCase{"Comma", {"--diameter", "30,38"}, "orvanto-calc: --diameter" + kNotANumber, 2},
    ErrorCase{"Hexadecimal", {"--qes", "0x1p-2"}, "orvanto-calc: --qes" + kNotANumber, 2},
    ErrorCase{"OtherBytes", {"--qts", "\xff\xfe\x01"}, "orvanto-calc: --qts" + kNotANumber, 2},
    ErrorCase{"BoxDimension", {"--box", "--depth", "x"}, "orvanto-calc: --depth" + kNotANumber, 2},
    ErrorCase{"InverseVolume", {"--vb", "fifty"}, "orvanto-calc: --vb" + kNotANumber, 2},
    ErrorCase{"EveryBadOneIsNamed", {"--xmax", "a", "--qtc", "b"},
        "orvanto-calc: --qtc" + kNotANumber + "orvanto-calc: --xmax" + kNotANumber, 2}),
    CaseName<ErrorCase>);

INSTANTIATE_TEST_SUITE_P(Usage, ErrorTest, testing::Values(
    // An unknown option is named, not the values after it, which are its own.
    ErrorCase{"UnknownOption", {"--qtx", "1"}, "orvanto-calc: --qtx: unknown option\n" + kSeeHelp, 2},
    ErrorCase{"UnknownOptionWithItsValue", {"--qt=0.8"}, "orvanto-calc: --qt: unknown option\n" + kSeeHelp, 2},
    ErrorCase{"UnknownShortOption", {"--fs", "30", "-x"}, "orvanto-calc: -x: unknown option\n" + kSeeHelp, 2},
    ErrorCase{"ValueOfNoOption", {"0.8"},
        "orvanto-calc: \"0.8\": not an option, nor the value of one\n" + kSeeHelp, 2},
    ErrorCase{"NegativeValueOfNoOption", {"-3"},
        "orvanto-calc: \"-3\": not an option, nor the value of one\n" + kSeeHelp, 2},
    ErrorCase{"SecondValue", {"--qtc", "1", "2", "3"},
        "orvanto-calc: \"2\": not an option, nor the value of one\n" + kSeeHelp, 2},
    ErrorCase{"MissingValue", {"--fs"}, "orvanto-calc: --fs: the value is missing (--fs NUMBER)\n" + kSeeHelp, 2},
    ErrorCase{"GivenTwice", {"--fs", "1", "--fs", "2"},
        "orvanto-calc: --fs: given 2 times; give it once\n" + kSeeHelp, 2},
    ErrorCase{"GivenThreeTimes", {"--qtc=1", "--units", "metric", "--qtc=2", "--qtc", "3"},
        "orvanto-calc: --qtc: given 3 times; give it once\n" + kSeeHelp, 2},
    ErrorCase{"UnknownUnits", {"--units", "imperial"},
        "orvanto-calc: --units: expected metric or english, found \"imperial\"\n", 2},
    ErrorCase{"QtcAndVb", {"--qtc", "1", "--vb", "50"}, "orvanto-calc: --qtc excludes --vb\n" + kSeeHelp, 2},
    ErrorCase{"DimensionWithoutBox", {"--length", "60"}, "orvanto-calc: --length requires --box\n" + kSeeHelp, 2},
    ErrorCase{"PowerWithoutChart", {"--power"}, "orvanto-calc: --power requires --chart\n" + kSeeHelp, 2},
    ErrorCase{"TwoReportsOnStandardOutput", {"--json", "--curves", "-"},
        "orvanto-calc: --curves -: standard output carries the --json report; give a file\n", 2},
    ErrorCase{"DesignToStandardOutput", {"--save", "-"}, "orvanto-calc: --save: give a file name\n", 2},
    ErrorCase{"EmptyFileName", {"--curves", ""}, "orvanto-calc: --curves: give a file name\n", 2},
    ErrorCase{"EmptyDesignName", {"--design", ""}, "orvanto-calc: --design: give a file name\n", 2},
    ErrorCase{"EmptyUnits", {"--units", ""}, "orvanto-calc: --units: expected metric or english, found \"\"\n", 2}),
    CaseName<ErrorCase>);

// Text from the command line reaches the terminal escaped, as text from a file does, and
// shortened when it is long.
INSTANTIATE_TEST_SUITE_P(Escaped, ErrorTest, testing::Values(
    ErrorCase{"UnitsWithAnEscape", {"--units", "\x1b[31mX"},
        "orvanto-calc: --units: expected metric or english, found \"\\x1b[31mX\"\n", 2},
    ErrorCase{"UnitsNoUtf8", {"--units", "m\xff\xc3("},
        "orvanto-calc: --units: expected metric or english, found \"m\\xff\\xc3(\"\n", 2},
    ErrorCase{"UnknownOptionWithAnEscape", {"--q\x1b[2J\a"},
        "orvanto-calc: --q\\x1b[2J\\x07: unknown option\n" + kSeeHelp, 2},
    ErrorCase{"ValueOfNoOptionWithAnEscape", {"\x1b]0;title\a"},
        "orvanto-calc: \"\\x1b]0;title\\x07\": not an option, nor the value of one\n" + kSeeHelp, 2},
    ErrorCase{"DesignPathWithControls", {"--design", "no\x1b[2Jsuch\n.toml"},
        "orvanto-calc: --design: cannot read no\\x1b[2Jsuch\\x0a.toml: No such file or directory\n", 2},
    ErrorCase{"BatchPathWithControls", {"--batch", "no\asuch\x9b.csv"},
        "orvanto-calc: --batch: cannot read no\\x07such\\x9b.csv: No such file or directory\n", 2},
    // A message that takes in a file name without escaping it is escaped on its way out.
    ErrorCase{"OutputPathWithControls", {"--curves", "no\x1b[2Jdir/c.csv"},
        "orvanto-calc: --curves: cannot write no\\x1b[2Jdir/c.csv: No such file or directory\n", 2},
    ErrorCase{"LongUnits", {"--units", std::string(100000, 'u')},
        "orvanto-calc: --units: expected metric or english, found \"" + std::string(200, 'u') +
        "...\" (100000 bytes)\n", 2},
    ErrorCase{"LongUnknownOption", {"--" + std::string(5000, 'q')},
        "orvanto-calc: --" + std::string(198, 'q') + "... (5002 bytes): unknown option\n" + kSeeHelp, 2}),
    CaseName<ErrorCase>);

INSTANTIATE_TEST_SUITE_P(Inverse, ErrorTest, testing::Values(
    ErrorCase{"ZeroBox", {"--vb", "0"}, "orvanto-calc: --vb: a box volume of 0 gives no finite Qtc\n", 2},
    ErrorCase{"NoRealRoot", {"--vb", "-100"},
        "orvanto-calc: --vb: Vb -100 liters gives no real Qtc with Vas 186.16 liters: Vas / Vb + 1 "
        "is -0.8616, below 0\n", 2},
    ErrorCase{"NoRealRootInEnglish", {"--units", "english", "--vb", "-100"},
        "orvanto-calc: --vb: Vb -100 in3 gives no real Qtc with Vas 6.574178352872 ft3: Vas / Vb + 1 "
        "is -112.601802007252, below 0\n", 2},
    ErrorCase{"Infinite", {"--vb", "-inf"},
        "orvanto-calc: --vb: a box volume of -inf gives no Qtc; give a finite volume\n", 2},
    ErrorCase{"NotANumber", {"--vb", "nan"},
        "orvanto-calc: --vb: a box volume of nan gives no Qtc; give a finite volume\n", 2}),
    CaseName<ErrorCase>);
// clang-format on

// A design file's faults name the file and the line; the file's own values are checked too.
TEST(Errors, DesignFileFaultsNameFileLineAndKey) {
  ScratchFolder folder;
  const std::string design = folder / "woofer.toml";
  test::WriteWholeFile(design, "qtc = 0.7\nfs = \"24\"\nqtc = 1\n");
  auto run = RunOrvantoCalc({"--design", design});
  EXPECT_EQ(run.err, "orvanto-calc: " + design + ":3: qtc: duplicate key\n");
  EXPECT_EQ(run.status, 2);

  test::WriteWholeFile(design, "fs = \"24\"\nvb = 0\n");
  run = RunOrvantoCalc({"--design", design});
  EXPECT_EQ(run.err, "orvanto-calc: " + design + ":1: fs: expected a number, found a string\n");

  test::WriteWholeFile(design, "vb = -100\n");
  run = RunOrvantoCalc({"--design", design});
  EXPECT_TRUE(run.err.starts_with("orvanto-calc: " + design +
                                  ":1: vb: Vb -100 liters gives no "
                                  "real Qtc"))
      << run.err;
  EXPECT_EQ(run.status, 2);

  run = RunOrvantoCalc({"--design", folder / "missing.toml"});
  EXPECT_EQ(run.err, "orvanto-calc: --design: cannot read " + (folder / "missing.toml") +
                         ": No such file or directory\n");
  EXPECT_EQ(run.status, 2);
}

// Standard output on a full device, which refuses every write: a stand-in of the full device
// in a folder of the test's own, in a mount namespace of its own.
TEST(Errors, AStandardOutputThatRefusesWritesIsAnError) {
  ScratchFolder folder;
  const test::NamespaceRun run = test::RunOrvantoCalcOnAFullDevice(
      folder.Path(), {}, "orvanto-calc: standard output: No space left on device\n");
  if (!run.entered) GTEST_SKIP() << run.failure;
  EXPECT_EQ(run.failure, "");
}

// ---------------------------------------------------------------------------------------------
// Help and version

TEST(Help, DocumentsEveryOptionAndTheExitStatusesOnStandardOutput) {
  const auto run = RunOrvantoCalc({"--help"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");
  std::vector<std::string> examples;
  std::istringstream lines(run.out);
  for (std::string line; std::getline(lines, line);) {
    if (line.find_first_not_of(' ') == line.find("Example: ")) examples.push_back(line + " ");
  }
  EXPECT_NE(run.out.find("\n  -h,--help "), std::string::npos);
  EXPECT_NE(run.out.find("\n  --version "), std::string::npos);
  for (const char* option :
       {"--units",   "--qtc",      "--qts",      "--vas",     "--fs",     "--qes",
        "--pmax",    "--diameter", "--xmax",     "--vb",      "--box",    "--length",
        "--width",   "--depth",    "--json",     "--curves",  "--design", "--save",
        "--chart",   "--power",    "--batch",    "--threads", "--panel",  "--driver-volume",
        "--bracing", "--cutout",   "--cut-list", "--scad"}) {
    EXPECT_NE(run.out.find(std::string("\n  ") + option + " "), std::string::npos) << option;
    // Each option has an example line of its own that uses it.
    EXPECT_EQ(std::count_if(examples.begin(), examples.end(),
                            [&](const std::string& example) {
                              return example.find(std::string(" ") + option + " ") !=
                                     std::string::npos;
                            }) > 0,
              true)
        << option;
  }
  for (const char* section :
       {"Exit status:\n  0  success", "\n  1  the calculation stopped",
        "\n  2  usage or input error", "Examples:\n", "see orvanto-calc(1).\n"}) {
    EXPECT_NE(run.out.find(section), std::string::npos) << section;
  }
  std::size_t start = 0;
  while (start < run.out.size()) {
    const std::size_t end = run.out.find('\n', start);
    EXPECT_LE(end - start, 100u) << run.out.substr(start, end - start);
    start = end + 1;
  }
  EXPECT_EQ(RunOrvantoCalc({"-h"}).out, run.out);
}

// The options as --help lists them, each at the start of its line: "-h,--help" gives two.
std::set<std::string> HelpOptions(const std::string& help) {
  std::set<std::string> options;
  std::istringstream lines(help);
  for (std::string line; std::getline(lines, line);) {
    if (!line.starts_with("  -")) continue;
    std::istringstream names(line.substr(2, line.find(' ', 2) - 2));
    for (std::string name; std::getline(names, name, ',');) options.insert(name);
  }
  return options;
}

// The options the manual page's OPTIONS section describes: those named on the line that opens
// an item (after .TP or .TQ), with man(7)'s "\-" read as "-".
std::set<std::string> ManualPageOptions(const std::string& page) {
  std::set<std::string> options;
  std::istringstream lines(page);
  bool inOptions = false;
  bool itemLine = false;
  for (std::string line; std::getline(lines, line);) {
    if (line.starts_with(".SH")) inOptions = line == ".SH OPTIONS";
    if (!inOptions) continue;
    if (itemLine) {
      for (std::size_t at = line.find("\\-"); at != std::string::npos; at = line.find("\\-", at)) {
        line.erase(at, 1);
      }
      std::istringstream words(line);
      for (std::string word; words >> word;) {
        const std::size_t dashes = word.find_first_not_of('-');
        // Names hold lower-case letters, digits and inner hyphens (--lt-f0).
        const std::size_t end =
            word.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789-", dashes);
        if (dashes == 1 || dashes == 2) options.insert(word.substr(0, end));
      }
    }
    itemLine = line == ".TP" || line == ".TQ";
  }
  return options;
}

// The manual page is the full reference: it describes every option that --help lists (and no
// other), and holds the rules that --help leaves to it.
TEST(Help, TheManualPageDescribesEveryOption) {
  const auto run = RunOrvantoCalc({"--help"});
  const std::string page = ReadWholeFile(ORVANTO_SOURCE_DIR "/calc/orvanto-calc.1.in");
  const std::set<std::string> inHelp = HelpOptions(run.out);
  EXPECT_EQ(inHelp.size(), 52u);  // -h, --help, --version and the 49 of a run
  EXPECT_EQ(ManualPageOptions(page), inHelp);
  for (const char* section :
       {".SH OPTIONS\n", ".SH \"HOW THE VALUES COMBINE\"\n", ".SH \"DESIGN FILES\"\n",
        ".SH \"BATCH FILES\"\n", "\nline,name,status,qtc,vb_l,fb_hz,f3_hz,peak_db,message\n",
        ".SH \"EXIT STATUS\"\n", ".SH EXAMPLES\n"}) {
    EXPECT_NE(page.find(section), std::string::npos) << section;
  }
}

TEST(Help, VersionIsOneLine) {
  const auto run = RunOrvantoCalc({"--version"});
  EXPECT_EQ(run.out, std::string("orvanto-calc ") + ORVANTO_VERSION + "\n");
  EXPECT_EQ(run.status, 0);
}

// ---------------------------------------------------------------------------------------------
// Files

// --save then --design gives the same run, with the same JSON.
struct RoundTripCase {
  const char* name;
  Args args;
};

class SaveAndDesignTest : public testing::TestWithParam<RoundTripCase> {};

TEST_P(SaveAndDesignTest, GiveTheSameRun) {
  ScratchFolder folder;
  const std::string design = folder / "design.toml";
  Args first = GetParam().args;
  first.insert(first.end(), {"--json", "--save", design});
  const auto saved = RunOrvantoCalc(first);
  ASSERT_EQ(saved.status, 0) << saved.err;
  const auto loaded = RunOrvantoCalc({"--design", design, "--json"});
  EXPECT_EQ(loaded.status, 0) << loaded.err;
  EXPECT_EQ(loaded.out, saved.out);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Cases, SaveAndDesignTest, testing::Values(
    RoundTripCase{"Defaults", {}},
    RoundTripCase{"EnglishWithValues", {"--units", "english", "--vas", "7.25", "--qtc", "0.9"}},
    RoundTripCase{"Inverse", {"--vb", "75.5", "--fs", "31"}},
    RoundTripCase{"EnglishInverse", {"--units", "english", "--vb", "3000"}},
    RoundTripCase{"SeventeenDigits", {"--qtc", "0.70000000000000018", "--fs", "1e300"}}),
    CaseName<RoundTripCase>);
// clang-format on

TEST(Files, ADesignFileIsOverriddenByTheCommandLine) {
  ScratchFolder folder;
  const std::string design = folder / "design.toml";
  test::WriteWholeFile(design, "units = \"english\"\nvas = 7\nqtc = 0.9\n");
  // English file values converted by --units metric as the Units menu converts the fields.
  const auto run = RunOrvantoCalc({"--design", design, "--units", "metric", "--qtc", "1"});
  const auto same = RunOrvantoCalc({"--vas", "198.217926264613", "--qtc", "1"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, same.out);
}

// Read, converted by another --units, changed and saved over itself: the file then holds that
// run, which it gives again.
TEST(Files, ADesignSavedOverItselfGivesTheNewRun) {
  ScratchFolder folder;
  const std::string design = folder / "design.toml";
  test::WriteWholeFile(design, "units = \"english\"\nvas = 7\nvb = 2500\n");
  const auto saved =
      RunOrvantoCalc({"--design", design, "--units", "metric", "--fs", "30", "--save", design});
  ASSERT_EQ(saved.status, 0) << saved.err;
  EXPECT_NE(ReadWholeFile(design).find("units = \"metric\""), std::string::npos);
  EXPECT_EQ(RunOrvantoCalc({"--design", design}).out, saved.out);
  EXPECT_EQ(folder.Names(), std::vector<std::string>{"design.toml"});
}

TEST(Files, ASuccessfulRunWritesEveryFileWhole) {
  ScratchFolder folder;
  test::WriteWholeFile(folder / "curves.csv", "old curves");
  const auto run = RunOrvantoCalc(
      {"--curves", folder / "curves.csv", "--save", folder / "design.toml", "--qtc", "1"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(folder.Names(), (std::vector<std::string>{"curves.csv", "design.toml"}));
  EXPECT_EQ(ReadWholeFile(folder / "curves.csv"),
            RunOrvantoCalc({"--qtc", "1", "--curves", "-"}).out);
  EXPECT_NE(ReadWholeFile(folder / "design.toml").find("\nqtc = 1.0  #"), std::string::npos);
}

// The chart the README shows (calc/examples/power-response.png) is the one orvanto-calc paints
// for the README's command, in the tests' fonts; ORVANTO_UPDATE_IMAGES=1 rewrites it.
TEST(Files, TheReadmesChartIsTheOnePainted) {
  ScratchFolder folder;
  const std::string chart = folder / "power-response.png";
  const auto run = RunOrvantoCalc({"--qtc", "0.8", "--fs", "30", "--chart", chart, "--power"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, RunOrvantoCalc({"--qtc", "0.8", "--fs", "30"}).out);
  QImage painted;
  ASSERT_TRUE(painted.load(QString::fromStdString(chart), "PNG"));
  EXPECT_TRUE(test::MatchesReferenceImage(
      painted, QStringLiteral(ORVANTO_SOURCE_DIR "/calc/examples/power-response.png")));
}

// A run that stops, or fails to write one of its files, leaves the files that were there as
// they were and no temporary file behind.
struct FailedRunCase {
  const char* name;
  Args args;  // "DIR/" stands for the test's folder
  int status;
  std::string err;
};

class FailedRunTest : public testing::TestWithParam<FailedRunCase> {};

TEST_P(FailedRunTest, LeavesExistingFilesUntouched) {
  ScratchFolder folder;
  const std::string dir = folder / "";
  test::WriteWholeFile(folder / "curves.csv", "old curves");
  test::WriteWholeFile(folder / "design.toml", "old design");
  Args args;
  std::string err = GetParam().err;
  for (std::string arg : GetParam().args) {
    if (arg.starts_with("DIR/")) arg.replace(0, 4, dir);
    args.push_back(arg);
  }
  if (const auto at = err.find("DIR/"); at != std::string::npos) err.replace(at, 4, dir);
  const auto run = RunOrvantoCalc(args);
  EXPECT_EQ(run.status, GetParam().status);
  EXPECT_EQ(run.err, err);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(folder.Names(), (std::vector<std::string>{"curves.csv", "design.toml"}));
  EXPECT_EQ(ReadWholeFile(folder / "curves.csv"), "old curves");
  EXPECT_EQ(ReadWholeFile(folder / "design.toml"), "old design");
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Cases, FailedRunTest, testing::Values(
    FailedRunCase{"Stopped", {"--qtc", "0", "--curves", "DIR/curves.csv", "--save", "DIR/design.toml"}, 1,
        "orvanto-calc: Operation Stopped: Qtc can't equal 0\n"},
    FailedRunCase{"BadInput", {"--fs", "x", "--curves", "DIR/curves.csv"}, 2,
        "orvanto-calc: --fs: Please enter a number.\n"},
    // The curves were written to their temporary file before the second target failed.
    FailedRunCase{"OneTargetCannotBeWritten",
        {"--curves", "DIR/curves.csv", "--save", "DIR/missing/design.toml"}, 2,
        "orvanto-calc: --save: cannot write DIR/missing/design.toml: No such file or directory\n"},
    FailedRunCase{"TargetIsAFolder", {"--curves", "DIR/curves.csv", "--save", "DIR/"}, 2,
        "orvanto-calc: --save: cannot write DIR/: it names a folder, not a file\n"},
    // A chart goes through a temporary file like the others, whatever paints it.
    FailedRunCase{"StoppedWithAChart", {"--qtc", "0", "--chart", "DIR/chart.png", "--power"}, 1,
        "orvanto-calc: Operation Stopped: Qtc can't equal 0\n"},
    FailedRunCase{"ChartCannotBeWritten",
        {"--curves", "DIR/curves.csv", "--chart", "DIR/missing/chart.png"}, 2,
        "orvanto-calc: --chart: cannot write DIR/missing/chart.png: No such file or directory\n"}),
    CaseName<FailedRunCase>);
// clang-format on

// ---------------------------------------------------------------------------------------------
// Libraries

// The dynamic loader lists every library it loads; a run without a chart needs no Qt.
TEST(Libraries, ARunWithoutAChartLoadsNoQtLibrary) {
  ScratchFolder folder;
  const auto run =
      RunOrvantoCalc({"--json", "--box", "--curves", folder / "c.csv", "--save", folder / "d.toml"},
                     {"LD_DEBUG=libs"});
  EXPECT_EQ(run.status, 0);
  // The listing is there (so the check can fail), and names no Qt library.
  EXPECT_NE(run.err.find("libstdc++"), std::string::npos) << run.err;
  EXPECT_EQ(run.err.find("libQt"), std::string::npos) << run.err;
}

// Qt's notes while the chart module paints: its debug and info notes, and the one on the
// runtime folder, are dropped; a warning is passed on as the program's, prefixed.
TEST(Libraries, TheChartModulePassesOnOnlyQtsWarnings) {
  ScratchFolder folder;
  const std::string chart = folder / "chart.png";
  auto run = RunOrvantoCalc({"--chart", chart},
                            {"XDG_RUNTIME_DIR=", "QT_LOGGING_RULES=*.debug=true\n*.info=true"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");
  run = RunOrvantoCalc({"--chart", chart}, {"QT_SCALE_FACTOR_ROUNDING_POLICY=bogus"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err,
            "orvanto-calc: Unknown scale factor rounding policy: bogus. Supported values are: "
            "Round, Ceil, Floor, RoundPreferFloor, PassThrough.\n");
}

}  // namespace
}  // namespace orvanto
