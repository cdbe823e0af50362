#pragma once
// orvanto-calc --find TEXT [--where EXPR]...: the library's drivers whose maker or model holds a
// text, filtered on their values, listed as an aligned table or as JSON. Values are shown and
// compared in the run's unit system, as a single run of the driver in that system reads them;
// the values the window has no field for (Re, Le, ...) stay in their SI units. As the user
// meets it: orvanto-calc(1), under "DRIVER LIBRARY".

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "calc/core/driver_files.h"

namespace orvanto::calc {

// The values a filter may name: the seven driver parameters (kParameters' after qtc), then
// kExtraParameters' in their order.
inline constexpr std::size_t kSearchValueCount = kParameterCount - 1 + kExtraParameterCount;

// A value's name in --where, the JSON and the table: "fs", "re".
std::string SearchValueName(std::size_t value);
// Its unit in `units`, "" for none: "liters", "ohm".
std::string SearchValueUnit(std::size_t value, UnitSystem units);

// One --where expression: NAME OP NUMBER.
struct DriverFilter {
  enum class Operator { kLess, kLessOrEqual, kGreater, kGreaterOrEqual, kEqual, kNotEqual };
  std::size_t value = 0;  // of the search values
  Operator op = Operator::kEqual;
  double number = 0;
};

// Reads "fs<30", "xmax >= 10": a name of the search values in any letter case, one of the
// operators < <= > >= = !=, and a number as an option's number is read, blanks allowed around
// each. Throws InputError "--where: ..." saying what was expected (the names, the operators, a
// number).
DriverFilter ParseDriverFilter(std::string_view expression);

// A driver's search values: the seven as a single run in `units` reads them, each only where
// the driver gives it, then the extra ones.
using SearchValues = std::array<std::optional<double>, kSearchValueCount>;
SearchValues SearchValuesOf(const Driver& driver, UnitSystem units);

// Whether the driver's maker, model or name ("maker model") holds `text`, ASCII letters in any
// case; "" is held by every name.
bool NameHolds(const Driver& driver, std::string_view text);

// Whether `values` pass every filter; a value the driver does not give passes none.
bool PassesFilters(const SearchValues& values, const std::vector<DriverFilter>& filters);

// A driver found, with its values.
struct FoundDriver {
  const Driver* driver;
  SearchValues values;
};

// The drivers of `drivers` that hold `text` and pass `filters`, in their order.
std::vector<FoundDriver> FindDrivers(const std::vector<Driver>& drivers, std::string_view text,
                                     const std::vector<DriverFilter>& filters, UnitSystem units);

// An aligned table, one line a driver under a heading line: the name, the seven values and the
// extra values that any of them gives, each heading with its unit; "-" where a value is not
// given. Names are shown escaped (printable_text.h).
std::string DriverTable(const std::vector<FoundDriver>& found, UnitSystem units);

// A JSON array of one object a driver: name, maker, model, origin, units, usable, values (each
// {"value", "text", "unit"} or null), faults.
std::string DriverListJson(const std::vector<FoundDriver>& found, UnitSystem units);

}  // namespace orvanto::calc
