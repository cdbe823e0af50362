// The batch without a process: the header's columns, what each row gives (run, stopped or bad,
// with its line and message), the order of many rows over several threads and chunk sizes,
// CRLF, a byte-order mark, quoted names, long lines, JSON lines, failures of the streams, and
// the progress bar's rules and text.
//
// Sections: rows - header - order and threads - streams - progress.

#include "calc/core/batch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <nlohmann/json.hpp>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "calc/core/report.h"
#include "tests/support/case_name.h"

namespace orvanto::calc {
namespace {

using test::CaseName;
using test::PrintTo;

LineReader::Read FromText(const std::string& text, std::size_t piece = 1 << 16) {
  return [&text, piece, at = std::size_t{0}](char* buffer, std::size_t size) mutable {
    const std::size_t n = std::min({size, piece, text.size() - at});
    std::memcpy(buffer, text.data() + at, n);
    at += n;
    return n;
  };
}

RunInputs Defaults() { return ResolveInputs({}, {}, false); }

struct BatchRun {
  std::string out;
  BatchCounts counts;
  std::vector<std::uint64_t> progress;
};

BatchRun Batch(const std::string& input, const BatchSettings& settings = {},
               const RunInputs& base = Defaults()) {
  BatchRun run;
  run.counts = RunBatch(
      FromText(input), "in.csv", base, settings, [&](std::string_view text) { run.out += text; },
      [&](std::uint64_t bytes) { run.progress.push_back(bytes); });
  return run;
}

// The output without the CSV header row.
std::string Rows(const BatchRun& run) { return run.out.substr(run.out.find('\n') + 1); }

// ---------------------------------------------------------------------------------------------
// Rows

struct RowCase {
  const char* name;
  std::string input;  // header and rows
  std::string rows;   // the result rows
  std::uint64_t stopped, bad;
};

class RowTest : public testing::TestWithParam<RowCase> {};

TEST_P(RowTest, GivesOneResultRowPerDriver) {
  const RowCase& c = GetParam();
  const BatchRun run = Batch(c.input);
  EXPECT_EQ(run.out.substr(0, run.out.find('\n') + 1), BatchCsvHeader(UnitSystem::kMetric, false));
  EXPECT_EQ(Rows(run), c.rows);
  EXPECT_EQ(run.counts.stopped, c.stopped);
  EXPECT_EQ(run.counts.bad, c.bad);
  EXPECT_EQ(run.counts.rows,
            static_cast<std::uint64_t>(std::count(c.rows.begin(), c.rows.end(), '\n')));
}

const std::string kDefaultResults = "58.3698,49.1228,49.6266,0";
const std::string kNotANumber = ": Please enter a number.";

// clang-format off
INSTANTIATE_TEST_SUITE_P(Cases, RowTest, testing::Values(
    RowCase{"Forward", "name,qtc,fs\nW1,0.8,30\n",
        "2,W1,ok,0.8,41.6301,70.1754,62.9586,0.212953409412752,\n", 0, 0},
    RowCase{"OnlyANameTakesTheDefaults", "name\nplain\n", "2,plain,ok,0.7," + kDefaultResults + ",\n", 0, 0},
    RowCase{"ColumnsInAnyOrderAndCase", " FS ,Name\t, qTc\n30,W1,0.8\n",
        "2,W1,ok,0.8,41.6301,70.1754,62.9586,0.212953409412752,\n", 0, 0},
    RowCase{"Inverse", "name,qts,vas,vb\nbox,0.5,150,50\n", "2,box,ok,1,50,48,37.7353,1.249387366083,\n", 0, 0},
    RowCase{"StoppedKeepsItsQtc", "qtc\n0.342\n",
        "2,,stopped,0.342,,,,,Calculation Stopped: Qts can't equal Qtc\n", 1, 0},
    RowCase{"StoppedInverseGivesItsQtc", "vb,pmax\n50,0\n",
        "2,,stopped,0.743266012138319,,,,,Calculation Stopped: Pmax can't equal 0\n", 1, 0},
    RowCase{"NotANumber", "name,fs\nW,abc\n", "2,W,bad,,,,,,fs" + kNotANumber + "\n", 0, 1},
    RowCase{"EveryBadFieldIsNamed", "Qtc,name,XMAX\n,W,-0\n",
        "2,W,bad,,,,,,Qtc" + kNotANumber + "; XMAX" + kNotANumber + "\n", 0, 1},
    RowCase{"NumbersAsTheWindowReadsThem", "qtc,fs\n \"1\" , 24" + std::string(40, ' ') + "x\n",
        "2,,ok,1,24.6581,70.1754,55.1685,1.249387366083,\n", 0, 0},
    RowCase{"NonFiniteNumbersRun", "qtc\n-inf\n", "2,,ok,-inf,0,-inf,-inf,0,\n", 0, 0},
    RowCase{"LargestNumbersRun", "fs,vas\n1e308,1e308\n", "2,,ok,0.7,inf,inf,inf,0,\n", 0, 0},
    RowCase{"NoRealQtc", "name,vb\nW,-100\n",
        "2,W,bad,,,,,,\"vb: Vb -100 liters gives no real Qtc with Vas 186.16 liters: Vas / Vb + 1 "
        "is -0.8616, below 0\"\n", 0, 1},
    RowCase{"TooFewFields", "name,qtc,fs\nW,0.8\n",
        "2,W,bad,,,,,,2 fields where the header names 3 columns\n", 0, 1},
    RowCase{"TooManyFields", "qtc\n0.8,1\n", "2,,bad,,,,,,2 fields where the header names 1 column\n", 0, 1},
    RowCase{"UnterminatedQuote", "name,qtc\n\"W,0.8\n",
        "2,,bad,,,,,,a quoted field does not end on its line\n", 0, 1},
    RowCase{"QuotedNameWrittenBackQuoted", "name,qtc\n\"12\"\" woofer, sealed\",1\n",
        "2,\"12\"\" woofer, sealed\",ok,1,24.6581,70.1754,55.1685,1.249387366083,\n", 0, 0},
    RowCase{"BlankLinesAreSkipped", "\n \t\nname\n\nA\n \nB\n",
        "5,A,ok,0.7," + kDefaultResults + ",\n7,B,ok,0.7," + kDefaultResults + ",\n", 0, 0},
    RowCase{"HeaderOnly", "name,qtc\n", "", 0, 0},
    RowCase{"AFailingRowInTheMiddle", "name,qtc\nA,1\nB,0\nC,x\nD,1\n",
        "2,A,ok,1,24.6581,70.1754,55.1685,1.249387366083,\n"
        "3,B,stopped,0,,,,,Operation Stopped: Qtc can't equal 0\n"
        "4,C,bad,,,,,,qtc" + kNotANumber + "\n"
        "5,D,ok,1,24.6581,70.1754,55.1685,1.249387366083,\n", 1, 1}),
    CaseName<RowCase>);
// clang-format on

// The same rows whatever the size of the blocks that the input is read in, and the threads.
TEST_P(RowTest, GivesTheSameRowsInBlocksOfAnySize) {
  const RowCase& c = GetParam();
  for (const std::size_t blockBytes : {std::size_t{1}, std::size_t{3}, std::size_t{17}}) {
    for (const unsigned threads : {1u, 3u}) {
      SCOPED_TRACE("blocks of " + std::to_string(blockBytes) + ", " + std::to_string(threads) +
                   " threads");
      BatchSettings settings;
      settings.blockBytes = blockBytes;
      settings.threads = threads;
      const BatchRun run = Batch(c.input, settings);
      EXPECT_EQ(Rows(run), c.rows);
      EXPECT_EQ(run.counts.stopped, c.stopped);
      EXPECT_EQ(run.counts.bad, c.bad);
    }
  }
}

// Where the blocks that the input is read in end, and how the stream gives its bytes, changes
// nothing: a line or its CRLF split between reads, a byte-order mark, a line over the cap
// through several blocks, a last line without its end, each row's line number after the
// boundaries, and the first failure.
struct BlockCase {
  const char* name;
  std::string input;
  std::size_t blockBytes;
  std::string rows;
  std::uint64_t firstFailedLine;
};

class BlockTest : public testing::TestWithParam<BlockCase> {};

TEST_P(BlockTest, GiveTheRowsOfTheLines) {
  const BlockCase& c = GetParam();
  for (const std::size_t piece : {std::size_t{1}, std::size_t{5}, c.input.size() + 1}) {
    for (const unsigned threads : {1u, 4u}) {
      SCOPED_TRACE("pieces of " + std::to_string(piece) + ", " + std::to_string(threads) +
                   " threads");
      BatchSettings settings;
      settings.maxLineBytes = 16;
      settings.blockBytes = c.blockBytes;
      settings.threads = threads;
      std::string out;
      const BatchCounts counts = RunBatch(FromText(c.input, piece), "in.csv", Defaults(), settings,
                                          [&](std::string_view text) { out += text; });
      EXPECT_EQ(out, BatchCsvHeader(UnitSystem::kMetric, false) + c.rows);
      EXPECT_EQ(counts.firstFailedLine, c.firstFailedLine);
    }
  }
}

const std::string kOne = ",ok,1,24.6581,70.1754,55.1685,1.249387366083,\n";
const std::string kSkipped = ",,bad,,,,,,the line is longer than 16 bytes; it was skipped\n";

// clang-format off
INSTANTIATE_TEST_SUITE_P(Cases, BlockTest, testing::Values(
    BlockCase{"ALineSplitAcrossBlocks", "name,qtc\nWoofer,1\nW2,x\n", 5,
        "2,Woofer" + kOne + "3,W2,bad,,,,,,qtc" + kNotANumber + "\n", 3},
    BlockCase{"CrLfSplitBetweenBlocks", "name,qtc\r\nA,1\r\nB,1\r\n", 4, "2,A" + kOne + "3,B" + kOne, 0},
    BlockCase{"AByteOrderMarkInBlocksOfOneByte", "\xEF\xBB\xBFname,qtc\nA,1\n", 1, "2,A" + kOne, 0},
    BlockCase{"ALongLineThroughSeveralBlocks",
        "name,qtc\nA,1\n" + std::string(100, 'x') + "\r\n" + std::string(17, 'y') + "\nB,1\n", 3,
        "2,A" + kOne + "3" + kSkipped + "4" + kSkipped + "5,B" + kOne, 3},
    BlockCase{"ALongLineAtTheEnd", "name,qtc\nA,1\n" + std::string(40, 'x'), 8,
        "2,A" + kOne + "3" + kSkipped, 3},
    BlockCase{"ALastLineWithoutItsEnd", "name,qtc\nA,1\nB,1", 3, "2,A" + kOne + "3,B" + kOne, 0},
    BlockCase{"LineNumbersAfterTheBoundaries",
        "\n\nname,qtc\n\nA,x\n\n \t\nB,0\n" + std::string(30, ' ') + "\n\r\nC,1", 2,
        "5,A,bad,,,,,,qtc" + kNotANumber + "\n8,B,stopped,0,,,,,Operation Stopped: Qtc can't equal 0\n"
        "9" + kSkipped + "11,C" + kOne, 5},
    BlockCase{"BlankLinesFillingBlocksBeforeTheHeader", std::string(50, '\n') + "name\nA\n", 4,
        "52,A,ok,0.7," + kDefaultResults + ",\n", 0}),
    CaseName<BlockCase>);
// clang-format on

TEST(Batch, TheFirstFailureIsCounted) {
  const BatchRun run = Batch("name,qtc\nA,1\nB,0\nC,x\n");
  EXPECT_EQ(run.counts.firstFailedLine, 3u);
  EXPECT_EQ(run.counts.firstFailure, "Operation Stopped: Qtc can't equal 0");
  EXPECT_EQ(Batch("name\nA\n").counts.firstFailedLine, 0u);
}

// The row's values are typed over what the options give, in the options' unit system.
TEST(Batch, RowsGoOnTopOfTheOptions) {
  InputLayer options;
  options.units = UnitSystem::kEnglish;
  options.vb = GivenValue{3000, "--vb"};
  options.parameters[3] = GivenValue{30, "--fs"};
  const RunInputs base = ResolveInputs({}, options, false);
  // An inverse run from the options; a row's qtc makes its run a forward one.
  const BatchRun run = Batch("name,qtc,vas\ninverse,,7\nforward,0.9,7\n", {}, base);
  EXPECT_EQ(Rows(run), "2,inverse,bad,,,,,,qtc" + kNotANumber + "\n" +
                           "3,forward,ok,0.9,2041.45,78.9474,65.4844,0.68782010751099,\n");
  const BatchRun inverse = Batch("name,vas\ninverse,7\n", {}, base);
  EXPECT_EQ(Rows(inverse),
            "2,inverse,ok,0.767178498322934,3000,67.2964,62.4365,0.099463898231751,\n");
  // The options' vb with a refused box names the option.
  options.vb = GivenValue{0, "--vb"};
  EXPECT_EQ(Rows(Batch("name\nW\n", {}, ResolveInputs({}, options, false))),
            "2,W,bad,,,,,,--vb: a box volume of 0 gives no finite Qtc\n");
}

TEST(Batch, BoxColumnsComeBeforeTheMessage) {
  BatchSettings settings;
  settings.box = BoxRequest{.depth = 20.0f};
  const BatchRun run = Batch("name,vb\nA,50\nB,0\n", settings);
  EXPECT_EQ(run.out, BatchCsvHeader(UnitSystem::kMetric, true) +
                         "2,A,ok,0.743266012138319,50,52.159,49.7446,0.0393159877569874,"
                         "50,32.4,77.1605,20,\n"
                         "3,B,bad,,,,,,,,,,vb: a box volume of 0 gives no finite Qtc\n");
}

// The header names each value's unit, in the run's unit system, as a suffix of its column.
struct HeaderUnitsCase {
  const char* name;
  UnitSystem units;
  bool box;
  const char* header;
};

class HeaderUnitsTest : public testing::TestWithParam<HeaderUnitsCase> {};

TEST_P(HeaderUnitsTest, NameEachValuesUnit) {
  const HeaderUnitsCase& c = GetParam();
  BatchSettings settings;
  if (c.box) settings.box = BoxRequest{};
  InputLayer options;
  options.units = c.units;
  const std::string header = std::string(c.header) + "\n";
  EXPECT_EQ(BatchCsvHeader(c.units, c.box), header);
  // The batch writes the header of its own unit system.
  const BatchRun run = Batch("name\nA\n", settings, ResolveInputs({}, options, false));
  EXPECT_EQ(run.out.substr(0, run.out.find('\n') + 1), header);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Cases, HeaderUnitsTest, testing::Values(
    HeaderUnitsCase{"Metric", UnitSystem::kMetric, false,
        "line,name,status,qtc,vb_l,fb_hz,f3_hz,peak_db,message"},
    HeaderUnitsCase{"English", UnitSystem::kEnglish, false,
        "line,name,status,qtc,vb_in3,fb_hz,f3_hz,peak_db,message"},
    HeaderUnitsCase{"MetricBox", UnitSystem::kMetric, true,
        "line,name,status,qtc,vb_l,fb_hz,f3_hz,peak_db,box_vb_l,box_length_cm,box_width_cm,"
        "box_depth_cm,message"},
    HeaderUnitsCase{"EnglishBox", UnitSystem::kEnglish, true,
        "line,name,status,qtc,vb_in3,fb_hz,f3_hz,peak_db,box_vb_in3,box_length_in,box_width_in,"
        "box_depth_in,message"}),
    CaseName<HeaderUnitsCase>);
// clang-format on

TEST(Batch, JsonLinesCarryTheRunsReport) {
  BatchSettings settings;
  settings.json = true;
  const BatchRun run = Batch("name,qtc\nA,1\n\"B\xff\",0\nC,x\n", settings);
  std::istringstream lines(run.out);
  std::vector<nlohmann::json> rows;
  for (std::string line; std::getline(lines, line);) rows.push_back(nlohmann::json::parse(line));
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0]["line"], 2);
  EXPECT_EQ(rows[0]["status"], "ok");
  EXPECT_TRUE(rows[0]["message"].is_null());
  EXPECT_EQ(rows[0]["results"]["vb"]["text"], "24.6581");
  EXPECT_EQ(rows[1]["name"], "B\xEF\xBF\xBD");  // the byte that is no UTF-8 replaced
  EXPECT_EQ(rows[1]["status"], "stopped");
  EXPECT_EQ(rows[1]["message"], "Operation Stopped: Qtc can't equal 0");
  EXPECT_EQ(rows[1]["stop"]["message"], rows[1]["message"]);
  EXPECT_EQ(rows[2],
            (nlohmann::json{
                {"line", 4}, {"name", "C"}, {"status", "bad"}, {"message", "qtc" + kNotANumber}}));
}

// Rows of one batch, each also run alone, after as many blank lines as bring it to the same
// line number: every row's result is its own, whatever the rows before it gave, made or failed.
struct AloneCase {
  const char* name;
  InputLayer options;
  BatchSettings settings;
  std::string header;
  std::vector<std::string> rows;
};

class AloneTest : public testing::TestWithParam<AloneCase> {};

std::vector<std::string> OutputLines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

TEST_P(AloneTest, EachRowGivesWhatItGivesAlone) {
  const AloneCase& c = GetParam();
  const RunInputs base = ResolveInputs({}, c.options, false);
  const std::size_t headerLines = c.settings.json ? 0 : 1;
  std::string input = c.header + "\n";
  for (const std::string& row : c.rows) input += row + "\n";
  for (const unsigned threads : {1u, 3u}) {
    BatchSettings settings = c.settings;
    settings.threads = threads;
    settings.chunkRows = 2;
    const std::vector<std::string> together = OutputLines(Batch(input, settings, base).out);
    ASSERT_EQ(together.size(), headerLines + c.rows.size());
    for (std::size_t k = 0; k < c.rows.size(); ++k) {
      SCOPED_TRACE(std::to_string(threads) + " threads, row " + c.rows[k]);
      const std::string alone = c.header + "\n" + std::string(k, '\n') + c.rows[k] + "\n";
      const std::vector<std::string> lines = OutputLines(Batch(alone, settings, base).out);
      ASSERT_EQ(lines.size(), headerLines + 1);
      EXPECT_EQ(together[headerLines + k], lines[headerLines]);
    }
  }
}

InputLayer VbOption(double vb, UnitSystem units = UnitSystem::kMetric) {
  InputLayer options;
  options.units = units;
  options.vb = GivenValue{vb, "--vb"};
  return options;
}

InputLayer DriveOptions(bool volts) {
  InputLayer options;
  (volts ? options.analysis.volts : options.analysis.watts) = GivenValue{10, "--drive"};
  options.analysis.re = GivenValue{6, "--re"};
  options.panels.thickness = GivenValue{1.8, "--panel"};
  return options;
}

BatchSettings WithBox(bool json = false) {
  BatchSettings settings;
  settings.box = BoxRequest{.depth = 30.0f};
  settings.json = json;
  return settings;
}

BatchSettings AsJson() {
  BatchSettings settings;
  settings.json = true;
  return settings;
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Cases, AloneTest, testing::Values(
    AloneCase{"VbColumnGoodAndRefusedBoxes", {}, {}, "name,vb,qts",
        {"A,50,0.5", "B,0,0.5", "C,-100,0.5", "D,x,0.5", "E,80,0.4", "F,50,0.5", "G,inf,0.3"}},
    AloneCase{"QtcColumnOverAVbOption", VbOption(40), {}, "fs,qtc,name",
        {"30,0.8,A", "30,0.342,B", "30,y,C", "20,0.6,D", "30,0,E", "30,0.8,F"}},
    AloneCase{"VbOptionUnderOtherColumns", VbOption(40), {}, "name,vas,qts",
        {"A,100,0.4", "B,-30,0.4", "C,100,0.4", "D,100,0.7", "E,100,0.4"}},
    AloneCase{"VbOptionInEnglishUnitsWithTheBox", VbOption(3000, UnitSystem::kEnglish), WithBox(),
        "name,fs,panel", {"A,30,0.75", "B,30,-1", "C,30,1e300", "D,25,0.5", "E,30,0.75"}},
    AloneCase{"AnalysisColumnsGoodAndBad", {}, {}, "name,watts,drivers,isobaric,wiring,re,qb",
        {"A,50,2,1,series,6,10", "B,50,2,2,parallel,6,10", "C,50,2,0,bad,6,10",
         "D,50,2,0,parallel,6,10", "E,50,3,1,series,4,x", "F,50,2,1,series,6,10"}},
    AloneCase{"WattsColumnOverAVoltsOption", DriveOptions(true), WithBox(), "watts,name",
        {"20,A", "-1,B", "20,C", "0,D", "5,E"}},
    AloneCase{"PanelColumnsOverAPanelOption", DriveOptions(false), WithBox(),
        "name,driver_volume,bracing,cutout,vb",
        {"A,2,1,25,60", "B,-2,1,25,60", "C,2,1,0,60", "D,2,1,25,0", "E,0,0,20,60", "F,2,1,25,60"}},
    AloneCase{"JsonLinesWithTheAnalysis", {}, AsJson(), "name,volts,re,le,lt_f0,lt_q",
        {"A,10,6,0.9,20,0.5", "B,10,-6,0.9,20,0.5", "C,10,6,0.9,20,q", "D,10,6,0.9,20,0.5"}},
    AloneCase{"JsonLinesWithTheBox", VbOption(40), WithBox(true), "name,qts,fs",
        {"A,0.3,30", "B,0.9,30", "C,0.3,x", "D,0.3,30"}}),
    CaseName<AloneCase>);
// clang-format on

// ---------------------------------------------------------------------------------------------
// Header

struct HeaderCase {
  const char* name;
  std::string input;
  std::string error;
};

class HeaderTest : public testing::TestWithParam<HeaderCase> {};

TEST_P(HeaderTest, MakesTheFileUnusable) {
  const HeaderCase& c = GetParam();
  for (const unsigned threads : {1u, 3u}) {
    BatchSettings settings;
    settings.threads = threads;
    std::string out;
    try {
      RunBatch(FromText(c.input), "in.csv", Defaults(), settings,
               [&](std::string_view text) { out += text; });
      ADD_FAILURE() << "no error";
    } catch (const InputError& error) {
      EXPECT_EQ(std::string(error.what()), c.error);
    }
    EXPECT_EQ(out, "");
  }
}

const std::string kColumns =
    " (the columns are name, qtc, qts, vas, fs, qes, pmax, diameter, xmax, vb, re, le, rg, "
    "drivers, qb, watts, volts, lt_f0, lt_q, sample_rate, isobaric, wiring, "
    "panel, driver_volume, bracing, cutout)";

// clang-format off
INSTANTIATE_TEST_SUITE_P(Cases, HeaderTest, testing::Values(
    HeaderCase{"Empty", "", "in.csv: no header row naming the columns" + kColumns},
    HeaderCase{"OnlyBlankLines", "\n  \r\n\t\n", "in.csv: no header row naming the columns" + kColumns},
    HeaderCase{"UnknownColumn", "name,qts,qst\n", "in.csv:1: column 3, \"qst\": unknown column" + kColumns},
    HeaderCase{"DataWithoutAHeader", "W1,0.3\n", "in.csv:1: column 1, \"W1\": unknown column" + kColumns},
    // What the message shows of a heading cannot end it early or drive a terminal.
    HeaderCase{"ControlBytesShownEscaped", std::string("name,\x1b[2J\x00\x7f", 11),
        "in.csv:1: column 2, \"\\x1b[2J\\x00\\x7f\": unknown column" + kColumns},
    HeaderCase{"PrintableUtf8ShownAsItIs", "Qualit\xc3\xa4t\n", "in.csv:1: column 1, \"Qualit\xc3\xa4t\": unknown column" + kColumns},
    HeaderCase{"BytesThatAreNoUtf8ShownEscaped", "a\xff\xc3(\xc0\x80\xed\xa0\x80\xc2\x9b\n",
        "in.csv:1: column 1, \"a\\xff\\xc3(\\xc0\\x80\\xed\\xa0\\x80\\xc2\\x9b\": unknown column" + kColumns},
    HeaderCase{"UnitsAreNoColumn", "units\n", "in.csv:1: column 1, \"units\": unknown column" + kColumns},
    HeaderCase{"RepeatedColumn", "\nname,qts, QTS\n", "in.csv:2: column 3, \"QTS\": the same column as column 2"},
    HeaderCase{"RepeatedName", "Name,name\n", "in.csv:1: column 2, \"name\": the same column as column 1"},
    HeaderCase{"QtcAndVb", "vb,fs,qtc\n",
        "in.csv:1: column 3, \"qtc\": a row gives either qtc or vb (the box of an inverse run), not both"},
    HeaderCase{"VbAfterQtc", "qtc,name,VB\n",
        "in.csv:1: column 3, \"VB\": a row gives either qtc or vb (the box of an inverse run), not both"},
    HeaderCase{"WattsAndVolts", "volts,name,Watts\n",
        "in.csv:1: column 3, \"Watts\": a row gives the drive either in watts or in volts, not both"},
    HeaderCase{"RepeatedAnalysisColumn", "re,name,RE\n", "in.csv:1: column 3, \"RE\": the same column as column 1"},
    HeaderCase{"RepeatedPanelColumn", "panel,Panel\n", "in.csv:1: column 2, \"Panel\": the same column as column 1"},
    HeaderCase{"UnnamedColumn", "name,,qts\n", "in.csv:1: column 2 has no name"},
    HeaderCase{"TrailingComma", "name,qts,\n", "in.csv:1: column 3 has no name"},
    HeaderCase{"QuotedHeaderIsRead", "\"name\",\"bad\"\n", "in.csv:1: column 2, \"bad\": unknown column" + kColumns},
    HeaderCase{"BadQuoting", "\"name\n", "in.csv:1: a quoted field does not end on its line"},
    HeaderCase{"TooLong", "name," + std::string(70000, ' ') + "qts\n",
        "in.csv:1: the header row is longer than 65536 bytes"},
    HeaderCase{"LongHeadingShortened", "name," + std::string(1000, 'q') + "\n",
        "in.csv:1: column 2, \"" + std::string(200, 'q') + "...\" (1000 bytes): unknown column" + kColumns},
    // A file of old Mac line ends is one line, and its one heading a long one: shown shortened.
    HeaderCase{"CarriageReturnsOnly", "qtc" + [] { std::string rows; for (int i = 0; i < 15000; ++i) rows += "\r0.8"; return rows; }(),
        "in.csv:1: column 1, \"qtc" + [] { std::string rows; for (int i = 0; i < 49; ++i) rows += "\\x0d0.8"; return rows; }() +
        "\\x0d...\" (60003 bytes): unknown column" + kColumns}),
    CaseName<HeaderCase>);
// clang-format on

// ---------------------------------------------------------------------------------------------
// Order and threads

// Rows that differ, each named after its place, with failures here and there.
std::string ManyRows(int count) {
  std::string text = "name,fs,qtc\n";
  for (int i = 0; i < count; ++i) {
    const char* qtc = i % 997 == 500 ? "0" : i % 1999 == 700 ? "?" : "0.8";
    text += "d" + std::to_string(i) + "," + std::to_string(10 + i * 0.001) + "," + qtc + "\n";
    if (i % 101 == 0) text += "\n";
  }
  return text;
}

// The output is the same, row for row in the input's order, whatever the threads and chunks.
TEST(BatchOrder, ManyRowsOverSeveralThreadsKeepTheInputsOrder) {
  const std::string input = ManyRows(20000);
  BatchSettings one;
  one.threads = 1;
  const BatchRun reference = Batch(input, one);
  // Each row names its place; its line number follows the input's lines.
  std::istringstream lines(Rows(reference));
  std::uint64_t expectedLine = 2;
  int index = 0;
  for (std::string line; std::getline(lines, line); ++index, ++expectedLine) {
    if (index % 101 == 1) ++expectedLine;  // after a blank line
    ASSERT_TRUE(line.starts_with(std::to_string(expectedLine) + ",d" + std::to_string(index) + ","))
        << line;
  }
  EXPECT_EQ(index, 20000);
  EXPECT_EQ(reference.counts.rows, 20000u);
  EXPECT_EQ(reference.counts.stopped, 20u);
  EXPECT_EQ(reference.counts.bad, 10u);

  for (const unsigned threads : {2u, 5u, 16u}) {
    for (const std::size_t chunkRows : {std::size_t{1}, std::size_t{7}, kBatchChunkRows}) {
      SCOPED_TRACE(std::to_string(threads) + " threads, chunks of " + std::to_string(chunkRows));
      BatchSettings settings;
      settings.threads = threads;
      settings.chunkRows = chunkRows;
      const BatchRun run = Batch(input, settings);
      EXPECT_EQ(run.out, reference.out);
      EXPECT_EQ(run.counts.firstFailedLine, reference.counts.firstFailedLine);
      EXPECT_EQ(run.counts.firstFailure, reference.counts.firstFailure);
      EXPECT_EQ(run.counts.bad, reference.counts.bad);
      ASSERT_FALSE(run.progress.empty());
      EXPECT_TRUE(std::is_sorted(run.progress.begin(), run.progress.end()));
      EXPECT_EQ(run.progress.back(), input.size());
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Streams

TEST(BatchStreams, CrLfAndAByteOrderMarkReadAsPlainLines) {
  const std::string plain = "name,qtc\nA,1\n\n\"B,b\",0.8\nC,x";
  std::string windows = "\xEF\xBB\xBF";
  for (const char c : plain) windows += c == '\n' ? std::string("\r\n") : std::string(1, c);
  windows += "\r\n";
  EXPECT_EQ(Batch(windows).out, Batch(plain).out);
  EXPECT_EQ(Rows(Batch(windows)).substr(0, 4), "2,A,");
}

// A line over the cap is a bad row; the rows after it go on.
TEST(BatchStreams, ALongLineIsABadRowAndSkipped) {
  BatchSettings settings;
  settings.maxLineBytes = 16;
  for (const unsigned threads : {1u, 4u}) {
    settings.threads = threads;
    const BatchRun run = Batch("name,qtc\nA,1\n" + std::string(5000, 'x') + "\nB,1\n", settings);
    EXPECT_EQ(Rows(run),
              "2,A,ok,1,24.6581,70.1754,55.1685,1.249387366083,\n"
              "3,,bad,,,,,,the line is longer than 16 bytes; it was skipped\n"
              "4,B,ok,1,24.6581,70.1754,55.1685,1.249387366083,\n");
  }
}

// A failure to read or to write ends the batch with it, after the rows written before; no
// thread is left behind.
TEST(BatchStreams, FailuresOfTheStreamsEndTheBatch) {
  const std::string input = ManyRows(5000);
  for (const unsigned threads : {1u, 4u}) {
    SCOPED_TRACE(threads);
    BatchSettings settings;
    settings.threads = threads;
    settings.chunkRows = 10;
    std::size_t writes = 0;
    EXPECT_THROW(RunBatch(FromText(input), "in.csv", Defaults(), settings,
                          [&](std::string_view) {
                            if (++writes == 3) throw std::runtime_error("disk full");
                          }),
                 std::runtime_error);
    EXPECT_EQ(writes, 3u);

    std::size_t given = 0;
    std::string out;
    const auto failing = [&](char* buffer, std::size_t size) -> std::size_t {
      if (given >= 2000) throw InputError("--batch: cannot read in.csv: Input/output error");
      const std::size_t n = std::min<std::size_t>(size, 100);
      std::memcpy(buffer, input.data() + given, n);
      given += n;
      return n;
    };
    try {
      RunBatch(failing, "in.csv", Defaults(), settings,
               [&](std::string_view text) { out += text; });
      ADD_FAILURE() << "no error";
    } catch (const InputError& error) {
      EXPECT_EQ(std::string(error.what()), "--batch: cannot read in.csv: Input/output error");
    }
    EXPECT_TRUE(out.starts_with(BatchCsvHeader(UnitSystem::kMetric, false) + "2,d0,"))
        << out.substr(0, 200);
  }
}

// The file's name in messages comes from the command line: shown escaped.
TEST(BatchStreams, TheNameInMessagesIsShownEscaped) {
  try {
    RunBatch(FromText(""), "in\x1b[2J.csv", Defaults(), {}, [](std::string_view) {});
    ADD_FAILURE() << "no error";
  } catch (const InputError& error) {
    EXPECT_TRUE(std::string(error.what()).starts_with("in\\x1b[2J.csv: no header row"))
        << error.what();
  }
}

// From a stream whose lines come one at a time, with nothing more waiting after each, every
// row's result is written before the next row is read.
TEST(BatchStreams, AStreamsResultsAreWrittenBeforeItsNextRowIsRead) {
  std::vector<std::string> lines = {"name,qtc\n"};
  for (int i = 0; i < 40; ++i) lines.push_back("d" + std::to_string(i) + ",0.8\n");
  for (const unsigned threads : {1u, 4u}) {
    SCOPED_TRACE(threads);
    BatchSettings settings;
    settings.threads = threads;
    settings.inputWaiting = [] { return false; };
    std::string out;
    std::size_t given = 0;
    const auto read = [&](char* buffer, std::size_t size) -> std::size_t {
      if (given > 1) {
        // Rows 1 to given - 1 are in; each has its result row out.
        const std::string last =
            "\n" + std::to_string(given) + ",d" + std::to_string(given - 2) + ",";
        EXPECT_NE(out.find(last), std::string::npos) << "row " << given - 1 << " held back";
      }
      if (given == lines.size()) return 0;
      const std::string& line = lines[given++];
      const std::size_t n = std::min(size, line.size());
      std::memcpy(buffer, line.data(), n);
      return n;
    };
    const BatchCounts counts =
        RunBatch(read, "in.csv", Defaults(), settings, [&](std::string_view text) { out += text; });
    EXPECT_EQ(counts.rows, 40u);
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 41);
  }
}

// With as many threads as may be asked for, the rows read ahead of those written stay within
// the chunks' memory, whatever the count of threads would allow.
TEST(BatchStreams, TheRowsUnderWayAreBoundedByMemory) {
  const std::string input = ManyRows(100000);
  BatchSettings settings;
  settings.threads = 1024;
  settings.chunkRows = 64;
  settings.chunkMemoryBytes = 1 << 20;
  // Where each row's line ends in the input; the header is row 0.
  std::vector<std::size_t> rowEnds;
  for (std::size_t end = 0; (end = input.find('\n', end)) != std::string::npos; ++end) {
    if (end == 0 || input[end - 1] != '\n') rowEnds.push_back(end + 1);
  }
  std::size_t at = 0;
  std::size_t written = 0;  // result rows, the header row included
  std::size_t mostAhead = 0;
  const auto read = [&](char* buffer, std::size_t size) {
    // The bytes given out so far beyond the rows whose results are written.
    const std::size_t ahead = at - (written == 0 ? 0 : rowEnds[written - 1]);
    mostAhead = std::max(mostAhead, ahead);
    const std::size_t n = std::min({size, std::size_t{4096}, input.size() - at});
    std::memcpy(buffer, input.data() + at, n);
    at += n;
    return n;
  };
  RunBatch(read, "in.csv", Defaults(), settings, [&](std::string_view text) {
    written += static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
  });
  EXPECT_EQ(written, 100001u);
  // Each chunk counts at least what a thread needs, so that few are under way: far fewer than
  // the 2050 chunks of 64 rows (2.6 MB of input) that the count alone allows.
  const std::size_t half = settings.chunkMemoryBytes / 2;
  EXPECT_LT(mostAhead, half);
  // Without the bound, the count alone lets much more be read ahead.
  settings.chunkMemoryBytes = SIZE_MAX;
  at = written = mostAhead = 0;
  RunBatch(read, "in.csv", Defaults(), settings, [&](std::string_view text) {
    written += static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
  });
  EXPECT_GT(mostAhead, half);
}

// ---------------------------------------------------------------------------------------------
// Progress

struct ShowCase {
  const char* name;
  bool terminal;
  std::optional<std::uint64_t> bytes;
  bool shown;
};

class ShowsProgressTest : public testing::TestWithParam<ShowCase> {};

TEST_P(ShowsProgressTest, OnlyOnATerminalForALargeFile) {
  EXPECT_EQ(ShowsProgress(GetParam().terminal, GetParam().bytes), GetParam().shown);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Cases, ShowsProgressTest, testing::Values(
    ShowCase{"LargeFileOnATerminal", true, kProgressMinBytes, true},
    ShowCase{"NotATerminal", false, kProgressMinBytes * 10, false},
    ShowCase{"SmallFile", true, kProgressMinBytes - 1, false},
    ShowCase{"PipeOfUnknownSize", true, std::nullopt, false}),
    CaseName<ShowCase>);
// clang-format on

struct BarCase {
  std::uint64_t done, total;
  std::size_t width;
  const char* text;
};

TEST(Progress, BarText) {
  constexpr std::uint64_t kMiB = 1 << 20;
  // clang-format off
  const BarCase cases[] = {
      {0, 100 * kMiB, 10, "orvanto-calc: --batch [..........]   0% of 100 MiB"},
      {5 * kMiB, 100 * kMiB, 10, "orvanto-calc: --batch [..........]   5% of 100 MiB"},
      {50 * kMiB, 100 * kMiB, 10, "orvanto-calc: --batch [#####.....]  50% of 100 MiB"},
      {100 * kMiB - 1, 100 * kMiB, 10, "orvanto-calc: --batch [#########.]  99% of 100 MiB"},
      {100 * kMiB, 100 * kMiB, 10, "orvanto-calc: --batch [##########] 100% of 100 MiB"},
      // A file that grew while it was read.
      {300 * kMiB, 100 * kMiB, 4, "orvanto-calc: --batch [####] 100% of 100 MiB"},
      {0, 0, 4, "orvanto-calc: --batch [####] 100% of 0 MiB"},
  };
  // clang-format on
  for (const BarCase& c : cases) EXPECT_EQ(ProgressBarText(c.done, c.total, c.width), c.text);
  EXPECT_EQ(ProgressBarText(1, 2).size(),
            std::string("orvanto-calc: --batch [] 100% of 0 MiB").size() + 40);
}

}  // namespace
}  // namespace orvanto::calc
