// orvanto-calc --batch's output, byte for byte: the SHA-256 of what fixed batch files give
// (tests/calc/batch_outputs/), CSV and JSON lines, both unit systems, the box, inverse rows,
// the analysis's columns, and ok, stopped and bad rows of every kind, on one thread, on several and
// from standard input. The digests were taken from the program and are committed here, so that any
// change to the bytes of a result row shows, whatever it was meant to speed up. After a deliberate
// change to the rows, run the test and copy the digests that it reports into the table.

#include <gtest/gtest.h>

#include <QByteArray>
#include <QCryptographicHash>
#include <ostream>
#include <string>
#include <vector>

#include "tests/calc/run_orvanto_calc.h"

namespace orvanto {
namespace {

using test::RunOrvantoCalc;
using test::ScratchFolder;
using test::WriteWholeFile;

using Args = std::vector<std::string>;

std::string Sha256(const std::string& bytes) {
  return QCryptographicHash::hash(QByteArray::fromRawData(bytes.data(), qsizetype(bytes.size())),
                                  QCryptographicHash::Sha256)
      .toHex()
      .toStdString();
}

const std::string kInputs = ORVANTO_SOURCE_DIR "/tests/calc/batch_outputs/";

// A file whose third row is longer than a line may be, between two rows that run.
std::string LongLineFile() {
  return "name,qtc\nbefore,0.7\nlong," + std::string(70'000, '7') + "\nafter,0.8\n";
}

struct DigestCase {
  const char* name;
  const char* file;  // in batch_outputs/, or "LONG" for LongLineFile()
  Args options;
  int status;
  const char* sha256;  // of standard output
};

// clang-format off
const DigestCase kDigestCases[] = {
    {"Csv", "drivers.csv", {}, 1,
     "90d16c000bd591495d2ce0db69a29c2535fcbc87d81fe8ca59198c61a734bdc2"},
    {"Json", "drivers.csv", {"--json"}, 1,
     "23a3d8977f37e95670114ac439832d325a3bc14a21527d7bcd81ec77a166c16c"},
    {"EnglishBoxCsv", "drivers.csv", {"--units", "english", "--box"}, 1,
     "32dd0427d573345521659a450b12640435b7f7d3baf9272be6a90e74deff080f"},
    {"EnglishBoxJson", "drivers.csv", {"--units", "english", "--box", "--json"}, 1,
     "8c09d34ec74b369bb820acee2c17dc2e57a0d19c0eb15f2f82f112c0b494e419"},
    {"InverseOverOptionsJson", "inverse.csv", {"--fs", "40", "--xmax", "3", "--json"}, 1,
     "2dafca91b22f4063aa7855a8d98d2bb3e345719df10cddd1001eca163ab4958b"},
    {"InverseFixedLengthCsv", "inverse.csv", {"--box", "--length", "40"}, 1,
     "17b23f304a1d22bd47f04e2f31fbd98adaa2a2970f4e0eac45a07d9452e307e2"},
    {"InverseEnglishFixedDepthJson", "inverse.csv",
     {"--units", "english", "--box", "--depth", "12", "--json"}, 1,
     "8b8ee95dc1084dda9a38a18e2ce68983cceb9f9364fbbf8be619dc77f5213317"},
    {"AnalysisColumnsCsv", "analysis.csv", {}, 1,
     "7472f60115f126a18f4d13a80a5538c29fc2528b2e44318a2cdbb8c3b645180d"},
    {"AnalysisColumnsEnglishBoxJson", "analysis.csv", {"--units", "english", "--box", "--json"}, 1,
     "327537f67ae3497d65a043c2370daa0d2e47dd27678966306f81693b250e29a2"},
    {"AnalysisOptionsCsv", "drivers.csv", {"--re", "6", "--volts", "20"}, 1,
     "1de830ec42745699975a05bc2f3698688a2f37e2cdc07683481966b6386af452"},
    {"AnalysisOptionsJson", "drivers.csv", {"--re", "6", "--volts", "20", "--json"}, 1,
     "771b6dd6303f0e9ce2ea1e19f374caf5a80113ce6db98916f37506e4dc592f5a"},
    {"AnalysisLinkwitzBoxJson", "drivers.csv",
     {"--re", "6", "--lt-f0", "25", "--lt-q", "0.6", "--box", "--json"}, 1,
     "6dcbcf4dd24ff2c1b37ab66d8841a9e1c493513d8374ffa1644812de65e8a6da"},
    {"PanelsJson", "drivers.csv", {"--box", "--panel", "1.8", "--cutout", "20", "--json"}, 1,
     "b5ac445968e131241fa3d87edfb7fecda858ae2738b701a84efbe864aa2ede8d"},
    {"PanelsInverseEnglishCsv", "inverse.csv",
     {"--units", "english", "--box", "--panel", "0.75", "--driver-volume", "30"}, 1,
     "a4146994e203314b096304bacbc421580f95bd220fab26401bf998329cea9f30"},
    {"LongLineCsv", "LONG", {}, 1,
     "9abb662b498e97bfafab9666fc747c943bf846cab1bd25b93aa1f3a0a25cf38e"},
    {"LongLineJson", "LONG", {"--json"}, 1,
     "a57257e2e3b01ee5d3c7ee441f39265d8910a3e10c512d7adc6f9d52042f3e46"},
};
// clang-format on

void PrintTo(const DigestCase& c, std::ostream* os) { *os << c.name; }

class BatchOutputDigestTest : public testing::TestWithParam<DigestCase> {};

// The same bytes on one thread, on four and read from standard input (where chunks end with
// the lines that wait), and those bytes those of the committed digest.
TEST_P(BatchOutputDigestTest, OutputHasTheCommittedDigest) {
  const DigestCase& c = GetParam();
  ScratchFolder folder;
  std::string path = kInputs + c.file;
  if (std::string(c.file) == "LONG") {
    path = folder / "long.csv";
    WriteWholeFile(path, LongLineFile());
  }
  struct Way {
    const char* what;
    Args args;
    std::string stdinPath;
  };
  const std::vector<Way> ways = {
      {"one thread", {"--batch", path, "--threads", "1"}, "/dev/null"},
      {"four threads", {"--batch", path, "--threads", "4"}, "/dev/null"},
      {"standard input", {"--batch", "-", "--threads", "2"}, path},
  };
  for (const Way& way : ways) {
    SCOPED_TRACE(way.what);
    Args args = c.options;
    args.insert(args.end(), way.args.begin(), way.args.end());
    const auto run = RunOrvantoCalc(args, {}, "", way.stdinPath);
    EXPECT_EQ(run.status, c.status) << run.err;
    EXPECT_EQ(Sha256(run.out), c.sha256) << "the output begins:\n" << run.out.substr(0, 2000);
  }
}

INSTANTIATE_TEST_SUITE_P(Files, BatchOutputDigestTest, testing::ValuesIn(kDigestCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace orvanto
