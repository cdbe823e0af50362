// orvanto-calc --batch as a whole process: each row gives bit for bit what the same values
// given as options give (both unit systems, forward and inverse, the box, a design file), the
// exit status and messages, standard input, a pipe's rows answered one by one, and the
// progress bar, which shows on a terminal only.
//
// Sections: agreement with single runs - statuses and messages - streams - progress.

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "calc/core/csv_lines.h"
#include "tests/calc/run_orvanto_calc.h"
#include "tests/ui/window_driver.h"

namespace orvanto {
namespace {

using nlohmann::json;
using test::CaseName;
using test::PrintTo;
using test::ReadWholeFile;
using test::RunOrvantoCalc;
using test::ScratchFolder;
using test::WriteWholeFile;

using Args = std::vector<std::string>;

using test::Lines;

// A result row's fields, quoted ones read back.
std::vector<std::string> Split(const std::string& line) {
  std::vector<std::string_view> fields;
  std::string unquoted;
  // SplitCsvLine returns its error as text, so an empty text means the line was split.
  EXPECT_EQ(calc::SplitCsvLine(line, fields, unquoted), "") << line;
  // Copied into strings, because the views can point into `unquoted`, which ends with this
  // function.
  return {fields.begin(), fields.end()};
}

// Goes through unsigned char because tolower is undefined for negative values other than EOF,
// which a plain char above 0x7f may become.
std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// A batch file of `header` (after its name column) and `rows`, named row0, row1, ...; each
// line ending in `lineEnd`, after a header ended by "\n".
std::string BatchCsv(const std::vector<std::string>& header,
                     const std::vector<std::vector<std::string>>& rows, std::string_view lineEnd) {
  std::string csv = "name";
  for (const std::string& heading : header) csv += "," + heading;
  csv += "\n";
  for (std::size_t r = 0; r < rows.size(); ++r) {
    csv += "row" + std::to_string(r);
    for (const std::string& field : rows[r]) csv += "," + field;
    csv += lineEnd;
  }
  return csv;
}

// ---------------------------------------------------------------------------------------------
// Agreement with single runs

struct AgreementCase {
  const char* name;
  Args options;  // given to both; "DESIGN" stands for the case's design file
  // TOML text, empty for a case that uses no design file.
  std::string design;
  // Spelled as the batch file has them, in any letter case; the single run gets them lower-cased
  // as option names.
  std::vector<std::string> header;
  std::vector<std::vector<std::string>> rows;  // fields without commas, no name column
};

class BatchAgreementTest : public testing::TestWithParam<AgreementCase> {};

// Row by row, the batch's JSON line holds the JSON of the single run, and its CSV row the
// texts of that run's results; a row that the single run refuses has the single run's message.
TEST_P(BatchAgreementTest, EachRowIsTheSingleRunOfItsValues) {
  const AgreementCase& c = GetParam();
  ScratchFolder folder;
  Args options;
  for (const std::string& option : c.options) {
    options.push_back(option == "DESIGN" ? folder / "design.toml" : option);
  }
  if (!c.design.empty()) WriteWholeFile(folder / "design.toml", c.design);
  WriteWholeFile(folder / "drivers.csv", BatchCsv(c.header, c.rows, "\r\n"));

  Args batchArgs = options;
  batchArgs.insert(batchArgs.end(), {"--batch", folder / "drivers.csv", "--threads", "3"});
  const auto csvRun = RunOrvantoCalc(batchArgs);
  batchArgs.push_back("--json");
  const auto jsonRun = RunOrvantoCalc(batchArgs);
  const std::vector<std::string> csvLines = Lines(csvRun.out);
  const std::vector<std::string> jsonLines = Lines(jsonRun.out);
  ASSERT_EQ(csvLines.size(), c.rows.size() + 1) << csvRun.out << csvRun.err;
  ASSERT_EQ(jsonLines.size(), c.rows.size()) << jsonRun.out << jsonRun.err;
  const bool box = std::find(options.begin(), options.end(), "--box") != options.end();

  bool anyFailed = false;
  for (std::size_t r = 0; r < c.rows.size(); ++r) {
    SCOPED_TRACE("row " + std::to_string(r));
    Args single = options;
    for (std::size_t k = 0; k < c.header.size(); ++k) {
      single.push_back("--" + Lower(c.header[k]));
      single.push_back(c.rows[r][k]);
    }
    single.push_back("--json");
    const auto one = RunOrvantoCalc(single);
    json row = json::parse(jsonLines[r]);
    const std::vector<std::string> fields = Split(csvLines[r + 1]);
    EXPECT_EQ(row["line"], r + 2);
    EXPECT_EQ(row["name"], "row" + std::to_string(r));
    EXPECT_EQ(fields[0], std::to_string(r + 2));
    EXPECT_EQ(fields[1], "row" + std::to_string(r));
    if (one.status == 2) {
      // Refused: the single run names the option, the batch the column.
      anyFailed = true;
      ASSERT_TRUE(one.err.starts_with("orvanto-calc: --")) << one.err;
      const std::string message = one.err.substr(16, one.err.size() - 17);
      EXPECT_EQ(row, (json{{"line", r + 2},
                           {"name", "row" + std::to_string(r)},
                           {"status", "bad"},
                           {"message", message}}));
      EXPECT_EQ(fields[2], "bad");
      EXPECT_EQ(fields.back(), message);
      continue;
    }
    ASSERT_NE(one.status, -1);
    anyFailed = anyFailed || one.status == 1;
    const json report = json::parse(one.out);
    const std::string status = row["status"];
    EXPECT_EQ(status, one.status == 0 ? "ok" : "stopped");
    EXPECT_EQ(row["message"], report["stop"].is_null() ? json(nullptr) : report["stop"]["message"]);
    for (const char* key : {"line", "name", "status", "message"}) row.erase(key);
    EXPECT_EQ(row, report);

    // The CSV row: qtc, the four results and the box in the texts of the single run.
    ASSERT_EQ(fields.size(), box ? 13u : 9u);
    EXPECT_EQ(fields[2], status);
    const json& qtc =
        report["results"].contains("qtc") ? report["results"]["qtc"] : report["inputs"]["qtc"];
    EXPECT_EQ(fields[3], qtc["text"].get<std::string>());
    const char* results[] = {"vb", "fb", "f3", "peak"};
    for (std::size_t k = 0; k < 4; ++k) {
      EXPECT_EQ(fields[4 + k],
                one.status == 0 ? report["results"][results[k]]["text"].get<std::string>() : "");
    }
    if (box) {
      const char* dimensions[] = {"vb", "length", "width", "depth"};
      for (std::size_t k = 0; k < 4; ++k) {
        EXPECT_EQ(fields[8 + k],
                  one.status == 0 ? report["box"][dimensions[k]]["text"].get<std::string>() : "");
      }
    }
  }
  EXPECT_EQ(csvRun.status, anyFailed ? 1 : 0);
  EXPECT_EQ(jsonRun.status, csvRun.status);
  EXPECT_EQ(csvRun.err.empty(), !anyFailed) << csvRun.err;
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Cases, BatchAgreementTest, testing::Values(
    AgreementCase{"MetricForward", {}, "",
        {"qtc", "qts", "vas", "fs", "qes", "pmax", "diameter", "xmax"},
        {{"0.707", "0.342", "186.16", "24", "0.353", "500", "30.38", "6"},
         {"1.2", "0.25", "40", "35.5", "0.3", "100", "16.5", "4.2"},
         {"0.5", "0.45", "12", "80", "0.5", "50", "10", "2"},
         {"0.8", "0.8", "100", "30", "0.4", "300", "25", "8"},        // stops: Qts equals Qtc
         {"0.9", "0.3", "100", "1e308", "0.4", "300", "25", "8"},     // overflows
         {"0.9", "0.3", "100", "-30", "0.4", "300", "25", "8"},       // a negative Fs runs
         {"inf", "0.3", "nan", "30", "0.4", "300", "25", "8"},
         {"0.7", "0.3", "100", "-0", "0.4", "300", "25", "8"}}},      // no number
    AgreementCase{"EnglishForward", {"--units", "english"}, "",
        {"Vas", "DIAMETER", "xmax", "qtc"},
        {{"7", "12", "0.25", "0.9"}, {"1.2", "6.5", "0.15", "0.6"}, {"0", "12", "0.25", "0.9"},
         {"3.5", "8", "0.2", "1.0000000000000002"}}},
    AgreementCase{"MetricInverse", {"--fs", "31"}, "",
        {"vb", "qts"},
        {{"50", "0.4"}, {"2000", "0.2"}, {"-400", "0.342"}, {"-100", "0.342"}, {"0", "0.3"},
         {"-186.16", "0.3"}}},
    AgreementCase{"EnglishInverseWithTheBox", {"--units", "english", "--box", "--depth", "10"}, "",
        {"vb", "vas"},
        {{"1728", "7"}, {"3000", "5"}, {"500", "2.5"}, {"nan", "5"}}},
    AgreementCase{"UnderADesignFile", {"--design", "DESIGN", "--box"},
        "units = \"english\"\nvas = 7\nqtc = 0.9\n",
        {"fs", "pmax"},
        {{"20", "200"}, {"45.5", "0"}, {"33", "1000"}}},
    AgreementCase{"InverseRowsUnderADesignFile", {"--design", "DESIGN", "--units", "metric"},
        "units = \"english\"\nvas = 7\nqtc = 0.9\n",
        {"vb"},
        {{"80"}, {"150.25"}}}),
    CaseName<AgreementCase>);
// clang-format on

// ---------------------------------------------------------------------------------------------
// The analysis's summary in JSON rows

struct SummaryAgreementCase {
  const char* name;
  Args options;  // given to both
  std::vector<std::string> header;
  std::vector<std::vector<std::string>> rows;  // each runs
  bool impedance = false;                      // the rows have the impedance's largest value
  bool transform = false;                      // and the transform's summary
};

class BatchSummaryAgreementTest : public testing::TestWithParam<SummaryAgreementCase> {};

// Each JSON row holds what --json of the single run with its values holds: the impedance's
// extremes and the transform's boost and power at Xmax as numbers, the same bits.
TEST_P(BatchSummaryAgreementTest, JsonRowsHoldTheSingleRunsSummary) {
  const SummaryAgreementCase& c = GetParam();
  ScratchFolder folder;
  WriteWholeFile(folder / "drivers.csv", BatchCsv(c.header, c.rows, "\n"));
  Args batchArgs = c.options;
  batchArgs.insert(batchArgs.end(), {"--batch", folder / "drivers.csv", "--json"});
  const auto batch = RunOrvantoCalc(batchArgs);
  EXPECT_EQ(batch.status, 0) << batch.err;
  const std::vector<std::string> lines = Lines(batch.out);
  ASSERT_EQ(lines.size(), c.rows.size()) << batch.out << batch.err;
  for (std::size_t r = 0; r < c.rows.size(); ++r) {
    SCOPED_TRACE("row " + std::to_string(r));
    Args single = c.options;
    for (std::size_t k = 0; k < c.header.size(); ++k) {
      std::string option = "--" + c.header[k];
      std::replace(option.begin() + 2, option.end(), '_', '-');
      single.insert(single.end(), {option, c.rows[r][k]});
    }
    single.push_back("--json");
    const auto one = RunOrvantoCalc(single);
    ASSERT_EQ(one.status, 0) << one.err;
    const json report = json::parse(one.out);
    const json& results = report["results"];
    EXPECT_EQ(results["impedance_max"].is_object(), c.impedance);
    EXPECT_EQ(results["lt"].is_object(), c.transform);
    json row = json::parse(lines[r]);
    EXPECT_EQ(row["status"], "ok");
    for (const char* key : {"line", "name", "status", "message"}) row.erase(key);
    EXPECT_EQ(row["results"], results);
    EXPECT_EQ(row, report);
  }
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Cases, BatchSummaryAgreementTest, testing::Values(
    SummaryAgreementCase{"ReAndATransform", {"--re", "6", "--lt-f0", "20", "--lt-q", "0.7"},
        {"qts", "vas", "fs"},
        {{"0.35", "50", "30"}, {"0.25", "120", "22"}, {"0.3", "12", "80"}}, true, true},
    SummaryAgreementCase{"EveryAnalysisInputAsAColumn", {"--isobaric", "--wiring", "series"},
        {"qts", "qes", "vas", "fs", "re", "le", "rg", "drivers", "qb", "volts", "lt_f0", "lt_q"},
        {{"0.3", "0.34", "80", "25", "3.2", "1.2", "0.4", "2", "7", "20", "18", "0.6"},
         {"0.42", "0.6", "15", "60", "7.5", "25", "0", "1", "2", "4", "40", "150"},
         {"0.2", "0.21", "300", "12", "4", "0", "0.1", "5", "30", "10", "8", "0.9"}}, true, true},
    SummaryAgreementCase{"ReWithoutATransform", {"--re", "4", "--le", "0.8"},
        {"fs", "qtc"},
        {{"400", "0.9"}, {"9", "1.4"}, {"35", "0.5"}}, true, false},
    SummaryAgreementCase{"ATransformWithoutRe", {"--lt-f0", "15", "--lt-q", "0.5"},
        {"fs", "qtc"},
        {{"30", "0.707"}, {"20", "2"}}, false, true}),
    CaseName<SummaryAgreementCase>);
// clang-format on

// ---------------------------------------------------------------------------------------------
// Statuses and messages

struct StatusCase {
  const char* name;
  std::string file;  // the batch file's contents; none written when empty and not "-"
  Args args;         // "FILE" stands for its path, "DIR/" for the test's folder
  int status;
  // Compared as it stands, without placeholders filled in, so a case must not expect a path on
  // standard output.
  std::string out;
  std::string err;  // "FILE" stands for its path
};

class BatchStatusTest : public testing::TestWithParam<StatusCase> {};

TEST_P(BatchStatusTest, SaysWhatHappenedAndExits) {
  const StatusCase& c = GetParam();
  ScratchFolder folder;
  const std::string path = folder / "drivers.csv";
  const auto place = [&](std::string text) {
    for (std::size_t at; (at = text.find("FILE")) != std::string::npos;) text.replace(at, 4, path);
    for (std::size_t at; (at = text.find("DIR/")) != std::string::npos;) {
      text.replace(at, 4, folder / "");
    }
    return text;
  };
  if (!c.file.empty()) WriteWholeFile(path, c.file);
  Args args;
  for (const std::string& arg : c.args) args.push_back(place(arg));
  const auto run = RunOrvantoCalc(args, {}, "", c.file.empty() ? "/dev/null" : path);
  EXPECT_EQ(run.status, c.status);
  EXPECT_EQ(run.out, c.out);
  EXPECT_EQ(run.err, place(c.err));
}

const std::string kHeader = "line,name,status,qtc,vb_l,fb_hz,f3_hz,peak_db,message\n";
// What follows the line and name of a row that gives nothing but a name: the default inputs'
// results. The closing comma stands before an empty message.
const std::string kOk = "ok,0.7,58.3698,49.1228,49.6266,0,\n";
// Second line of the errors about options that clash, are missing or are out of range. Errors
// about a file or about a number's text come without it.
const std::string kSeeHelp = "orvanto-calc: see orvanto-calc --help\n";

// clang-format off
INSTANTIATE_TEST_SUITE_P(Cases, BatchStatusTest, testing::Values(
    StatusCase{"EveryRowRuns", "name\nA\nB\n", {"--batch", "FILE"}, 0, kHeader + "2,A," + kOk + "3,B," + kOk, ""},
    StatusCase{"StandardInput", "name\r\nA\r\n", {"--batch", "-"}, 0, kHeader + "2,A," + kOk, ""},
    StatusCase{"HeaderOnly", "name,qts\n", {"--batch", "FILE"}, 0, kHeader, ""},
    StatusCase{"RowsFail", "name,qtc\nA,0.7\nB,0.342\nC,\nD,0\n", {"--batch", "FILE", "--threads", "2"}, 1,
        kHeader + "2,A," + kOk + "3,B,stopped,0.342,,,,,Calculation Stopped: Qts can't equal Qtc\n"
        "4,C,bad,,,,,,qtc: Please enter a number.\n5,D,stopped,0,,,,,Operation Stopped: Qtc can't equal 0\n",
        "orvanto-calc: FILE:3: Calculation Stopped: Qts can't equal Qtc\n"
        "orvanto-calc: FILE: 3 of 4 rows failed (2 stopped, 1 bad); each has its message in its result row\n"},
    StatusCase{"RowsFailOnStandardInput", "qtc\nx\n", {"--batch", "-"}, 1, kHeader + "2,,bad,,,,,,qtc: Please enter a number.\n",
        "orvanto-calc: standard input:2: qtc: Please enter a number.\n"
        "orvanto-calc: standard input: 1 of 1 rows failed (0 stopped, 1 bad); each has its message in its result row\n"},
    StatusCase{"UnknownColumn", "name,qst\nA,1\n", {"--batch", "FILE"}, 2, "",
        "orvanto-calc: FILE:1: column 2, \"qst\": unknown column (the columns are name, qtc, qts, vas, fs, "
        "qes, pmax, diameter, xmax, vb, re, le, rg, drivers, qb, watts, volts, lt_f0, lt_q, sample_rate, "
        "isobaric, wiring, panel, driver_volume, bracing, cutout)\n"},
    StatusCase{"RepeatedColumn", "fs,FS\n", {"--batch", "FILE"}, 2, "",
        "orvanto-calc: FILE:1: column 2, \"FS\": the same column as column 1\n"},
    StatusCase{"EmptyFile", "", {"--batch", "-"}, 2, "",
        "orvanto-calc: standard input: no header row naming the columns (the columns are name, qtc, qts, "
        "vas, fs, qes, pmax, diameter, xmax, vb, re, le, rg, drivers, qb, watts, volts, lt_f0, lt_q, "
        "sample_rate, isobaric, wiring, panel, driver_volume, bracing, cutout)\n"},
    StatusCase{"MissingFile", "", {"--batch", "DIR/missing.csv"}, 2, "",
        "orvanto-calc: --batch: cannot read DIR/missing.csv: No such file or directory\n"},
    // A folder is a library of driver files: none here, so no row.
    StatusCase{"AnEmptyFolder", "", {"--batch", "DIR/"}, 0,
        "line,name,status,qtc,vb_l,fb_hz,f3_hz,peak_db,message,sealed_box_possible\n", ""},
    StatusCase{"NoFileName", "", {"--batch", ""}, 2, "", "orvanto-calc: --batch: give a file name\n"},
    StatusCase{"BadOptionBeforeTheFile", "name\nA\n", {"--batch", "FILE", "--fs", "x"}, 2, "",
        "orvanto-calc: --fs: Please enter a number.\n"},
    StatusCase{"NoCurves", "name\nA\n", {"--batch", "FILE", "--curves", "-"}, 2, "",
        "orvanto-calc: --curves excludes --batch\n" + kSeeHelp},
    StatusCase{"NoChart", "name\nA\n", {"--batch", "FILE", "--chart", "DIR/c.png"}, 2, "",
        "orvanto-calc: --chart excludes --batch\n" + kSeeHelp},
    StatusCase{"NoSave", "name\nA\n", {"--batch", "FILE", "--save", "DIR/d.toml"}, 2, "",
        "orvanto-calc: --save excludes --batch\n" + kSeeHelp},
    StatusCase{"ThreadsNeedABatch", "", {"--threads", "2"}, 2, "", "orvanto-calc: --threads requires --batch\n" + kSeeHelp},
    // A count of threads is a plain decimal number from 1 to 1024.
    StatusCase{"NoThreads", "name\n", {"--batch", "FILE", "--threads", "0"}, 2, "",
        "orvanto-calc: --threads: expected a whole number from 1 to 1024, found \"0\"\n"},
    StatusCase{"TooManyThreads", "name\n", {"--batch", "FILE", "--threads", "1025"}, 2, "",
        "orvanto-calc: --threads: expected a whole number from 1 to 1024, found \"1025\"\n"},
    StatusCase{"ThreadsAFraction", "name\n", {"--batch", "FILE", "--threads", "2.5"}, 2, "",
        "orvanto-calc: --threads: expected a whole number from 1 to 1024, found \"2.5\"\n"},
    StatusCase{"ThreadsHexadecimal", "name\n", {"--batch", "FILE", "--threads", "0x10"}, 2, "",
        "orvanto-calc: --threads: expected a whole number from 1 to 1024, found \"0x10\"\n"},
    StatusCase{"ThreadsWithAnExponent", "name\n", {"--batch", "FILE", "--threads", "1e1"}, 2, "",
        "orvanto-calc: --threads: expected a whole number from 1 to 1024, found \"1e1\"\n"},
    StatusCase{"ThreadsNegative", "name\n", {"--batch", "FILE", "--threads=-3"}, 2, "",
        "orvanto-calc: --threads: expected a whole number from 1 to 1024, found \"-3\"\n"},
    StatusCase{"ThreadsWithAnEscape", "name\n", {"--batch", "FILE", "--threads", "\x1b[2J"}, 2, "",
        "orvanto-calc: --threads: expected a whole number from 1 to 1024, found \"\\x1b[2J\"\n"},
    StatusCase{"ThreadsMissing", "name\n", {"--batch", "FILE", "--threads"}, 2, "",
        "orvanto-calc: --threads: the value is missing (--threads N)\n" + kSeeHelp},
    StatusCase{"ThreadsWithLeadingZeros", "name\nA\n", {"--batch", "FILE", "--threads", "0016"}, 0,
        kHeader + "2,A," + kOk, ""},
    StatusCase{"MostThreads", "name\nA\n", {"--batch", "FILE", "--threads", "1024"}, 0,
        kHeader + "2,A," + kOk, ""},
    // The name of the file comes from the command line: messages show it escaped.
    StatusCase{"MissingFileWithAnEscapeInItsName", "", {"--batch", "DIR/x\x1b[2J.csv"}, 2, "",
        "orvanto-calc: --batch: cannot read DIR/x\\x1b[2J.csv: No such file or directory\n"}),
    CaseName<StatusCase>);
// clang-format on

TEST(BatchStatus, AStandardOutputThatRefusesWritesIsAnError) {
  ScratchFolder folder;
  WriteWholeFile(folder / "d.csv", "name\nA\n");
  const test::NamespaceRun run =
      test::RunOrvantoCalcOnAFullDevice(folder.Path(), {"--batch", folder / "d.csv"},
                                        "orvanto-calc: standard output: No space left on device\n");
  if (!run.entered) GTEST_SKIP() << run.failure;
  EXPECT_EQ(run.failure, "");
}

TEST(BatchStatus, TheFailedRowsOfAFileNameItEscaped) {
  ScratchFolder folder;
  const std::string path = folder / "x\x1b[2J.csv";
  WriteWholeFile(path, "qtc\nx\n");
  const auto run = RunOrvantoCalc({"--batch", path});
  const std::string shown = (folder / "x") + "\\x1b[2J.csv";
  EXPECT_EQ(run.err, "orvanto-calc: " + shown + ":2: qtc: Please enter a number.\n" +
                         "orvanto-calc: " + shown +
                         ": 1 of 1 rows failed (0 stopped, 1 bad); each has its message in its "
                         "result row\n");
  EXPECT_EQ(run.status, 1);
}

// ---------------------------------------------------------------------------------------------
// Streams

// Reads from `fd` into `held` until it holds a whole line, and returns that line; "" when the
// stream ends first or nothing comes for 20 seconds (the batch then holds its result back).
std::string NextLine(int fd, std::string& held) {
  for (int waited = 0; held.find('\n') == std::string::npos && waited < 200; ++waited) {
    pollfd ready{fd, POLLIN, 0};
    if (poll(&ready, 1, 100) <= 0) continue;
    char buffer[4096];
    const ssize_t got = read(fd, buffer, sizeof buffer);
    if (got <= 0) break;
    held.append(buffer, static_cast<std::size_t>(got));
    waited = 0;
  }
  const std::size_t end = held.find('\n');
  if (end == std::string::npos) return "";
  std::string line = held.substr(0, end);
  held.erase(0, end + 1);
  return line;
}

// From a pipe, as from a person typing, the result of each row comes out before the next row
// is written.
TEST(BatchStream, APipesRowsAreAnsweredOneByOne) {
  for (const char* threads : {"1", "3"}) {
    SCOPED_TRACE(threads);
    ScratchFolder folder;
    int input[2], output[2];
    ASSERT_EQ(pipe2(input, O_CLOEXEC), 0);
    ASSERT_EQ(pipe2(output, O_CLOEXEC), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, input[0], 0);
    posix_spawn_file_actions_adddup2(&actions, output[1], 1);
    const std::string errPath = folder / "stderr";
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT, 0600);
    std::string program = ORVANTO_CALC_EXECUTABLE, option = "--batch", file = "-",
                threadsOption = "--threads", count = threads;
    char* argv[] = {program.data(),       option.data(), file.data(),
                    threadsOption.data(), count.data(),  nullptr};
    pid_t child = 0;
    ASSERT_EQ(posix_spawn(&child, argv[0], &actions, nullptr, argv, environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    close(input[0]);
    close(output[1]);

    std::string held;
    const auto send = [&](const std::string& text) {
      ASSERT_EQ(write(input[1], text.data(), text.size()), static_cast<ssize_t>(text.size()));
    };
    send("name,qtc\n");
    // At the first answer missing, the input is closed, and the batch ends.
    bool answered = NextLine(output[0], held) + "\n" == kHeader;
    EXPECT_TRUE(answered) << "no header row before the first row";
    for (int row = 0; answered && row < 3; ++row) {
      send("d" + std::to_string(row) + ",0.7\n");
      const std::string line = NextLine(output[0], held);
      answered = line == std::to_string(row + 2) + ",d" + std::to_string(row) + "," +
                             kOk.substr(0, kOk.size() - 1);
      EXPECT_TRUE(answered) << "row " << row << ": \"" << line << "\"";
    }
    close(input[1]);
    if (answered) {
      EXPECT_EQ(NextLine(output[0], held), "");
    }
    close(output[0]);
    int wstatus = 0;
    ASSERT_EQ(waitpid(child, &wstatus, 0), child);
    EXPECT_TRUE(WIFEXITED(wstatus) && WEXITSTATUS(wstatus) == 0);
    EXPECT_EQ(ReadWholeFile(errPath), "");
  }
}

// ---------------------------------------------------------------------------------------------
// Progress

// A file just over the size that earns a bar: rows of long names, under the cap each.
std::string LargeBatch() {
  std::string text = "name,fs\n";
  // Long names make the file large with few rows to calculate. A row is 60000 + 4 bytes, so 1119
  // rows pass the limit and the file comes to 67144484 bytes, a little over 64 MiB.
  const std::string name(60000, 'n');
  while (text.size() < (64u << 20) + 1000) text += name + ",30\n";
  return text;
}

TEST(BatchProgress, NoneWhenStandardErrorIsNoTerminal) {
  ScratchFolder folder;
  const std::string input = LargeBatch();
  WriteWholeFile(folder / "large.csv", input);
  const auto run = RunOrvantoCalc({"--batch", folder / "large.csv"}, {}, "/dev/null");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");
}

// On a terminal the bar is drawn as the file is read, and erased again at the end. The child is
// started with posix_spawn rather than QProcess, which gives a child's standard error only a
// pipe, a file or the test's own: here it must be a terminal of the test's making.
TEST(BatchProgress, ShownOnATerminalAndErased) {
  ScratchFolder folder;
  WriteWholeFile(folder / "large.csv", LargeBatch());
  // A pseudo-terminal stands in for the user's: the child writes to one end and the test reads
  // from the other. O_NOCTTY keeps it from becoming the test's controlling terminal.
  const int master = posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  // The other end can be opened only after grantpt and unlockpt, so these come before the open
  // below.
  ASSERT_EQ(grantpt(master), 0);
  ASSERT_EQ(unlockpt(master), 0);
  // Copied at once, since ptsname returns a buffer that a later call may overwrite.
  const std::string terminal = ptsname(master);
  // Held open here as well, so that what the child wrote stays readable after it ended.
  const int slave = open(terminal.c_str(), O_RDWR | O_NOCTTY);
  ASSERT_GE(slave, 0);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Input and output go to /dev/null and just descriptor 2 to the terminal, so the bar has to be
  // decided by standard error.
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, terminal.c_str(), O_RDWR | O_NOCTTY, 0);
  // argv needs writable characters, so the arguments live in named strings that last beyond the
  // spawn.
  std::string program = ORVANTO_CALC_EXECUTABLE, option = "--batch", file = folder / "large.csv";
  char* argv[] = {program.data(), option.data(), file.data(), nullptr};
  pid_t child = 0;
  // posix_spawn returns the error number itself, and 0 for success.
  ASSERT_EQ(posix_spawn(&child, argv[0], &actions, nullptr, argv, environ), 0);
  posix_spawn_file_actions_destroy(&actions);

  std::string shown;
  int wstatus = 0;
  bool ended = false;
  // Reads while the child runs, because a terminal's buffer is small and a child whose output
  // nobody takes would block on its write. The loop ends once the child has ended and a further
  // poll finds nothing more to read.
  while (true) {
    pollfd ready{master, POLLIN, 0};
    // Waits up to 50 ms while the child runs, which also paces the waitpid calls; after its end
    // the poll just empties what is left.
    if (poll(&ready, 1, ended ? 0 : 50) > 0) {
      char buffer[4096];
      const ssize_t got = read(master, buffer, sizeof buffer);
      if (got > 0) {
        shown.append(buffer, static_cast<std::size_t>(got));
        // Goes straight back to reading, so the child's state is looked at only when nothing is
        // waiting.
        continue;
      }
    }
    // Tested before waitpid, not after it: the round that notices the end is followed by another
    // poll, which catches text written just before the exit.
    if (ended) break;
    // With WNOHANG waitpid gives 0 while the child runs and its pid once it has ended, and then
    // wstatus is filled.
    ended = waitpid(child, &wstatus, WNOHANG) == child;
  }
  close(slave);
  close(master);
  ASSERT_TRUE(WIFEXITED(wstatus));
  EXPECT_EQ(WEXITSTATUS(wstatus), 0);
  // Bars at rising shares of the file, each over the one before, then blanks over the last.
  std::vector<std::string> drawn;
  std::istringstream parts(shown);
  for (std::string part; std::getline(parts, part, '\r');) {
    // Each drawing starts with a carriage return, so the first part is empty and is dropped.
    if (!part.empty()) drawn.push_back(part);
  }
  // At least one bar and the blanks that erase it; the checks below index the last two parts.
  ASSERT_GE(drawn.size(), 2u) << shown;
  EXPECT_TRUE(shown.starts_with("\rorvanto-calc: --batch [")) << shown;
  // The last carriage return leaves the cursor at the line's start, where the next text belongs.
  EXPECT_TRUE(shown.ends_with("\r")) << shown;
  // As many blanks as the last bar has characters; fewer would leave its end on the screen.
  EXPECT_EQ(drawn.back(), std::string(drawn[drawn.size() - 2].size(), ' '));
  int previous = -1;
  // Stops before the last part, which is the blanks.
  for (std::size_t i = 0; i + 1 < drawn.size(); ++i) {
    SCOPED_TRACE(drawn[i]);
    ASSERT_TRUE(drawn[i].starts_with("orvanto-calc: --batch ["));
    // The size is shown in whole MiB: 67144484 bytes are 64.03 MiB, shown as 64.
    ASSERT_TRUE(drawn[i].ends_with("% of 64 MiB"));
    // stoi skips the padding after the bracket and stops at the percent sign, so "]   5% of 64
    // MiB" gives 5.
    const int percent = std::stoi(drawn[i].substr(drawn[i].find(']') + 1));
    // A share may repeat but not fall.
    EXPECT_GE(percent, previous);
    previous = percent;
  }
}

}  // namespace
}  // namespace orvanto
