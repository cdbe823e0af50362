// Driver files: the .wdr reader and the XML database reader (values in metric units, faults
// naming the file and key, refusals), the files they must survive, and the .wdr writer's round
// trips through itself and through a design file.

#include "calc/core/driver_files.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

#include "calc/core/design_file.h"

namespace orvanto::calc {
namespace {

// NaN compares unequal even to itself, so an expected kNone can't be checked with EXPECT_EQ;
// ExpectValues tests for it with std::isnan instead.
constexpr double kNone = std::numeric_limits<double>::quiet_NaN();  // a fault, no value

// The seven driver values in kParameters' order after qtc: qts, vas, fs, qes, pmax, diameter,
// xmax; kNone where the file gives none.
using Seven = std::array<double, 7>;

// Flattens the optional parameters into plain doubles so that a whole driver can be compared with
// one braced list. An empty optional becomes kNone, which keeps "not given" apart from a value of
// 0.
Seven ValuesOf(const Driver& driver) {
  Seven values{};
  for (std::size_t i = 0; i < values.size(); ++i) {
    // The + 1 skips qtc at index 0, which is no driver value: values[0] is parameters[1] (qts) and
    // values[6] is parameters[7] (xmax).
    const auto& given = driver.layer.parameters[i + 1];
    values[i] = given ? given->value : kNone;
  }
  return values;
}

// Keeps the faults in the order the reader recorded them. The tests compare whole vectors, so a
// change in the order in which a reader checks its fields fails them as well as a change in
// wording.
std::vector<std::string> FaultsOf(const Driver& driver) {
  std::vector<std::string> faults;
  for (const Driver::Fault& fault : driver.faults) faults.push_back(fault.message);
  return faults;
}

// Both arrays follow the order of Seven, so entry i is named by kParameters[i + 1] in a failure
// message. A value where a fault is expected fails, and so does a fault where a value is expected,
// since a NaN never equals a number.
void ExpectValues(const Seven& actual, const Seven& expected) {
  for (std::size_t i = 0; i < actual.size(); ++i) {
    if (std::isnan(expected[i])) {
      EXPECT_TRUE(std::isnan(actual[i])) << kParameters[i + 1].key << " = " << actual[i];
    } else {
      // The comparison has no tolerance: a unit conversion that is off by the last bit of the
      // double fails here.
      EXPECT_EQ(actual[i], expected[i]) << kParameters[i + 1].key;  // as typed in metric units
    }
  }
}

// The diameter in centimetres of a circle of 0.0725 square metres, about 30.3826. It lies close to
// the 30.38 that Dd=0.3038 gives but isn't equal to it, so the cases holding both keys show which
// one was used. Results are compared exactly, so reordering this arithmetic could change the last
// bit and fail the tests.
const double kDiameterOfSd = 2 * std::sqrt(0.0725 / std::numbers::pi) * 100;

const std::string kFullWdr =
    "[Driver]\nManufacturer=Acme\nModel=W12\nFs=24\nQts=0.342\nQes=0.353\nVas=0.18616\n"
    "Pe=500\nDd=0.3038\nXmax=0.006\nRe=5.6\nLe=0.0012\n";

// One .wdr text with the seven values and the fault messages it must give. A kNone in values goes
// with a fault naming the key, and the text is still read: a missing or zero value doesn't refuse
// the file. A Dd of 0 counts as not given, so the diameter then comes from Sd.
struct WdrCase {
  const char* name;
  std::string text;
  Seven values;
  std::vector<std::string> faults;
};

class WdrValuesTest : public testing::TestWithParam<WdrCase> {};

TEST_P(WdrValuesTest, ConvertsToMetricAndNamesWhatIsMissing) {
  const Driver driver = ParseWdr(GetParam().text, "w.wdr");
  ExpectValues(ValuesOf(driver), GetParam().values);
  EXPECT_EQ(FaultsOf(driver), GetParam().faults);
  // The values were converted on reading, so the layer has to say metric; any other unit system
  // would make later code take 186.16 or 30.38 in the wrong unit.
  EXPECT_EQ(driver.layer.units, UnitSystem::kMetric);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Cases, WdrValuesTest, testing::Values(
    WdrCase{"Points", kFullWdr, {0.342, 186.16, 24, 0.353, 500, 30.38, 6}, {}},
    WdrCase{"Commas", "[Driver]\nFs=24,5\nQts=0,342\nQes=0,353\nVas=0,18616\nPe=500\n"
        "Dd=0,3038\nXmax=0,006\n", {0.342, 186.16, 24.5, 0.353, 500, 30.38, 6}, {}},
    WdrCase{"DiameterFromSd", "[Driver]\nFs=24\nQts=0.342\nQes=0.353\nVas=0.18616\nPe=500\n"
        "Sd=0.0725\nXmax=0.006\n", {0.342, 186.16, 24, 0.353, 500, kDiameterOfSd, 6}, {}},
    WdrCase{"DdBeforeSd", kFullWdr + "Sd=0.0725\n", {0.342, 186.16, 24, 0.353, 500, 30.38, 6}, {}},
    WdrCase{"DdZeroThenSd", "[Driver]\nFs=24\nQts=0.342\nQes=0.353\nVas=0.18616\nPe=500\n"
        "Dd=0\nSd=0.0725\nXmax=0.006\n", {0.342, 186.16, 24, 0.353, 500, kDiameterOfSd, 6}, {}},
    WdrCase{"BlanksAndComments", "; a driver\n[Driver]\n  Fs = 24 ; Hz\nQts =0.342\nQes= 0.353\n"
        "Vas=0.18616\nPe=500\nDd=0.3038\nXmax=0.006\n", {0.342, 186.16, 24, 0.353, 500, 30.38, 6}, {}},
    WdrCase{"ZeroAndMissing", "[Driver]\nFs=24\nQts=0.342\nQes=0\nVas=0.18616\nDd=0.3038\n",
        {0.342, 186.16, 24, kNone, kNone, 30.38, kNone},
        {"w.wdr: Qes: 0 (not given); give --qes", "w.wdr: Pe: missing; give --pmax",
         "w.wdr: Xmax: missing; give --xmax"}},
    WdrCase{"NoDiameter", "[Driver]\nFs=24\nQts=0.342\nQes=0.353\nVas=0.18616\nPe=500\nXmax=0.006\n",
        {0.342, 186.16, 24, 0.353, 500, kNone, 6}, {"w.wdr: Dd and Sd: missing; give --diameter"}},
    WdrCase{"NotANumber", "[Driver]\nFs=24 Hz\nQts=0.342\nQes=0.353\nVas=0.18616\nPe=500\n"
        "Dd=0.3038\nXmax=0.006\n", {0.342, 186.16, kNone, 0.353, 500, 30.38, 6},
        {"w.wdr: Fs: not a number, found \"24 Hz\"; give --fs"}},
    // Keys are case-sensitive: qts is some other key.
    WdrCase{"KeysAreCaseSensitive", "[Driver]\nFs=24\nqts=0.342\nQes=0.353\nVas=0.18616\nPe=500\n"
        "Dd=0.3038\nXmax=0.006\nColour=red\n", {kNone, 186.16, 24, 0.353, 500, 30.38, 6},
        {"w.wdr: Qts: missing; give --qts"}},
    // Only [Driver] counts.
    WdrCase{"OtherSections", "[Other]\nFs=99\n" + kFullWdr + "[More]\nQts=9\n",
        {0.342, 186.16, 24, 0.353, 500, 30.38, 6}, {}}),
    [](const auto& info) { return std::string(info.param.name); });
// clang-format on

TEST(WdrFile, KeepsMakerModelAndTheOtherParameters) {
  const Driver driver = ParseWdr(kFullWdr, "w.wdr");
  EXPECT_EQ(driver.Name(), "Acme W12");
  // The extra parameters are held apart from the seven and stay as typed: Le remains 0.0012 and
  // isn't scaled the way Xmax is.
  EXPECT_EQ(driver.extra[1], 5.6);     // Re
  EXPECT_EQ(driver.extra[2], 0.0012);  // Le
  EXPECT_FALSE(driver.extra[0]);       // Qms not given
}

// Texts that are refused as a whole, unlike those of WdrCase, which give a driver with faults. The
// Binary text is built with an explicit length because a plain C string would end at its NUL:
// "[Driver]" and its line break take 9 bytes and "Fs=2" takes 4, so the NUL is at offset 13 and is
// the last of the 14 bytes.
struct RefusedWdrCase {
  const char* name;
  std::string text;
  std::string message;
};

class RefusedWdrTest : public testing::TestWithParam<RefusedWdrCase> {};

TEST_P(RefusedWdrTest, NamesTheFile) {
  try {
    ParseWdr(GetParam().text, "w.wdr");
    // Reached only when ParseWdr didn't throw; without this line a text wrongly accepted would
    // pass the test.
    ADD_FAILURE() << "read";
  } catch (const InputError& error) {
    EXPECT_EQ(std::string(error.what()), GetParam().message);
  }
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Cases, RefusedWdrTest, testing::Values(
    RefusedWdrCase{"Empty", "", "w.wdr: no [Driver] section"},
    RefusedWdrCase{"Binary", std::string("[Driver]\nFs=2\0\x01\x02", 14),
        "w.wdr: not a text file (a NUL byte at offset 13)"},
    RefusedWdrCase{"LongLine", "[Driver]\nModel=" + std::string(1 << 20, 'x') + "\n",
        "w.wdr:2: a line longer than 198 bytes, which no driver file has"},
    RefusedWdrCase{"NotIni", "[Driver]\nFs=24\njust words\n",
        "w.wdr:3: not an INI line (expected [Section], Key=Value or a ; comment)"},
    RefusedWdrCase{"DuplicateKey", "[Driver]\nFs=24\nFs=25\n",
        "w.wdr: Fs: given 2 times (or an indented line continues its value); give it once"},
    RefusedWdrCase{"IndentedLineContinues", "[Driver]\nFs=24\n  Qts=0.3\n",
        "w.wdr: Fs: given 2 times (or an indented line continues its value); give it once"},
    RefusedWdrCase{"EscapedKey", "[Driver]\nF\x1b[s=1\nF\x1b[s=2\n",
        "w.wdr: F\\x1b[s: given 2 times (or an indented line continues its value); give it once"}),
    [](const auto& info) { return std::string(info.param.name); });
// clang-format on

// --------------------------------------------------------------------------------------------
// The XML database

std::string Database(const std::string& speakers, const std::string& head = "") {
  return "<?xml version=\"1.0\"?>\n" + head + "<speakers>\n" + speakers + "</speakers>\n";
}

// Here vas and xmax are already in metric units, while sd is in square metres as in a .wdr file.
// The dia attribute disagrees with sd on purpose of the check: the expected diameter follows from
// sd alone. The text after the number in bl raises no fault, since bl is none of the seven values.
const std::string kSpeaker =
    "<speaker vendor=\"Acme\" model=\"W12\" fs=\"24\" qts=\"0.342\" qes=\"0.353\" qms=\"5\" "
    "vas=\"186.16\" sd=\"0.0725\" dia=\"0.28\" xmax=\"6\" re=\"5.6\" le=\"1.2\" pe=\"500\" "
    "bl=\"5.82 N/A\" spl=\"90\"/>\n";

// The two lists run in parallel, one entry for each driver in the order of the text, and must have
// the same length. A driver without faults still needs its empty list in faults.
struct DatabaseCase {
  const char* name;
  std::string text;
  std::vector<Seven> values;                     // one a driver
  std::vector<std::vector<std::string>> faults;  // one a driver
};

class DatabaseTest : public testing::TestWithParam<DatabaseCase> {};

TEST_P(DatabaseTest, GivesEachDriverOrItsFaults) {
  const std::vector<Driver> drivers = ParseDriverDatabase(GetParam().text, "db.xml");
  // An ASSERT and not an EXPECT, because the loop below indexes the expected lists by driver;
  // going on with more drivers than expected would read past their ends.
  ASSERT_EQ(drivers.size(), GetParam().values.size());
  for (std::size_t i = 0; i < drivers.size(); ++i) {
    ExpectValues(ValuesOf(drivers[i]), GetParam().values[i]);
    EXPECT_EQ(FaultsOf(drivers[i]), GetParam().faults[i]);
  }
}

// What kSpeaker must give: every number as typed, except the diameter, which is worked out from
// sd="0.0725".
const Seven kSpeakerValues = {0.342, 186.16, 24, 0.353, 500, kDiameterOfSd, 6};

// clang-format off
INSTANTIATE_TEST_SUITE_P(Cases, DatabaseTest, testing::Values(
    DatabaseCase{"One", Database(kSpeaker), {kSpeakerValues}, {{}}},
    DatabaseCase{"Empty", Database(""), {}, {}},
    DatabaseCase{"Commas", Database("<speaker vendor=\"A\" model=\"B\" fs=\"24,5\" qts=\"0,342\" "
        "qes=\"0.353\" vas=\"186,16\" sd=\"0,0725\" xmax=\"6\" pe=\"500\"/>\n"),
        {{0.342, 186.16, 24.5, 0.353, 500, kDiameterOfSd, 6}}, {{}}},
    // An unusable driver is named with its line and its fields; the others are read.
    DatabaseCase{"UnusableAmongOthers", Database(kSpeaker +
        "<speaker vendor=\"Bad\" model=\"One\" fs=\"30\" qts=\"0.4\" qes=\"0\" vas=\"N/A\" "
        "dia=\"0.2\" xmax=\"4\"/>\n" + kSpeaker),
        {kSpeakerValues, {0.4, kNone, 30, kNone, kNone, kNone, 4}, kSpeakerValues},
        {{}, {"db.xml:4: \"Bad One\": vas: not a number, found \"N/A\"; give --vas",
              "db.xml:4: \"Bad One\": qes: 0 (not given); give --qes",
              "db.xml:4: \"Bad One\": pe: missing; give --pmax",
              "db.xml:4: \"Bad One\": sd: missing; give --diameter"}, {}}},
    DatabaseCase{"DoctypeNamingAWebDtd", Database(kSpeaker,
        "<!DOCTYPE speakers SYSTEM \"http://example.invalid/speakers.dtd\">\n"),
        {kSpeakerValues}, {{}}},
    // Entities are never expanded: a reference stays its own text, which is no number.
    DatabaseCase{"BillionLaughs", Database(
        "<speaker vendor=\"&lol9;\" model=\"x\" fs=\"&lol9;\" qts=\"0.342\" qes=\"0.353\" "
        "vas=\"186.16\" sd=\"0.0725\" xmax=\"6\" pe=\"500\"/>\n",
        [] {
          std::string head = "<!DOCTYPE speakers [\n<!ENTITY lol \"lol\">\n";
          for (int i = 1; i <= 9; ++i) {
            head += "<!ENTITY lol" + std::to_string(i) + " \"";
            // Each entity refers ten times to the one before it, and the first of them to lol
            // itself. Expanding &lol9; in full would therefore give 10 to the power of 9 copies of
            // "lol", some 3 billion bytes.
            for (int j = 0; j < 10; ++j) head += "&lol" + (i == 1 ? "" : std::to_string(i - 1)) + ";";
            head += "\">\n";
          }
          return head + "]>\n";
        }()),
        {{0.342, 186.16, kNone, 0.353, 500, kDiameterOfSd, 6}},
        {{"db.xml:15: \"&lol9; x\": fs: not a number, found \"&lol9;\"; give --fs"}}},
    // The parser writes over the line break after an element's or an attribute's name and
    // turns one in a value into a space: the lines are those of the text as read.
    DatabaseCase{"LinesOfBreaksTheParserWritesOver", Database(
        "<speaker\nvendor\n=\"A\nB\" model=\"&amp;\n&#10;\" fs=\"24\" qts=\"0.342\"\n"
        "qes=\"0.353\" vas=\"186.16\" sd=\"0.0725\" xmax=\"6\"\n/>\n"
        "<speaker vendor=\"C\" model=\"D\" fs=\"24\" qts=\"0.342\" qes=\"0.353\" vas=\"186.16\" "
        "sd=\"0.0725\" xmax=\"6\"/>\n"),
        {{0.342, 186.16, 24, 0.353, kNone, kDiameterOfSd, 6},
         {0.342, 186.16, 24, 0.353, kNone, kDiameterOfSd, 6}},
        {{"db.xml:3: \"A B & \\x0a\": pe: missing; give --pmax"},
         {"db.xml:10: \"C D\": pe: missing; give --pmax"}}},
    // An attribute given twice counts as its first; names that only look like the fields' (a
    // prefix of one, one with more after it, longer than any) are no fields.
    DatabaseCase{"RepeatedAndLookalikeAttributes", Database(
        "<speaker vendor=\"A\" model=\"B\" fs=\"24\" fs=\"30\" qts=\"0.342\" qes=\"0.353\" "
        "vas=\"186.16\" sd=\"0.0725\" xmax=\"6\" pe=\"500\" pe=\"0\"/>\n"
        "<speaker vendor=\"C\" model=\"D\" f=\"24\" fsx=\"24\" q=\"0.342\" qtsqtsqts=\"0.342\" "
        "qes=\"0.353\" vas=\"186.16\" sd=\"0.0725\" xmax=\"6\" xmaxxmax=\"6\" pe=\"500\"/>\n"),
        {{0.342, 186.16, 24, 0.353, 500, kDiameterOfSd, 6},
         {kNone, 186.16, kNone, 0.353, 500, kDiameterOfSd, 6}},
        {{}, {"db.xml:4: \"C D\": qts: missing; give --qts",
              "db.xml:4: \"C D\": fs: missing; give --fs"}}},
    // Blank space around a number is allowed; a number is read whole up to 31 characters, a
    // comma is the point only in a number with one comma and no point.
    DatabaseCase{"NumberTexts", Database(
        "<speaker vendor=\"A\" model=\"B\" fs=\" \t24 \" qts=\"0.34200000000000000000000000000\" "
        "qes=\"0.353000000000000000000000000000\" vas=\"1,2,3\" sd=\"0.0725,0\" xmax=\"6,\" "
        "pe=\"5.0,0\"/>\n"),
        {{0.342, kNone, 24, kNone, kNone, kNone, 6}},
        {{"db.xml:3: \"A B\": vas: not a number, found \"1,2,3\"; give --vas",
          "db.xml:3: \"A B\": qes: not a number, found \"0.353000000000000000000000000000\"; "
          "give --qes",
          "db.xml:3: \"A B\": pe: not a number, found \"5.0,0\"; give --pmax",
          "db.xml:3: \"A B\": sd: not a number, found \"0.0725,0\"; give --diameter"}}},
    DatabaseCase{"NestedElementsAreNoDrivers", Database(
        [] {
          // A reader that recursed once for each level would need 100000 nested calls here and
          // could run out of stack. The real speaker follows the nest as a direct child of
          // <speakers> and must still be found.
          std::string nested;
          for (int i = 0; i < 100000; ++i) nested += "<a>";
          for (int i = 0; i < 100000; ++i) nested += "</a>";
          return nested + "\n";
        }() + kSpeaker), {kSpeakerValues}, {{}}}),
    [](const auto& info) { return std::string(info.param.name); });
// clang-format on

// An external entity names a file that would give a usable value; it is never opened.
TEST(DriverDatabase, OpensNoExternalEntity) {
  const std::filesystem::path folder = std::filesystem::path(testing::TempDir()) / "xxe";
  std::filesystem::create_directories(folder);
  const std::filesystem::path value = folder / "fs.txt";
  // The temporary stream is destroyed at the end of this statement, which closes the file, so the
  // value is on disk before the database is parsed.
  std::ofstream(value) << "30";
  const std::string text = Database(
      "<speaker vendor=\"A\" model=\"B\" fs=\"&fs;\" qts=\"0.342\" qes=\"0.353\" vas=\"186.16\" "
      "sd=\"0.0725\" xmax=\"6\" pe=\"500\"><note>&fs;</note></speaker>\n",
      "<!DOCTYPE speakers [<!ENTITY fs SYSTEM \"file://" + value.string() + "\">]>\n");
  const std::vector<Driver> drivers = ParseDriverDatabase(text, "db.xml");
  ASSERT_EQ(drivers.size(), 1U);
  // Index 3 is fs. Had the entity been opened, fs would have read as 30 and the fault checked
  // below would be gone.
  EXPECT_FALSE(drivers[0].layer.parameters[3]);
  EXPECT_EQ(
      FaultsOf(drivers[0]),
      std::vector<std::string>{"db.xml:4: \"A B\": fs: not a number, found \"&fs;\"; give --fs"});
}

// A driver made into one that held another (with faults, extra parameters and values a
// database never gives) is the driver made afresh, with or without its extra parameters.
TEST(DriverDatabase, ADriverMadeIntoAnotherIsMadeAfresh) {
  // Four speakers: a full one, one with faults and a long name, one with no attributes at all, and
  // the full one again. Between them they cover going from a rich driver to an empty one and back,
  // where something left over from the driver before would show.
  const DriverDatabase database(
      Database(kSpeaker +
               "<speaker vendor=\"Bad\" model=\"One with a name longer than a short string\" "
               "fs=\"30\" qts=\"0\" le=\"2\" xmax=\"4\"/>\n<speaker/>\n" +
               kSpeaker),
      "db.xml");
  // Compares field by field, with expected made by the one-argument At. When extra is false the
  // extra parameters must be empty, not merely left as they were.
  const auto expectSame = [](const Driver& actual, const Driver& expected, bool extra) {
    EXPECT_EQ(actual.maker, expected.maker);
    EXPECT_EQ(actual.model, expected.model);
    EXPECT_EQ(actual.origin, expected.origin);
    EXPECT_EQ(actual.layer.units, expected.layer.units);
    for (std::size_t p = 0; p < kParameterCount; ++p) {
      const auto& a = actual.layer.parameters[p];
      const auto& e = expected.layer.parameters[p];
      // Stops before the values are dereferenced if just one side has one. An ASSERT in a lambda
      // returns from the lambda alone, so the loops that call it go on with the next pair.
      ASSERT_EQ(a.has_value(), e.has_value()) << kParameters[p].key;
      if (a) {
        EXPECT_EQ(a->value, e->value) << kParameters[p].key;
        EXPECT_EQ(a->origin, e->origin) << kParameters[p].key;
      }
    }
    // These three are set by the caller before the driver is overwritten, and a database never
    // gives them, so finding one still set means the old layer wasn't cleared.
    EXPECT_FALSE(actual.layer.vb);
    EXPECT_FALSE(actual.layer.analysis.re);
    EXPECT_FALSE(actual.layer.panels.thickness);
    for (std::size_t i = 0; i < kExtraParameterCount; ++i) {
      EXPECT_EQ(actual.extra[i], extra ? expected.extra[i] : std::nullopt)
          << kExtraParameters[i].key;
    }
    EXPECT_EQ(FaultsOf(actual), FaultsOf(expected));
  };
  // Every ordered pair of the four drivers, a driver over itself included, each with and without
  // extras: 4 * 4 * 2 = 32 rounds.
  for (std::size_t before = 0; before < database.Size(); ++before) {
    for (std::size_t i = 0; i < database.Size(); ++i) {
      for (const bool extra : {true, false}) {
        SCOPED_TRACE(std::to_string(before) + " then " + std::to_string(i) +
                     (extra ? "" : " without extras"));
        Driver driver = database.At(before);
        driver.layer.vb = GivenValue{40, "vb"};
        driver.layer.analysis.re = GivenValue{6, "re"};
        driver.layer.panels.thickness = GivenValue{19, "thickness"};
        // This overload fills a driver that already exists, so it has to reset whatever the new
        // speaker doesn't give. The At(i) on the next line builds one from nothing to compare
        // with.
        database.At(i, driver, extra);
        expectSame(driver, database.At(i), extra);
      }
    }
  }
}

struct RefusedDatabaseCase {
  const char* name;
  std::string text;
  std::string message;
};

class RefusedDatabaseTest : public testing::TestWithParam<RefusedDatabaseCase> {};

TEST_P(RefusedDatabaseTest, NamesTheFileAndLine) {
  try {
    ParseDriverDatabase(GetParam().text, "db.xml");
    ADD_FAILURE() << "read";
  } catch (const InputError& error) {
    EXPECT_EQ(std::string(error.what()), GetParam().message);
  }
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Cases, RefusedDatabaseTest, testing::Values(
    RefusedDatabaseCase{"Empty", "", "db.xml:1: not well-formed XML: No document element found"},
    RefusedDatabaseCase{"Binary", std::string("\0\x01\xff<", 4),
        "db.xml:1: not well-formed XML: No document element found"},
    RefusedDatabaseCase{"Unclosed", "<speakers>\n<speaker fs=\"1\">\n",
        "db.xml:2: not well-formed XML: Start-end tags mismatch"},
    RefusedDatabaseCase{"UnclosedAfterBreaksTheParserWritesOver",
        "<speakers\n>\n<speaker\nfs\n=\"1\n\"\n>\n<speaker x=\"1\"\n",
        "db.xml:8: not well-formed XML: Error parsing start element tag"},
    RefusedDatabaseCase{"EndsInAnOpenBracket", "<speakers/>\n<",
        "db.xml:2: not well-formed XML: Could not determine tag type"},
    RefusedDatabaseCase{"OtherDocument", "<drivers/>", "db.xml: not a driver database (expected "
        "<speakers>, found <drivers>)"}),
    [](const auto& info) { return std::string(info.param.name); });
// clang-format on

// --------------------------------------------------------------------------------------------
// Round trips

RunInputs RunOf(const Driver& driver) { return ResolveInputs(driver.layer, {}, false); }

// Compares the resolved records through each parameter's member pointer, qtc included, so a
// parameter added to kParameters is covered without a change here.
void ExpectSameRecordValues(const RunInputs& a, const RunInputs& b) {
  for (const ParameterInfo& parameter : kParameters) {
    const double x = a.record.*parameter.member;
    const double y = b.record.*parameter.member;
    // Comparing the bytes is stricter than ==: 0.0 and -0.0 differ, while two NaNs with the same
    // bits count as the same.
    EXPECT_TRUE(std::memcmp(&x, &y, sizeof x) == 0) << parameter.key << ": " << x << " " << y;
  }
}

struct RoundTripCase {
  const char* name;
  // The texts are chosen for numbers that are hard to carry through a unit conversion. For
  // example, Xmax=7e-320 lies below the smallest normal double, about 2.2e-308, where fewer than
  // 53 significant bits are left.
  std::string wdr;
};

class WdrRoundTripTest : public testing::TestWithParam<RoundTripCase> {};

TEST_P(WdrRoundTripTest, WdrToWdrGivesTheSameValues) {
  const Driver driver = ParseWdr(GetParam().wdr, "a.wdr");
  const std::string written = FormatWdr(RunOf(driver), &driver);
  const Driver again = ParseWdr(written, "b.wdr");
  ExpectSameRecordValues(RunOf(driver), RunOf(again));
  EXPECT_EQ(again.Name(), driver.Name());
  EXPECT_EQ(again.extra, driver.extra);
  // Writing what was just read must give the same text byte for byte, so repeated saving can't
  // make a file drift.
  EXPECT_EQ(FormatWdr(RunOf(again), &again), written);
}

TEST_P(WdrRoundTripTest, WdrToDesignFileAndBackGivesTheSameValues) {
  const Driver driver = ParseWdr(GetParam().wdr, "a.wdr");
  // A design file goes through the same ResolveInputs as a driver's own layer, so the records can
  // be compared directly. Any digit lost in the design file's text would show as a differing bit.
  const RunInputs design =
      ResolveInputs(ParseDesignFile(FormatDesignFile(RunOf(driver)), "d.toml"), {}, false);
  ExpectSameRecordValues(RunOf(driver), design);
  // The resolved design has no Driver behind it, hence the nullptr; only the record's values are
  // compared after this trip, not the name or the extra parameters.
  const Driver back = ParseWdr(FormatWdr(design, nullptr), "b.wdr");
  ExpectSameRecordValues(RunOf(driver), RunOf(back));
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Cases, WdrRoundTripTest, testing::Values(
    RoundTripCase{"Plain", kFullWdr},
    RoundTripCase{"FromSd", "[Driver]\nBrand=B&C\nModel=12 PE 32\nFs=41.3\nQts=0,35\nQes=0,38\n"
        "Vas=0.0573\nPe=400\nSd=0.0531\nXmax=0.0065\nBL=17.1\nMms=0.041\n"},
    RoundTripCase{"AwkwardQuotients", "[Driver]\nModel=x\nFs=17.7\nQts=0.1\nQes=0.3\n"
        "Vas=0.000123456789\nPe=1e-3\nDd=0.07000000000000001\nXmax=0.0033333333333333335\n"},
    RoundTripCase{"Large", "[Driver]\nFs=1e6\nQts=123.456\nQes=9e20\nVas=1e30\nPe=3e8\n"
        "Dd=1e-300\nXmax=7e-320\n"}),
    [](const auto& info) { return std::string(info.param.name); });
// clang-format on

// Many values through the writer: each SI text reads back as the metric value it came from.
TEST(WdrWriter, EverySiTextReadsBackExactly) {
  // The fixed start makes each run test the same 20000 values, so a failure can be repeated. The
  // multiplication below wraps modulo 2 to the power of 64, which is well defined for an unsigned
  // type.
  std::uint64_t state = 12345;
  for (int i = 0; i < 20000; ++i) {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    // The shift leaves 53 bits, which a double holds exactly, and ldexp scales them into the range
    // from 0 up to but not including 1. The values thus run from 0.001 to about 1000, and never
    // reach zero, which the reader would take as not given.
    const double value = std::ldexp(static_cast<double>(state >> 11), -53) * 1000 + 1e-3;
    Driver driver = ParseWdr(kFullWdr, "a.wdr");
    // Starts at 1 because kFullWdr gives no qtc, so that optional is empty and must not be
    // dereferenced. One value goes into all the others, so it is tried with each parameter's own
    // unit factor.
    for (std::size_t p = 1; p < kParameterCount; ++p) driver.layer.parameters[p]->value = value;
    const RunInputs inputs = RunOf(driver);
    ExpectSameRecordValues(inputs, RunOf(ParseWdr(FormatWdr(inputs, nullptr), "b.wdr")));
    // Ends at the first value that fails; otherwise one fault in the writer could print thousands
    // of messages.
    if (HasFailure()) break;
  }
}

TEST(WdrWriter, NamesStayOneLineValues) {
  Driver driver = ParseWdr(kFullWdr, "a.wdr");
  // Written as it stands, the semicolon would start a comment and the line break would add a
  // second Fs line, which the reader refuses. Both come back as spaces, and the blanks at the ends
  // are gone.
  driver.maker = "  Ac;me\nFs=1 ";
  driver.model = "W\r12";
  const Driver again = ParseWdr(FormatWdr(RunOf(driver), &driver), "b.wdr");
  EXPECT_EQ(again.maker, "Ac me Fs=1");
  EXPECT_EQ(again.model, "W 12");
  ExpectSameRecordValues(RunOf(driver), RunOf(again));
  // A name too long for the reader's line is cut, at a character's start.
  driver.maker = std::string(100, 'x');
  for (int i = 0; i < 60; ++i) driver.maker += "\xC3\xA9";
  driver.model = "m" + std::string(300, 'z');
  const Driver cut = ParseWdr(FormatWdr(RunOf(driver), &driver), "b.wdr");
  // The reader takes lines of up to 198 bytes and "Manufacturer=" uses 13, leaving 185. The 100
  // x's and 42 two-byte characters make 184; a 43rd would need 186, so the cut comes before it and
  // not in its middle.
  EXPECT_EQ(
      cut.maker, std::string(100, 'x') + [] {
        std::string e;
        for (int i = 0; i < 42; ++i) e += "\xC3\xA9";
        return e;
      }());
  // "Model=" uses 6 of the 198 bytes, leaving 192: the m and 191 z's.
  EXPECT_EQ(cut.model, "m" + std::string(191, 'z'));
}

// --------------------------------------------------------------------------------------------
// Choosing the reader; a driver's faults covered by the command line

struct KindCase {
  const char* name;
  std::string path;
  std::string text;
  DriverFileKind kind;
};

class DriverFileKindTest : public testing::TestWithParam<KindCase> {};

// The extension decides first, whatever its case: a.WDR holding "<x>" is still a .wdr file and
// a.xml holding "[Driver]" still a database. The text counts only when the extension settles
// nothing, and a byte order mark, blanks or comment lines may come before the part that tells.
TEST_P(DriverFileKindTest, ByExtensionElseByText) {
  EXPECT_EQ(KindOfDriverFile(GetParam().path, GetParam().text), GetParam().kind);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Cases, DriverFileKindTest, testing::Values(
    KindCase{"Wdr", "a.WDR", "<x>", DriverFileKind::kWdr},
    KindCase{"Xml", "a.xml", "[Driver]", DriverFileKind::kDatabase},
    KindCase{"Toml", "a.toml", "<x>", DriverFileKind::kDesign},
    KindCase{"XmlByText", "a", "\xEF\xBB\xBF \n<?xml?>", DriverFileKind::kDatabase},
    KindCase{"WdrByText", "a.txt", "; x\n[Driver]\nFs=1\n", DriverFileKind::kWdr},
    KindCase{"DesignOtherwise", "a", "qts = 0.3\n", DriverFileKind::kDesign}),
    [](const auto& info) { return std::string(info.param.name); });
// clang-format on

TEST(DriverFaults, TheCommandLineMayGiveTheMissingValues) {
  // Reading succeeds with three faults recorded; it's CheckDriverIsUsable that turns them into an
  // error, once the command line is known.
  const Driver driver =
      ParseWdr("[Driver]\nFs=24\nQts=0.342\nQes=0\nVas=0.18616\nDd=0.3\n", "w.wdr");
  InputLayer commandLine;
  try {
    CheckDriverIsUsable(driver, commandLine);
    ADD_FAILURE() << "usable";
  } catch (const InputError& error) {
    // All the uncovered faults are reported in one error, a line each, so the user sees every
    // missing option at once.
    EXPECT_EQ(std::string(error.what()),
              "w.wdr: Qes: 0 (not given); give --qes\nw.wdr: Pe: missing; give --pmax\n"
              "w.wdr: Xmax: missing; give --xmax");
  }
  // Indices 4, 5 and 7 are qes, pmax and xmax, the very parameters the three faults name. The
  // faults stay in the driver; they no longer count because the command line gives those values.
  commandLine.parameters[4] = GivenValue{0.4, "--qes"};
  commandLine.parameters[5] = GivenValue{100, "--pmax"};
  commandLine.parameters[7] = GivenValue{5, "--xmax"};
  EXPECT_NO_THROW(CheckDriverIsUsable(driver, commandLine));
}

}  // namespace
}  // namespace orvanto::calc
