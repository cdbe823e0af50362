// --find and --where: the filters read, the drivers' values in the run's units, the table and
// the JSON list.

#include "calc/core/driver_search.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <memory>
#include <nlohmann/json.hpp>
#include <utility>

#include "calc/core/ascii_case.h"
#include "calc/core/printable_text.h"
#include "design/number_text.h"

namespace orvanto::calc {

namespace {

using Json = nlohmann::ordered_json;

// A search value's index counts from 0 without qtc: index i below kSeven is kParameters[i + 1],
// and an index from kSeven on is kExtraParameters[i - kSeven]. Every loop and lookup below relies
// on this shift.
constexpr std::size_t kSeven = kParameterCount - 1;  // the driver's values: kParameters' after qtc

std::string KnownNames() {
  std::string names;
  for (std::size_t i = 0; i < kSearchValueCount; ++i) {
    if (i > 0) names += ", ";
    names += SearchValueName(i);
  }
  return names;
}

// An operator is matched by its whole text, so the order of the table does not matter: "<=" can't
// be taken for "<".
struct OperatorText {
  std::string_view text;
  DriverFilter::Operator op;
};
constexpr OperatorText kOperators[] = {
    {"<", DriverFilter::Operator::kLess},    {"<=", DriverFilter::Operator::kLessOrEqual},
    {">", DriverFilter::Operator::kGreater}, {">=", DriverFilter::Operator::kGreaterOrEqual},
    {"=", DriverFilter::Operator::kEqual},   {"!=", DriverFilter::Operator::kNotEqual},
};

std::string_view SkipBlanks(std::string_view text) {
  const std::size_t start = text.find_first_not_of(" \t");
  return start == std::string_view::npos ? std::string_view() : text.substr(start);
}

// The value of a number's text as the table shows it, so that "=" matches the text seen.
double Shown(double value) { return ParseDouble(FormatDouble(value)).value_or(value); }

// Only the driver's value is rounded to its shown text; the filter's number is used as read. A
// value shown as 0.4 thus passes "=0.4" even when its stored double differs in later digits.
bool Passes(double value, const DriverFilter& filter) {
  const double shown = Shown(value);
  switch (filter.op) {
    case DriverFilter::Operator::kLess:
      return shown < filter.number;
    case DriverFilter::Operator::kLessOrEqual:
      return shown <= filter.number;
    case DriverFilter::Operator::kGreater:
      return shown > filter.number;
    case DriverFilter::Operator::kGreaterOrEqual:
      return shown >= filter.number;
    case DriverFilter::Operator::kEqual:
      return shown == filter.number;
    case DriverFilter::Operator::kNotEqual:
      // Leaves the switch for the return after it, which is the kNotEqual case.
      break;
  }
  return shown != filter.number;
}

// The columns a terminal shows for UTF-8 text: one per character (its first byte).
std::size_t Columns(std::string_view text) {
  // A UTF-8 continuation byte has the top bits 10, so masking with 0xC0 gives 0x80. "é" is the
  // bytes C3 A9 and counts as one column.
  return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) {
    return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  }));
}

}  // namespace

// `value` must be below kSearchValueCount; there is no bounds check. Extra keys are put in lower
// case here, while the parameters' keys are used as they stand, and ParseDriverFilter compares the
// result with a lower-cased name.
std::string SearchValueName(std::size_t value) {
  if (value < kSeven) return std::string(kParameters[value + 1].key);
  return LowerAscii(kExtraParameters[value - kSeven].key);
}

std::string SearchValueUnit(std::size_t value, UnitSystem units) {
  if (value >= kSeven) return std::string(kExtraParameters[value - kSeven].unit);
  std::string_view unit = UnitOf(kParameters[value + 1], units);
  // The unit may come with a leading blank for use after a number; here it stands alone, in
  // brackets or in the JSON, so the blank goes.
  if (!unit.empty() && unit.front() == ' ') unit.remove_prefix(1);
  return std::string(unit);
}

// Cuts the expression from left to right into name, operator and number. "xmax >= 10" gives
// "xmax", then ">=", then " 10", whose leading blank is left to ParseDouble.
DriverFilter ParseDriverFilter(std::string_view expression) {
  const std::string where = "--where: " + QuotedText(expression) + ": ";
  std::string_view rest = SkipBlanks(expression);
  std::size_t nameEnd = 0;
  // A digit ends the name, so "fs30" reads as the name "fs" with no operator after it and is
  // refused by the operator check.
  while (nameEnd < rest.size() &&
         ((rest[nameEnd] >= 'a' && rest[nameEnd] <= 'z') ||
          (rest[nameEnd] >= 'A' && rest[nameEnd] <= 'Z') || rest[nameEnd] == '_')) {
    ++nameEnd;
  }
  const std::string name = LowerAscii(rest.substr(0, nameEnd));
  if (name.empty()) {
    throw InputError(where + "expected the name of a value first (" + KnownNames() + ")");
  }
  DriverFilter filter;
  // One past the last index stands for "no such name" until the loop finds a match.
  filter.value = kSearchValueCount;
  for (std::size_t i = 0; i < kSearchValueCount; ++i) {
    if (SearchValueName(i) == name) filter.value = i;
  }
  if (filter.value == kSearchValueCount) {
    throw InputError(where + "unknown name " + QuotedText(rest.substr(0, nameEnd)) +
                     " (the names are " + KnownNames() + ")");
  }
  rest = SkipBlanks(rest.substr(nameEnd));
  // Takes the whole run of operator characters, so "==" or "<>" is refused as a unit instead of
  // being read as a shorter operator and a bad number. When the run reaches the end,
  // find_first_not_of gives npos and min turns it into the size.
  const std::size_t opEnd = std::min(rest.find_first_not_of("<>=!"), rest.size());
  const std::string_view opText = rest.substr(0, opEnd);
  const auto op = std::find_if(std::begin(kOperators), std::end(kOperators),
                               [&](const OperatorText& known) { return known.text == opText; });
  if (op == std::end(kOperators)) {
    throw InputError(where + "expected one of the operators < <= > >= = != after " + name +
                     (opText.empty() ? "" : ", found " + QuotedText(opText)));
  }
  filter.op = op->op;
  const std::string_view number = rest.substr(opEnd);
  const std::optional<double> read = ParseDouble(number);
  if (!read) {
    throw InputError(where + "expected a number after " + std::string(opText) + ", found " +
                     QuotedText(number) + ": Please enter a number.");
  }
  filter.number = *read;
  return filter;
}

SearchValues SearchValuesOf(const Driver& driver, UnitSystem units) {
  // Resolved once, on the first call, and then shared as the base under every driver.
  static const RunInputs defaults = ResolveInputs({}, {}, false);
  // This layer carries nothing but the unit system. It is passed after the driver's layer, so that
  // the driver's values come out in the run's units.
  InputLayer inUnits;
  inUnits.units = units;
  const auto inputs = std::make_unique<RunInputs>();
  ResolveInputsOver(defaults, driver.layer, inUnits, *inputs);
  SearchValues values;
  for (std::size_t i = 0; i < kSeven; ++i) {
    // The resolved record holds a value for each parameter, defaults included. Asking the driver's
    // own layer keeps a default from being listed as the driver's value.
    if (driver.layer.parameters[i + 1]) values[i] = inputs->record.*kParameters[i + 1].member;
  }
  // The extra values are copied without conversion, whatever `units` is.
  for (std::size_t i = 0; i < kExtraParameterCount; ++i) values[kSeven + i] = driver.extra[i];
  return values;
}

bool NameHolds(const Driver& driver, std::string_view text) {
  const std::string wanted = LowerAscii(text);
  // The joined name is tried as well, so that a text running from the maker into the model
  // matches. An empty text is found at position 0 of the first string.
  for (const std::string& name : {driver.maker, driver.model, driver.Name()}) {
    if (LowerAscii(name).find(wanted) != std::string::npos) return true;
  }
  return false;
}

bool PassesFilters(const SearchValues& values, const std::vector<DriverFilter>& filters) {
  // With no filters all_of is true, so every driver passes. A missing value fails even a "!="
  // filter, because the comparison is not reached.
  return std::all_of(filters.begin(), filters.end(), [&](const DriverFilter& filter) {
    const std::optional<double>& value = values[filter.value];
    return value && Passes(*value, filter);
  });
}

// The results point into `drivers`, which must outlive them and must not be resized meanwhile. The
// name is tested first, so inputs are resolved only for drivers that hold the text.
std::vector<FoundDriver> FindDrivers(const std::vector<Driver>& drivers, std::string_view text,
                                     const std::vector<DriverFilter>& filters, UnitSystem units) {
  std::vector<FoundDriver> found;
  for (const Driver& driver : drivers) {
    if (!NameHolds(driver, text)) continue;
    FoundDriver one{&driver, SearchValuesOf(driver, units)};
    if (PassesFilters(one.values, filters)) found.push_back(one);
  }
  return found;
}

std::string DriverTable(const std::vector<FoundDriver>& found, UnitSystem units) {
  // The seven values always; an extra one when a driver found gives it.
  const auto anyGives = [&found](std::size_t i) {
    return std::any_of(found.begin(), found.end(),
                       [i](const FoundDriver& one) { return one.values[i].has_value(); });
  };
  std::vector<std::size_t> shown;
  for (std::size_t i = 0; i < kSearchValueCount; ++i) {
    if (i < kSeven || anyGives(i)) shown.push_back(i);
  }
  // Row 0 is the heading. Each row gets the name and one cell per entry of `shown`, which is what
  // `widths` is sized for.
  std::vector<std::vector<std::string>> rows(found.size() + 1);
  rows[0].push_back("name");
  for (const std::size_t i : shown) {
    const std::string unit = SearchValueUnit(i, units);
    rows[0].push_back(SearchValueName(i) + (unit.empty() ? "" : " (" + unit + ")"));
  }
  for (std::size_t r = 0; r < found.size(); ++r) {
    // The name is escaped before the widths are measured, so the padding fits the text that is
    // printed.
    rows[r + 1].push_back(ShownText(found[r].driver->Name()));
    for (const std::size_t i : shown) {
      const std::optional<double>& value = found[r].values[i];
      rows[r + 1].push_back(value ? FormatDouble(*value) : "-");
    }
  }
  std::vector<std::size_t> widths(shown.size() + 1, 0);
  for (const auto& row : rows) {
    for (std::size_t c = 0; c < row.size(); ++c) widths[c] = std::max(widths[c], Columns(row[c]));
  }
  std::string out;
  for (const auto& row : rows) {
    // The name to the left, the numbers to the right of their columns.
    out += row[0];
    // The width is the largest of its column, so this unsigned subtraction can't wrap.
    out.append(widths[0] - Columns(row[0]), ' ');
    for (std::size_t c = 1; c < row.size(); ++c) {
      // Two blanks part the columns: in a column 5 wide, "30" gets 2 + 5 - 2 = 5 blanks before it.
      out.append(2 + widths[c] - Columns(row[c]), ' ');
      out += row[c];
    }
    out += '\n';
  }
  return out;
}

std::string DriverListJson(const std::vector<FoundDriver>& found, UnitSystem units) {
  Json list = Json::array();
  for (const FoundDriver& one : found) {
    const Driver& driver = *one.driver;
    Json item = Json::object();
    item["name"] = driver.Name();
    item["maker"] = driver.maker;
    item["model"] = driver.model;
    item["origin"] = driver.origin;
    item["units"] = UnitSystemName(units);
    item["usable"] = driver.faults.empty();
    Json values = Json::object();
    for (std::size_t i = 0; i < kSearchValueCount; ++i) {
      const std::optional<double>& value = one.values[i];
      if (!value && i >= kSeven) continue;  // an extra value is listed only when given
      // Indexing creates the entry as null, so one of the seven values that is not given stays in
      // the list as null.
      Json& entry = values[SearchValueName(i)];
      if (!value) continue;  // null
      // JSON has no infinity or NaN, so such a number is written as null while "text" still shows
      // it.
      entry["value"] = std::isfinite(*value) ? Json(*value) : Json(nullptr);
      entry["text"] = FormatDouble(*value);
      if (const std::string unit = SearchValueUnit(i, units); !unit.empty()) entry["unit"] = unit;
    }
    item["values"] = std::move(values);
    Json faults = Json::array();
    for (const Driver::Fault& fault : driver.faults) faults.push_back(fault.message);
    item["faults"] = std::move(faults);
    list.push_back(std::move(item));
  }
  // With the replace handler, bytes that are not valid UTF-8 become the replacement character; the
  // default handler would throw and lose the whole list.
  return list.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
}

}  // namespace orvanto::calc
