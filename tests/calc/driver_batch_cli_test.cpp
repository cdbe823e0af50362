// orvanto-calc --batch over a database and a library folder, and --find, as whole processes:
// each driver's row is the single run of that driver with the same options (JSON against
// --driver's --json, CSV against the CSV batch of the same values), an unusable driver's row
// carries its message, and the exit status and standard error are the CSV batch's.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "calc/core/report.h"
#include "tests/calc/run_orvanto_calc.h"
#include "tests/support/case_name.h"

namespace orvanto {
namespace {

using test::CaseName;
using test::PrintTo;

using test::Lines;
using test::RunOrvantoCalc;
using test::ScratchFolder;
using Args = std::vector<std::string>;
using Json = nlohmann::ordered_json;

// One driver a line, each line's number its driver's number plus kFirstLine.
constexpr std::size_t kFirstLine = 3;
const std::vector<std::string> kSpeakers = {
    // usable, Qts below every Qtc given
    "<speaker vendor=\"Acme\" model=\"W12\" fs=\"24\" qts=\"0.342\" qes=\"0.353\" vas=\"186.16\" "
    "sd=\"0.0725\" xmax=\"6\" pe=\"500\" re=\"5.6\" le=\"1.2\"/>",
    // Qts above the Qtc: a negative Vb
    "<speaker vendor=\"Acme\" model=\"T1\" fs=\"900\" qts=\"0.9\" qes=\"1.2\" vas=\"0.1\" "
    "sd=\"0.0005\" xmax=\"0.5\" pe=\"50\"/>",
    // Qes not given: unusable unless --qes is
    "<speaker vendor=\"Bolt\" model=\"Sub\" fs=\"18\" qts=\"0.4\" qes=\"0\" vas=\"200\" "
    "sd=\"0.08\" xmax=\"12\" pe=\"800\"/>",
    // Qts equal to --qtc 0.707: the window's check stops it
    "<speaker vendor=\"Bolt\" model=\"Eq\" fs=\"30\" qts=\"0.707\" qes=\"0.8\" vas=\"50\" "
    "sd=\"0.03\" xmax=\"5\" pe=\"100\"/>",
    // two values that are no numbers
    "<speaker vendor=\"Caro\" model=\"Odd\" fs=\"40\" qts=\"0.3\" qes=\"0.35\" vas=\"20\" "
    "sd=\"0.02\" xmax=\"n/a\" pe=\"x\" bl=\"5.82 N/A\"/>",
};

// A database of `speakers`, the first on line kFirstLine.
std::string Database(const std::vector<std::string>& speakers) {
  std::string text = "<?xml version=\"1.0\"?>\n<speakers>\n";
  for (const std::string& speaker : speakers) text += speaker + "\n";
  return text + "</speakers>\n";
}

// A database of the i-th driver alone, on the line it has in the whole database.
std::string DatabaseOfOne(std::size_t i) {
  std::string text = "<?xml version=\"1.0\"?>\n<speakers>\n" + std::string(i, '\n');
  return text + kSpeakers[i] + "\n</speakers>\n";
}

std::string WithoutPrefixes(const std::string& err) {
  std::string message;
  for (const std::string& line : Lines(err)) {
    if (!message.empty()) message += "; ";
    message += line.substr(std::string("orvanto-calc: ").size());
  }
  return message;
}

void ReplaceAll(std::string& text, const std::string& from, const std::string& to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at)) {
    text.replace(at, from.size(), to);
    at += to.size();
  }
}

struct OptionsCase {
  const char* name;
  Args options;
  int status;  // of the batch
};

class DriverBatchTest : public testing::TestWithParam<OptionsCase> {
 protected:
  void SetUp() override {
    test::WriteWholeFile(m_folder / "db.xml", Database(kSpeakers));
    for (std::size_t i = 0; i < kSpeakers.size(); ++i) {
      test::WriteWholeFile(OnePath(i), DatabaseOfOne(i));
    }
  }
  std::string OnePath(std::size_t i) const {
    return m_folder / ("one-" + std::to_string(i) + ".xml");
  }
  Args With(Args args) const {
    args.insert(args.end(), GetParam().options.begin(), GetParam().options.end());
    return args;
  }
  // A single run takes the same options but --threads, which only a batch has.
  Args Single(std::size_t i) const {
    Args args = {"--driver", OnePath(i), "--json"};
    for (std::size_t a = 0; a < GetParam().options.size(); ++a) {
      if (GetParam().options[a] == "--threads") {
        ++a;
      } else {
        args.push_back(GetParam().options[a]);
      }
    }
    return args;
  }
  ScratchFolder m_folder;
};

// Each row of the JSON batch is --driver's --json of that driver with the same options, under
// the row's own keys; a driver that --driver refuses is a bad row with the same message.
TEST_P(DriverBatchTest, EachJsonRowIsTheSingleRunOfItsDriver) {
  const auto batch = RunOrvantoCalc(With({"--batch", m_folder / "db.xml", "--json"}));
  EXPECT_EQ(batch.status, GetParam().status) << batch.err;
  const std::vector<std::string> rows = Lines(batch.out);
  ASSERT_EQ(rows.size(), kSpeakers.size()) << batch.out;
  for (std::size_t i = 0; i < kSpeakers.size(); ++i) {
    SCOPED_TRACE("driver " + std::to_string(i));
    Json row = Json::parse(rows[i]);
    const auto single = RunOrvantoCalc(Single(i));
    EXPECT_EQ(row["line"], kFirstLine + i);
    const std::vector<std::string> names = {"Acme W12", "Acme T1", "Bolt Sub", "Bolt Eq",
                                            "Caro Odd"};
    EXPECT_EQ(row["name"], names[i]);
    if (single.status == 2) {
      std::string message = WithoutPrefixes(single.err);
      ReplaceAll(message, OnePath(i), m_folder / "db.xml");
      EXPECT_EQ(row["status"], "bad");
      EXPECT_EQ(row["message"], message);
      EXPECT_TRUE(row["sealed_box_possible"].is_null());
      EXPECT_FALSE(row.contains("results"));
      continue;
    }
    const Json expected = Json::parse(single.out);
    EXPECT_EQ(row["status"], single.status == 0 ? "ok" : "stopped");
    if (single.status == 1) {
      EXPECT_EQ(row["message"], expected["stop"]["message"]);
    } else {
      EXPECT_TRUE(row["message"].is_null());
    }
    // sealed_box_possible: Qts below the run's Qtc, which a positive Vb shows where one is.
    const double qts = expected["inputs"]["qts"]["value"];
    const Json& results = expected["results"];
    const double qtc = results.is_object() && results.contains("qtc")
                           ? results["qtc"]["value"].get<double>()
                           : expected["inputs"]["qtc"]["value"].get<double>();
    EXPECT_EQ(row["sealed_box_possible"], qts < qtc);
    if (results.is_object() && results.contains("vb")) {
      EXPECT_EQ(row["sealed_box_possible"], results["vb"]["value"].get<double>() > 0);
    }
    for (const char* own : {"line", "name", "status", "message", "sealed_box_possible"}) {
      row.erase(own);
    }
    // The rest is the single run's JSON, the impedance's extremes and the transform's too.
    EXPECT_EQ(row, expected);
  }
}

// Each CSV row is the CSV batch's row of the same values typed in the same units, with
// sealed_box_possible after it.
TEST_P(DriverBatchTest, EachCsvRowIsTheCsvBatchsRowOfItsValues) {
  const auto batch = RunOrvantoCalc(With({"--batch", m_folder / "db.xml"}));
  EXPECT_EQ(batch.status, GetParam().status) << batch.err;
  const std::vector<std::string> rows = Lines(batch.out);
  ASSERT_EQ(rows.size(), kSpeakers.size() + 1) << batch.out;
  // The values each usable driver's single run reads, as a CSV file of them.
  std::string csv = "name,qts,vas,fs,qes,pmax,diameter,xmax\n";
  std::vector<std::size_t> usable;
  for (std::size_t i = 0; i < kSpeakers.size(); ++i) {
    const auto single = RunOrvantoCalc(Single(i));
    if (single.status == 2) continue;
    usable.push_back(i);
    const Json inputs = Json::parse(single.out)["inputs"];
    csv += "driver " + std::to_string(i);
    for (const char* key : {"qts", "vas", "fs", "qes", "pmax", "diameter", "xmax"}) {
      csv += "," + calc::ShortestText(inputs[key]["value"].get<double>());
    }
    csv += "\n";
  }
  test::WriteWholeFile(m_folder / "same.csv", csv);
  const auto same = RunOrvantoCalc(With({"--batch", m_folder / "same.csv"}));
  const std::vector<std::string> expected = Lines(same.out);
  ASSERT_EQ(expected.size(), usable.size() + 1) << same.out << same.err;
  EXPECT_EQ(rows[0], expected[0] + ",sealed_box_possible");
  for (std::size_t u = 0; u < usable.size(); ++u) {
    // From the status on: the line and the name are each batch's own.
    const std::string& row = rows[usable[u] + 1];
    const std::string& own = expected[u + 1];
    const std::string tail = own.substr(own.find(',', own.find(',') + 1));
    const std::size_t name = row.find(',') + 1;
    const std::string rowTail = row.substr(row.find(',', name));
    EXPECT_TRUE(rowTail.starts_with(tail + ",")) << rowTail << "\n" << tail;
    EXPECT_TRUE(rowTail.ends_with(",true") || rowTail.ends_with(",false")) << rowTail;
  }
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Cases, DriverBatchTest, testing::Values(
    OptionsCase{"Defaults", {}, 1},
    OptionsCase{"Qtc", {"--qtc", "0.707"}, 1},
    OptionsCase{"EnglishUnits", {"--units", "english", "--qtc", "0.8"}, 1},
    OptionsCase{"InverseRun", {"--vb", "40"}, 1},
    OptionsCase{"Box", {"--qtc", "0.707", "--box", "--depth", "30"}, 1},
    // A value the options give makes a driver that lacks it usable.
    OptionsCase{"MissingValueGiven", {"--qes", "0.5", "--qtc", "0.9"}, 1},
    OptionsCase{"AtTheAmplifier", {"--re", "5.6", "--watts", "10"}, 1},
    OptionsCase{"OneThread", {"--qtc", "0.707", "--threads", "1"}, 1}),
    CaseName<OptionsCase>);
// clang-format on

TEST(DriverBatch, TheFirstFailureAndTheCountGoToStandardError) {
  ScratchFolder folder;
  const std::string db = folder / "db.xml";
  test::WriteWholeFile(db, Database(kSpeakers));
  const auto run = RunOrvantoCalc({"--batch", db, "--qtc", "0.707"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "orvanto-calc: " + db + ":5: \"Bolt Sub\": qes: 0 (not given); give --qes\n" +
                         "orvanto-calc: " + db +
                         ": 3 of 5 drivers failed (1 stopped, 2 bad); each has its message in its "
                         "result row\n");
  // Only the run's message names the driver's place when it fails first.
  const auto stopped = RunOrvantoCalc(
      {"--batch", db, "--qtc", "0.707", "--qes", "0.5", "--xmax", "3", "--pmax", "100"});
  EXPECT_EQ(stopped.status, 1);
  EXPECT_EQ(stopped.err, "orvanto-calc: " + db +
                             ":6: \"Bolt Eq\": Calculation Stopped: Qts can't equal Qtc\n"
                             "orvanto-calc: " +
                             db +
                             ": 1 of 5 drivers failed (1 stopped, 0 bad); each has its message "
                             "in its result row\n");
  const auto fine = RunOrvantoCalc(
      {"--batch", db, "--qtc", "0.95", "--qes", "0.5", "--xmax", "3", "--pmax", "100"});
  EXPECT_EQ(fine.status, 0) << fine.err;
  EXPECT_EQ(fine.err, "");
  EXPECT_EQ(Lines(fine.out).size(), 6U);
}

// A standard output that refuses writes ends the batch with its message.
TEST(DriverBatch, AStandardOutputThatRefusesWritesIsAnError) {
  ScratchFolder folder;
  test::WriteWholeFile(folder / "db.xml", Database({kSpeakers[0]}));
  const test::NamespaceRun run =
      test::RunOrvantoCalcOnAFullDevice(folder.Path(), {"--batch", folder / "db.xml"},
                                        "orvanto-calc: standard output: No space left on device\n");
  if (!run.entered) GTEST_SKIP() << run.failure;
  EXPECT_EQ(run.failure, "");
}

struct RefusedBatchCase {
  const char* name;
  std::string file;  // written as db.xml, or "" for none
  Args args;         // DB stands for its path
  std::string err;
};

class RefusedDriverBatchTest : public testing::TestWithParam<RefusedBatchCase> {};

TEST_P(RefusedDriverBatchTest, ExitsWithTheMessage) {
  ScratchFolder folder;
  const std::string db = folder / "db.xml";
  if (!GetParam().file.empty()) test::WriteWholeFile(db, GetParam().file);
  Args args;
  for (std::string arg : GetParam().args) {
    ReplaceAll(arg, "DB", db);
    args.push_back(arg);
  }
  std::string err = GetParam().err;
  ReplaceAll(err, "DB", db);
  const auto run = RunOrvantoCalc(args);
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, err);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Cases, RefusedDriverBatchTest, testing::Values(
    RefusedBatchCase{"Malformed", "<speakers><speaker", {"--batch", "DB"},
        "orvanto-calc: DB:1: not well-formed XML: Error parsing start element tag\n"},
    RefusedBatchCase{"NoDatabase", "<drivers/>", {"--batch", "DB"},
        "orvanto-calc: DB: not a driver database (expected <speakers>, found <drivers>)\n"},
    RefusedBatchCase{"WithADesignFile", "<speakers/>", {"--batch", "DB", "--design", "d.toml"},
        "orvanto-calc: --design: --batch over a library or database takes each driver from it; "
        "give the values as options\n"}),
    CaseName<RefusedBatchCase>);
// clang-format on

// --find over a database and a folder: the names matched, the filters, the units, the refusals.
struct FindCase {
  const char* name;
  Args args;  // after --library LIB
  int status;
  std::string out;  // the names listed, one a line, in order
  std::string err;
};

class FindTest : public testing::TestWithParam<FindCase> {};

TEST_P(FindTest, ListsTheDriversThatMatch) {
  ScratchFolder folder;
  test::WriteWholeFile(folder / "db.xml", Database(kSpeakers));
  Args args = {"--library", folder / "db.xml"};
  args.insert(args.end(), GetParam().args.begin(), GetParam().args.end());
  const auto run = RunOrvantoCalc(args);
  EXPECT_EQ(run.status, GetParam().status);
  std::string err = run.err;
  ReplaceAll(err, folder / "db.xml", "LIB");
  EXPECT_EQ(err, GetParam().err);
  std::string names;
  const std::vector<std::string> lines = Lines(run.out);
  for (std::size_t i = 1; i < lines.size(); ++i) {
    names += lines[i].substr(0, lines[i].find("  ")) + "\n";  // the name column
  }
  EXPECT_EQ(names, GetParam().out);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Cases, FindTest, testing::Values(
    FindCase{"Maker", {"--find", "acme"}, 0, "Acme W12\nAcme T1\n", ""},
    FindCase{"Model", {"--find", "SUB"}, 0, "Bolt Sub\n", ""},
    FindCase{"All", {"--find", ""}, 0, "Acme W12\nAcme T1\nBolt Sub\nBolt Eq\nCaro Odd\n", ""},
    FindCase{"Filters", {"--find", "", "--where", "fs<30", "--where", "xmax>=10"}, 0, "Bolt Sub\n", ""},
    FindCase{"FilterOnAnExtraValue", {"--find", "", "--where", "re>5"}, 0, "Acme W12\n", ""},
    FindCase{"FilterInEnglishUnits", {"--find", "", "--units", "english", "--where", "xmax>0.4"}, 0, "Bolt Sub\n", ""},
    FindCase{"NoneFound", {"--find", "zeta"}, 0, "", "orvanto-calc: --find: none of the 5 drivers in LIB matches\n"},
    FindCase{"BadFilters", {"--find", "", "--where", "fc<3", "--where", "fs<<3"}, 2, "",
        "orvanto-calc: --where: \"fc<3\": unknown name \"fc\" (the names are qts, vas, fs, qes, pmax, "
        "diameter, xmax, qms, re, le, bl, mms, cms, rms, spl, sd)\n"
        "orvanto-calc: --where: \"fs<<3\": expected one of the operators < <= > >= = != after fs, found \"<<\"\n"},
    FindCase{"WhereWithoutFind", {"--where", "fs<3"}, 2, "",
        "orvanto-calc: --where requires --find\norvanto-calc: see orvanto-calc --help\n"},
    FindCase{"NotWithARun", {"--find", "", "--qtc", "0.7"}, 2, "",
        "orvanto-calc: --qtc excludes --find\norvanto-calc: see orvanto-calc --help\n"}),
    CaseName<FindCase>);
// clang-format on

TEST(Find, JsonListsEachDriverWithItsValuesInTheRunsUnits) {
  ScratchFolder folder;
  test::WriteWholeFile(folder / "db.xml", Database(kSpeakers));
  const auto run = RunOrvantoCalc(
      {"--library", folder / "db.xml", "--find", "w12", "--json", "--units", "english"});
  EXPECT_EQ(run.status, 0) << run.err;
  const Json list = Json::parse(run.out);
  ASSERT_EQ(list.size(), 1U);
  // The values are those of the single run of the driver in English units.
  test::WriteWholeFile(folder / "one.xml", DatabaseOfOne(0));
  const Json single = Json::parse(
      RunOrvantoCalc({"--driver", folder / "one.xml", "--json", "--units", "english"}).out);
  for (const char* key : {"qts", "vas", "fs", "qes", "pmax", "diameter", "xmax"}) {
    EXPECT_EQ(list[0]["values"][key], single["inputs"][key]) << key;
  }
  EXPECT_EQ(list[0]["values"]["le"]["value"], 0.0012);  // mH in the file, H here
  EXPECT_EQ(list[0]["origin"], folder / "db.xml" + ":3");
  EXPECT_EQ(RunOrvantoCalc({"--library", folder / "db.xml", "--find", "none", "--json"}).out,
            "[]\n");
}

}  // namespace
}  // namespace orvanto
