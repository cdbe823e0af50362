// --find and --where without a process: the filters read and refused, the names matched, the
// values in the run's units as a single run reads them, the filters applied, the table and the
// JSON list.

#include "calc/core/driver_search.h"

#include "design/number_text.h"
#include "tests/support/case_name.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace orvanto::calc {
namespace {

using test::CaseName;
using test::PrintTo;

using Op = DriverFilter::Operator;

// The index of a search value by its name, found by looking, so that a test does not depend on
// the order.
std::size_t ValueNamed(const std::string& name) {
  for (std::size_t i = 0; i < kSearchValueCount; ++i) {
    if (SearchValueName(i) == name) return i;
  }
  ADD_FAILURE() << "no search value " << name;
  return 0;
}

struct GoodFilterCase {
  const char* name;
  std::string expression;
  std::string value;
  Op op;
  double number;
};

class GoodFilterTest : public testing::TestWithParam<GoodFilterCase> {};

TEST_P(GoodFilterTest, ReadsNameOperatorAndNumber) {
  const DriverFilter filter = ParseDriverFilter(GetParam().expression);
  EXPECT_EQ(SearchValueName(filter.value), GetParam().value);
  EXPECT_EQ(filter.op, GetParam().op);
  EXPECT_EQ(filter.number, GetParam().number);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Cases, GoodFilterTest, testing::Values(
    GoodFilterCase{"Less", "fs<30", "fs", Op::kLess, 30},
    GoodFilterCase{"LessOrEqual", "qts<=0.4", "qts", Op::kLessOrEqual, 0.4},
    GoodFilterCase{"Greater", "vas>100", "vas", Op::kGreater, 100},
    GoodFilterCase{"GreaterOrEqual", "xmax>=10", "xmax", Op::kGreaterOrEqual, 10},
    GoodFilterCase{"Equal", "pmax=500", "pmax", Op::kEqual, 500},
    GoodFilterCase{"NotEqual", "diameter!=30.38", "diameter", Op::kNotEqual, 30.38},
    GoodFilterCase{"BlanksAround", " \txmax >= \t10 ", "xmax", Op::kGreaterOrEqual, 10},
    GoodFilterCase{"AnyLetterCase", "FS<30", "fs", Op::kLess, 30},
    GoodFilterCase{"ExtraValue", "re<=6.5", "re", Op::kLessOrEqual, 6.5},
    GoodFilterCase{"ExtraValueInSi", "le<0.001", "le", Op::kLess, 0.001},
    GoodFilterCase{"NegativeAndExponent", "spl>-1e2", "spl", Op::kGreater, -100},
    GoodFilterCase{"Infinity", "qes<inf", "qes", Op::kLess, HUGE_VAL}),
    CaseName<GoodFilterCase>);
// clang-format on

struct BadFilterCase {
  const char* name;
  std::string expression;
  std::string message;
};

class BadFilterTest : public testing::TestWithParam<BadFilterCase> {};

const std::string kNames =
    "qts, vas, fs, qes, pmax, diameter, xmax, qms, re, le, bl, mms, cms, rms, spl, sd";

TEST_P(BadFilterTest, SaysWhatItExpected) {
  try {
    ParseDriverFilter(GetParam().expression);
    ADD_FAILURE() << "accepted " << GetParam().expression;
  } catch (const InputError& error) {
    EXPECT_EQ(error.what(), GetParam().message);
  }
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Cases, BadFilterTest, testing::Values(
    BadFilterCase{"Empty", "", "--where: \"\": expected the name of a value first (" + kNames + ")"},
    BadFilterCase{"NoName", "<30", "--where: \"<30\": expected the name of a value first (" + kNames + ")"},
    BadFilterCase{"UnknownName", "fc<30", "--where: \"fc<30\": unknown name \"fc\" (the names are " + kNames + ")"},
    BadFilterCase{"QtcIsNoDriversValue", "qtc<1", "--where: \"qtc<1\": unknown name \"qtc\" (the names are " + kNames + ")"},
    BadFilterCase{"NoOperator", "fs 30", "--where: \"fs 30\": expected one of the operators < <= > >= = != after fs"},
    BadFilterCase{"UnknownOperator", "fs=>30", "--where: \"fs=>30\": expected one of the operators < <= > >= = != after fs, found \"=>\""},
    BadFilterCase{"DoubleEquals", "fs==30", "--where: \"fs==30\": expected one of the operators < <= > >= = != after fs, found \"==\""},
    BadFilterCase{"NoNumber", "fs<", "--where: \"fs<\": expected a number after <, found \"\": Please enter a number."},
    BadFilterCase{"NotANumber", "fs<abc", "--where: \"fs<abc\": expected a number after <, found \"abc\": Please enter a number."},
    // The window's rules: no decimal comma, and a zero only with its leading 0.
    BadFilterCase{"DecimalComma", "qts<0,4", "--where: \"qts<0,4\": expected a number after <, found \"0,4\": Please enter a number."},
    BadFilterCase{"ZeroWithoutLeadingDigit", "qts>.0", "--where: \"qts>.0\": expected a number after >, found \".0\": Please enter a number."},
    BadFilterCase{"ControlCharacters", "fs<\x1b[1m", "--where: \"fs<\\x1b[1m\": expected a number after <, found \"\\x1b[1m\": Please enter a number."}),
    CaseName<BadFilterCase>);
// clang-format on

Driver MadeDriver(const std::string& maker, const std::string& model) {
  Driver driver;
  driver.maker = maker;
  driver.model = model;
  return driver;
}

struct NameCase {
  const char* name;
  std::string maker, model, text;
  bool holds;
};

class NameHoldsTest : public testing::TestWithParam<NameCase> {};

TEST_P(NameHoldsTest, MakerModelOrNameInAnyCase) {
  EXPECT_EQ(NameHolds(MadeDriver(GetParam().maker, GetParam().model), GetParam().text),
            GetParam().holds);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Cases, NameHoldsTest, testing::Values(
    NameCase{"InMaker", "Acme", "W12", "cm", true},
    NameCase{"InModel", "Acme", "W12", "w1", true},
    NameCase{"WholeName", "Acme", "W12", "ACME w12", true},
    NameCase{"AcrossTheBlankOnly", "Acme", "W12", "e W", true},
    NameCase{"Neither", "Acme", "W12", "bolt", false},
    NameCase{"EmptyTextHoldsAll", "Acme", "W12", "", true},
    NameCase{"EmptyDriverHoldsOnlyEmpty", "", "", "a", false},
    NameCase{"NoMaker", "", "Tweeter 1", "tweeter", true},
    // Letter case is ASCII's: other letters match only as they are.
    NameCase{"BeyondAsciiAsItIs", "M\xC3\xBCller", "X", "m\xC3\xBC", true},
    NameCase{"BeyondAsciiOtherCase", "M\xC3\xBCller", "X", "M\xC3\x9C", false}),
    CaseName<NameCase>);
// clang-format on

// A driver of the database reader, with its values as the file gives them.
Driver OneDriver(const std::string& attributes) {
  const std::vector<Driver> drivers =
      ParseDriverDatabase("<speakers><speaker " + attributes + "/></speakers>", "db.xml");
  EXPECT_EQ(drivers.size(), 1U);
  return drivers.at(0);
}

const std::string kW12 =
    "vendor=\"Acme\" model=\"W12\" fs=\"24\" qts=\"0.342\" qes=\"0.353\" vas=\"186.16\" "
    "sd=\"0.0725\" xmax=\"6\" pe=\"500\" re=\"5.6\"";

// In each unit system the seven values are those of a single run of the driver in it, the extra
// ones as the file gives them in SI units, and none where the file gives none.
TEST(SearchValues, AreASingleRunsInTheRunsUnits) {
  const Driver driver = OneDriver(kW12 + " le=\"0\"");
  for (const UnitSystem units : {UnitSystem::kMetric, UnitSystem::kEnglish}) {
    InputLayer inUnits;
    inUnits.units = units;
    const RunInputs run = ResolveInputs(driver.layer, inUnits, false);
    const SearchValues values = SearchValuesOf(driver, units);
    for (std::size_t p = 1; p < kParameterCount; ++p) {
      ASSERT_TRUE(values[ValueNamed(std::string(kParameters[p].key))]);
      EXPECT_EQ(*values[ValueNamed(std::string(kParameters[p].key))],
                run.record.*kParameters[p].member)
          << kParameters[p].key;
    }
    EXPECT_EQ(values[ValueNamed("re")], 5.6);
    EXPECT_EQ(values[ValueNamed("sd")], 0.0725);
    EXPECT_FALSE(values[ValueNamed("le")]);
    EXPECT_FALSE(values[ValueNamed("bl")]);
  }
  // English units change the volume, as the Units menu does.
  EXPECT_NE(SearchValuesOf(driver, UnitSystem::kEnglish)[ValueNamed("vas")],
            SearchValuesOf(driver, UnitSystem::kMetric)[ValueNamed("vas")]);
  // A value the file does not give stays none, not the window's default.
  EXPECT_FALSE(SearchValuesOf(OneDriver("fs=\"24\""), UnitSystem::kMetric)[ValueNamed("qts")]);
}

struct PassCase {
  const char* name;
  std::vector<std::string> filters;
  UnitSystem units;
  bool passes;
};

class PassesFiltersTest : public testing::TestWithParam<PassCase> {};

TEST_P(PassesFiltersTest, EveryFilterMustPass) {
  // The diameter from sd is a number of 17 digits; its text in the table has 15.
  const Driver driver = OneDriver(kW12);
  std::vector<DriverFilter> filters;
  for (const std::string& text : GetParam().filters) filters.push_back(ParseDriverFilter(text));
  EXPECT_EQ(PassesFilters(SearchValuesOf(driver, GetParam().units), filters), GetParam().passes);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Cases, PassesFiltersTest, testing::Values(
    PassCase{"None", {}, UnitSystem::kMetric, true},
    PassCase{"OnePasses", {"fs<30"}, UnitSystem::kMetric, true},
    PassCase{"BoundaryOfStrict", {"fs<24"}, UnitSystem::kMetric, false},
    PassCase{"BoundaryOfOrEqual", {"fs<=24"}, UnitSystem::kMetric, true},
    PassCase{"AllPass", {"fs<30", "xmax>=6", "re!=8"}, UnitSystem::kMetric, true},
    PassCase{"OneFails", {"fs<30", "xmax>6"}, UnitSystem::kMetric, false},
    PassCase{"EqualToTheTextShown", {"diameter=30.3825388987325"}, UnitSystem::kMetric, true},
    PassCase{"NotEqualToTheTextShown", {"diameter!=30.3825388987325"}, UnitSystem::kMetric, false},
    // 186.16 liters are 6.57... ft3: the filter is in the run's units.
    PassCase{"EnglishVolume", {"vas<7", "vas>6.5"}, UnitSystem::kEnglish, true},
    PassCase{"MetricVolume", {"vas<7"}, UnitSystem::kMetric, false},
    PassCase{"EnglishLength", {"xmax<0.25"}, UnitSystem::kEnglish, true},
    PassCase{"ExtraInSiWhateverTheUnits", {"re=5.6", "sd=0.0725"}, UnitSystem::kEnglish, true},
    PassCase{"ValueNotGivenPassesNothing", {"bl>0"}, UnitSystem::kMetric, false},
    PassCase{"ValueNotGivenNotEvenNotEqual", {"bl!=0"}, UnitSystem::kMetric, false}),
    CaseName<PassCase>);
// clang-format on

TEST(FindDrivers, KeepsTheLibrarysOrder) {
  const std::vector<Driver> drivers = ParseDriverDatabase(
      "<speakers><speaker vendor=\"B\" model=\"Two\" fs=\"20\"/>"
      "<speaker vendor=\"A\" model=\"One\" fs=\"40\"/>"
      "<speaker vendor=\"C\" model=\"Tree\" fs=\"10\"/></speakers>",
      "db.xml");
  std::vector<std::string> names;
  for (const FoundDriver& found :
       FindDrivers(drivers, "t", {ParseDriverFilter("fs<30")}, UnitSystem::kMetric)) {
    names.push_back(found.driver->Name());
  }
  EXPECT_EQ(names, (std::vector<std::string>{"B Two", "C Tree"}));
}

TEST(DriverTable, AlignsTheColumnsWithUnitsAndShowsMissingValues) {
  const std::vector<Driver> drivers = ParseDriverDatabase(
      "<speakers><speaker vendor=\"Acme\" model=\"W12\" fs=\"24\" qts=\"0.342\" qes=\"0.353\" "
      "vas=\"186.16\" sd=\"0.0725\" xmax=\"6\" pe=\"500\" re=\"5.6\"/>"
      "<speaker vendor=\"B\xC3\xBC\" model=\"T\" fs=\"900\" qts=\"0.9\"/></speakers>",
      "db.xml");
  const std::string table =
      DriverTable(FindDrivers(drivers, "", {}, UnitSystem::kMetric), UnitSystem::kMetric);
  EXPECT_EQ(table,
            "name        qts  vas (liters)  fs (Hz)    qes  pmax (watts)     diameter (cm)  "
            "xmax (mm)  re (ohm)  sd (m2)\n"
            "Acme W12  0.342        186.16       24  0.353           500  30.3825388987325  "
            "        6       5.6   0.0725\n"
            "B\xC3\xBC T        0.9             -      900      -             -                 "
            "-          -         -        -\n");
}

TEST(DriverListJson, GivesEachValueWithItsTextAndUnit) {
  const std::vector<Driver> drivers = ParseDriverDatabase(
      "<speakers>\n<speaker vendor=\"Acme\" model=\"W12\" fs=\"24\" "
      "qts=\"0.342\" vas=\"100\" re=\"5.6\"/></speakers>",
      "db.xml");
  const auto list = nlohmann::json::parse(
      DriverListJson(FindDrivers(drivers, "", {}, UnitSystem::kEnglish), UnitSystem::kEnglish));
  ASSERT_EQ(list.size(), 1U);
  const auto& one = list[0];
  EXPECT_EQ(one["name"], "Acme W12");
  EXPECT_EQ(one["origin"], "db.xml:2");
  EXPECT_EQ(one["units"], "english");
  EXPECT_EQ(one["usable"], false);
  EXPECT_EQ(one["values"]["fs"], (nlohmann::json{{"value", 24.0}, {"text", "24"}, {"unit", "Hz"}}));
  EXPECT_EQ(one["values"]["vas"]["unit"], "ft3");
  // 100 liters in ft3, its text the 15 digits that read back as its value.
  EXPECT_LT(one["values"]["vas"]["value"].get<double>(), 100.0);
  EXPECT_EQ(ParseDouble(one["values"]["vas"]["text"].get<std::string>()),
            one["values"]["vas"]["value"].get<double>());
  EXPECT_TRUE(one["values"]["qes"].is_null());
  EXPECT_EQ(one["values"]["re"],
            (nlohmann::json{{"value", 5.6}, {"text", "5.6"}, {"unit", "ohm"}}));
  EXPECT_FALSE(one["values"].contains("le"));  // an extra value only when given
  EXPECT_EQ(one["faults"].size(), 4U);         // qes, pe, sd, xmax
}

}  // namespace
}  // namespace orvanto::calc
