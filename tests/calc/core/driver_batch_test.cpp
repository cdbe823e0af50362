// The batch over a library or database in-process: what --batch takes a file for, the rows in
// the library's order whatever the threads, a folder's unreadable file in a row of its own,
// and sealed_box_possible against the sign of Vb. The rows' equality with single runs is tested
// on the whole program (tests/calc/driver_batch_cli_test.cpp).

#include "calc/core/driver_batch.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "calc/core/driver_files.h"
#include "tests/support/case_name.h"
#include "tests/support/scratch_folder.h"

namespace orvanto::calc {
namespace {

using test::CaseName;
using test::PrintTo;

struct InputCase {
  const char* name;
  std::string path;
  std::string head;
  bool folder;
  BatchInput input;
};

class BatchInputTest : public testing::TestWithParam<InputCase> {};

TEST_P(BatchInputTest, ToldByNameAndFirstBytes) {
  EXPECT_EQ(BatchInputOf(GetParam().path, GetParam().head, GetParam().folder), GetParam().input);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Cases, BatchInputTest, testing::Values(
    InputCase{"Folder", "lib", "", true, BatchInput::kFolder},
    InputCase{"Csv", "d.csv", "name,qts\nA,0.3\n", false, BatchInput::kCsv},
    InputCase{"EmptyCsv", "d.csv", "", false, BatchInput::kCsv},
    InputCase{"XmlByName", "db.XML", "", false, BatchInput::kDatabase},
    InputCase{"XmlByText", "drivers", "\xEF\xBB\xBF <?xml version=\"1.0\"?>", false, BatchInput::kDatabase},
    InputCase{"WdrByName", "w.wdr", "name\n", false, BatchInput::kWdr},
    InputCase{"WdrByText", "w.txt", "; a driver\n[Driver]\nFs=24\n", false, BatchInput::kWdr},
    // A CSV file whose rows hold "[Driver]" stays CSV.
    InputCase{"CsvHoldingDriverSection", "d.csv", "name,qts\n[Driver],0.3\n", false, BatchInput::kCsv},
    // A design file is no library: --batch reads it as CSV, as before.
    InputCase{"DesignFile", "d.toml", "[Driver]\n", false, BatchInput::kCsv}),
    CaseName<InputCase>);
// clang-format on

// A database of `count` drivers of every kind: some lack a value, some have Qts above the Qtc.
std::string Database(int count) {
  std::string text = "<?xml version=\"1.0\"?>\n<speakers>\n";
  char line[400];
  for (int i = 0; i < count; ++i) {
    std::snprintf(line, sizeof line,
                  "<speaker vendor=\"Maker %d\" model=\"M%d\" fs=\"%d\" qts=\"%.3f\" qes=\"%s\" "
                  "vas=\"%d\" sd=\"0.05\" xmax=\"%d\" pe=\"%d\"/>\n",
                  i % 7, i, 15 + i % 50, 0.2 + 0.001 * (i % 900), i % 11 == 0 ? "0" : "0.5",
                  20 + i % 300, 1 + i % 14, 50 + i % 900);
    text += line;
  }
  return text + "</speakers>\n";
}

std::string RunOver(const std::string& path, BatchInput input, const InputLayer& commandLine,
                    unsigned threads, bool json, BatchCounts* counts = nullptr) {
  BatchSettings settings;
  settings.threads = threads;
  settings.json = json;
  std::string out;
  const BatchCounts got = RunDriverBatch(input, path, commandLine, settings,
                                         [&](std::string_view text) { out += text; });
  if (counts != nullptr) *counts = got;
  return out;
}

TEST(DriverBatch, RowsInTheDatabasesOrderWhateverTheThreads) {
  test::ScratchFolder folder;
  const std::string path = folder / "db.xml";
  test::WriteWholeFile(path, Database(3000));
  InputLayer commandLine;
  commandLine.parameters[kQtcIndex] = GivenValue{0.707, "--qtc"};
  for (const bool json : {false, true}) {
    BatchCounts one;
    const std::string alone = RunOver(path, BatchInput::kDatabase, commandLine, 1, json, &one);
    EXPECT_EQ(test::Lines(alone).size(), json ? 3000U : 3001U);
    EXPECT_EQ(one.rows, 3000U);
    EXPECT_EQ(one.bad, 273U);  // qes="0" in every eleventh: 0, 11, ..., 2992
    EXPECT_EQ(one.firstFailedLine, 3U);
    EXPECT_EQ(one.firstFailure, path + ":3: \"Maker 0 M0\": qes: 0 (not given); give --qes");
    for (const unsigned threads : {2u, 7u, 64u}) {
      BatchCounts many;
      EXPECT_EQ(RunOver(path, BatchInput::kDatabase, commandLine, threads, json, &many), alone)
          << threads << " threads";
      EXPECT_EQ(many.rows, one.rows);
      EXPECT_EQ(many.bad, one.bad);
      EXPECT_EQ(many.stopped, one.stopped);
      EXPECT_EQ(many.firstFailure, one.firstFailure);
    }
  }
}

// A row that ran has sealed_box_possible true exactly when its Vb is positive and finite.
TEST(DriverBatch, SealedBoxPossibleWhereVbIsPositive) {
  test::ScratchFolder folder;
  const std::string path = folder / "db.xml";
  test::WriteWholeFile(path, Database(1000));
  InputLayer commandLine;
  commandLine.parameters[kQtcIndex] = GivenValue{0.707, "--qtc"};
  commandLine.parameters[4] = GivenValue{0.5, "--qes"};  // every driver usable
  std::size_t possible = 0;
  std::size_t impossible = 0;
  const std::vector<std::string> rows =
      test::Lines(RunOver(path, BatchInput::kDatabase, commandLine, 3, false));
  ASSERT_EQ(rows.size(), 1001U);
  EXPECT_TRUE(rows[0].ends_with(",message,sealed_box_possible")) << rows[0];
  for (std::size_t r = 1; r < rows.size(); ++r) {
    // line,name,status,qtc,vb_l,fb_hz,f3_hz,peak_db,message,sealed_box_possible
    std::vector<std::string> fields;
    std::string field;
    for (const char c : rows[r] + ",") {
      if (c == ',') {
        fields.push_back(field);
        field.clear();
      } else {
        field += c;
      }
    }
    ASSERT_EQ(fields.size(), 10U) << rows[r];
    if (fields[2] == "stopped") {
      EXPECT_EQ(fields[8], "Calculation Stopped: Qts can't equal Qtc") << rows[r];
      EXPECT_EQ(fields[9], "false") << rows[r];
      ++impossible;
      continue;
    }
    ASSERT_EQ(fields[2], "ok") << rows[r];
    const double vb = std::stod(fields[4]);
    EXPECT_EQ(fields[9], vb > 0 && std::isfinite(vb) ? "true" : "false") << rows[r];
    ++(fields[9] == "true" ? possible : impossible);
  }
  // Qts runs from 0.2 to 1.099: both kinds are there.
  EXPECT_GT(possible, 100U);
  EXPECT_GT(impossible, 100U);
}

TEST(DriverBatch, AFoldersUnreadableFileIsABadRowOfItsOwn) {
  test::ScratchFolder folder;
  std::filesystem::create_directory(folder / "lib");
  test::WriteWholeFile(folder / "lib/a.wdr",
                       "[Driver]\nManufacturer=Acme\nModel=W12\nFs=24\nQts=0.342\nQes=0.353\n"
                       "Vas=0.18616\nPe=500\nDd=0.3038\nXmax=0.006\n");
  test::WriteWholeFile(folder / "lib/b.wdr", "[Driver]\nFs=1\nFs=2\n");
  test::WriteWholeFile(folder / "lib/c.toml", "qts = 0.4\n");
  test::WriteWholeFile(folder / "lib/notes.txt", "not a driver");
  BatchCounts counts;
  const std::string out =
      RunOver(folder / "lib", BatchInput::kFolder, InputLayer{}, 2, false, &counts);
  const std::string header =
      "line,name,status,qtc,vb_l,fb_hz,f3_hz,peak_db,message,sealed_box_possible\n";
  EXPECT_EQ(out, header + "1,Acme W12,ok,0.7,58.3698,49.1228,49.6266,0,,true\n" +
                     "2,b.wdr,bad,,,,,," + (folder / "lib/b.wdr") +
                     ": Fs: given 2 times (or an indented line continues its value); give it "
                     "once,\n" +
                     "3,c,ok,0.7,90.2594,42,42.4307,0,,true\n");
  EXPECT_EQ(counts.rows, 3U);
  EXPECT_EQ(counts.bad, 1U);
  EXPECT_EQ(counts.firstFailedLine, 2U);
}

}  // namespace
}  // namespace orvanto::calc
