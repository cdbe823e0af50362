// Driver files: .wdr (INI, inih) and the XML driver database (pugixml), each with its table of
// units next to its reader; the .wdr writer; the choice of reader for --driver.

#include "calc/core/driver_files.h"

#include <ini.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <numbers>
#include <pugixml.hpp>
#include <utility>

#include "calc/core/design_file.h"
#include "calc/core/printable_text.h"
#include "calc/core/report.h"
#include "design/number_text.h"

namespace orvanto::calc {

namespace {

constexpr std::size_t kQtsIndex = 1;
constexpr std::size_t kFsIndex = 3;
constexpr std::size_t kQesIndex = 4;
constexpr std::size_t kPmaxIndex = 5;
constexpr std::size_t kDiameterIndex = 6;
constexpr std::size_t kXmaxIndex = 7;

// A number's decimal text times 10^shift, as text: the same digits with the point moved, so
// that the text reads as the very number a user would type in the other unit ("0.3038" m is
// "30.38" cm, never 0.3038 * 100 = 30.380000000000003). `text` is a decimal number as
// ParseDouble takes it: a sign, digits with at most one point, an exponent.
std::string ShiftedDecimal(std::string_view text, int shift) {
  std::string sign;
  if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
    if (text.front() == '-') sign = "-";
    text.remove_prefix(1);
  }
  const std::size_t e = std::min(text.find_first_of("eE"), text.size());
  long exponent = 0;
  if (e < text.size()) {
    std::string_view digits = text.substr(e + 1);
    const bool negative = !digits.empty() && digits.front() == '-';
    if (!digits.empty() && (digits.front() == '-' || digits.front() == '+'))
      digits.remove_prefix(1);
    for (const char c : digits) exponent = std::min(exponent * 10 + (c - '0'), 100000L);
    if (negative) exponent = -exponent;
  }
  const std::string_view mantissa = text.substr(0, e);
  const std::size_t point = std::min(mantissa.find('.'), mantissa.size());
  std::string digits(mantissa.substr(0, point));
  if (point < mantissa.size()) digits += mantissa.substr(point + 1);
  // The point stands after `at` digits of `digits`.
  long at = static_cast<long>(point) + exponent + shift;
  const std::size_t firstDigit = std::min(digits.find_first_not_of('0'), digits.size());
  digits.erase(0, firstDigit);
  at -= static_cast<long>(firstDigit);
  digits.erase(std::min(digits.find_last_not_of('0') + 1, digits.size()));
  if (digits.empty()) return "0";
  const auto size = static_cast<long>(digits.size());
  if (at > 0 && at <= 21) {
    if (at >= size) return sign + digits + std::string(static_cast<std::size_t>(at - size), '0');
    return sign + digits.substr(0, static_cast<std::size_t>(at)) + "." +
           digits.substr(static_cast<std::size_t>(at));
  }
  if (at <= 0 && at > -6)
    return sign + "0." + std::string(static_cast<std::size_t>(-at), '0') + digits;
  return sign + digits.substr(0, 1) + (size > 1 ? "." + digits.substr(1) : "") + "e" +
         std::to_string(at - 1);
}

// A number as a driver file writes it, in the window's unit 10^shift times the file's, read with
// the window's reading rules: a decimal comma stands for the point when the text has no point
// ("0,3243"); blank space around it is allowed; the value is the one its text in the window's
// unit reads as.
constexpr bool IsFileBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::optional<double> FileNumber(std::string_view text, int shift = 0) {
  std::size_t first = 0;
  while (first < text.size() && IsFileBlank(text[first])) ++first;
  if (first == text.size()) return std::nullopt;
  std::size_t last = text.size();
  while (IsFileBlank(text[last - 1])) --last;
  text = text.substr(first, last - first);
  // The window reads the start of a longer text only; a file's value is read whole.
  constexpr std::size_t kLongestNumber = 31;
  if (text.size() > kLongestNumber) return std::nullopt;
  // A copy on the stack, so that a database's 10^6 values are read without an allocation.
  std::array<char, kLongestNumber> buffer{};
  bool point = false;
  std::size_t commas = 0;
  std::size_t comma = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    buffer[i] = text[i];
    point = point || text[i] == '.';
    if (text[i] == ',') {
      ++commas;
      comma = i;
    }
  }
  if (!point && commas == 1) buffer[comma] = '.';
  const std::string_view number(buffer.data(), text.size());
  const auto value = ParseDouble(number);
  if (!value || shift == 0 || !std::isfinite(*value) || *value == 0) return value;
  const std::string shifted = ShiftedDecimal(number, shift);
  double result = 0;
  const auto [end, error] =
      std::from_chars(shifted.data(), shifted.data() + shifted.size(), result);
  if (error != std::errc() || end != shifted.data() + shifted.size()) {
    return *value * std::pow(10.0, shift);  // beyond a double's range: 0 or an infinity
  }
  return result;
}

// "woofer.wdr: Pe: missing; give --pmax"
std::string FaultMessage(const std::string& origin, const std::string& why, std::size_t parameter) {
  std::string message = origin;
  message.append(": ").append(why).append("; give --").append(kParameters[parameter].key);
  return message;
}

// The radiating diameter in cm of a piston of area `sd` in m².
double DiameterOfArea(double sd) { return 2 * std::sqrt(sd / std::numbers::pi) * 100; }

// ---------------------------------------------------------------------------------------------
// .wdr: a [Driver] section of Key=Value lines in SI units.

struct WdrField {
  std::string_view key;
  std::size_t parameter;  // kParameters' index
  int toMetric;           // the window's metric unit is 10^-toMetric of the file's
};
// clang-format off
constexpr WdrField kWdrFields[] = {
    {"Qts", kQtsIndex, 0},           // -
    {"Vas", kVasIndex, 3},           // m³ -> liters
    {"Fs", kFsIndex, 0},             // Hz
    {"Qes", kQesIndex, 0},           // -
    {"Pe", kPmaxIndex, 0},           // W -> watts
    {"Dd", kDiameterIndex, 2},       // m -> cm; else from Sd (m²) as 2·√(Sd/π)
    {"Xmax", kXmaxIndex, 3},         // m -> mm, one way, peak
};
// clang-format on
constexpr std::string_view kWdrMakerKeys[] = {"Manufacturer", "Brand"};
constexpr std::string_view kWdrModelKeys[] = {"Model"};

// inih reads a line into a buffer of INI_MAX_LINE bytes and takes the rest of a longer line
// for a line of its own; such lines are refused before it sees them.
constexpr std::size_t kMaxWdrLineBytes = INI_MAX_LINE - 2;

struct WdrEntry {
  std::string value;
  int count = 0;
};

struct WdrSections {
  bool driverSection = false;
  std::vector<std::pair<std::string, WdrEntry>> keys;  // of [Driver], in the file's order
};

int CollectWdrKey(void* user, const char* section, const char* name, const char* value) {
  auto& sections = *static_cast<WdrSections*>(user);
  if (std::strcmp(section, "Driver") != 0) return 1;
  sections.driverSection = true;
  auto entry = std::find_if(sections.keys.begin(), sections.keys.end(),
                            [&](const auto& key) { return key.first == name; });
  if (entry == sections.keys.end()) {
    sections.keys.push_back({name, {value, 1}});
  } else {
    ++entry->second.count;
  }
  return 1;
}

void CheckWdrText(std::string_view text, const std::string& shownName) {
  if (const auto nul = text.find('\0'); nul != std::string_view::npos) {
    throw InputError(shownName + ": not a text file (a NUL byte at offset " + std::to_string(nul) +
                     ")");
  }
  std::size_t line = 1;
  std::size_t start = 0;
  while (start <= text.size()) {
    const std::size_t end = std::min(text.find('\n', start), text.size());
    if (end - start > kMaxWdrLineBytes) {
      throw InputError(shownName + ":" + std::to_string(line) + ": a line longer than " +
                       std::to_string(kMaxWdrLineBytes) + " bytes, which no driver file has");
    }
    ++line;
    start = end + 1;
  }
}

}  // namespace

std::string Driver::Name() const {
  if (maker.empty()) return model;
  if (model.empty()) return maker;
  return maker + " " + model;
}

Driver ParseWdr(std::string_view text, const std::string& sourceName) {
  const std::string shownName = ShownText(sourceName);
  CheckWdrText(text, shownName);
  WdrSections sections;
  const std::string copy(text);
  const int failed = ini_parse_string(copy.c_str(), &CollectWdrKey, &sections);
  if (failed < 0) throw InputError(shownName + ": out of memory while reading it");
  if (failed > 0) {
    throw InputError(shownName + ":" + std::to_string(failed) +
                     ": not an INI line (expected [Section], Key=Value or a ; comment)");
  }
  if (!sections.driverSection) throw InputError(shownName + ": no [Driver] section");
  for (const auto& [key, entry] : sections.keys) {
    if (entry.count > 1) {
      throw InputError(shownName + ": " + ShownText(key) + ": given " +
                       std::to_string(entry.count) +
                       " times (or an indented line continues its value); give it once");
    }
  }
  const auto valueOf = [&](std::string_view key) -> const std::string* {
    for (const auto& [name, entry] : sections.keys) {
      if (name == key) return &entry.value;
    }
    return nullptr;
  };
  Driver driver;
  driver.origin = shownName;
  driver.layer.units = UnitSystem::kMetric;
  for (const std::string_view key : kWdrMakerKeys) {
    if (const std::string* value = valueOf(key); value && driver.maker.empty()) {
      driver.maker = *value;
    }
  }
  for (const std::string_view key : kWdrModelKeys) {
    if (const std::string* value = valueOf(key); value && driver.model.empty()) {
      driver.model = *value;
    }
  }
  // A value is given when it is a number other than 0.
  const auto given = [&](std::string_view key, std::string& why,
                         int shift = 0) -> std::optional<double> {
    const std::string* text = valueOf(key);
    if (text == nullptr) {
      why = "missing";
      return std::nullopt;
    }
    const auto value = FileNumber(*text, shift);
    if (!value) {
      why = "not a number, found " + QuotedText(*text);
      return std::nullopt;
    }
    if (*value == 0) {
      why = "0 (not given)";
      return std::nullopt;
    }
    return value;
  };
  for (const WdrField& field : kWdrFields) {
    std::string why;
    std::optional<double> value = given(field.key, why, field.toMetric);
    std::string origin = shownName + ": " + std::string(field.key);
    if (!value && field.parameter == kDiameterIndex) {
      std::string sdWhy;
      if (const auto sd = given("Sd", sdWhy); sd && *sd > 0) {
        driver.layer.parameters[field.parameter] =
            GivenValue{DiameterOfArea(*sd), shownName + ": Sd"};
        continue;
      }
      origin = shownName + ": Dd and Sd";
    }
    if (value) {
      driver.layer.parameters[field.parameter] = GivenValue{*value, origin};
    } else {
      driver.faults.push_back({field.parameter, FaultMessage(origin, why, field.parameter)});
    }
  }
  for (std::size_t i = 0; i < kExtraParameterCount; ++i) {
    std::string why;
    driver.extra[i] = given(kExtraParameters[i].key, why);
  }
  return driver;
}

// ---------------------------------------------------------------------------------------------
// The XML driver database: <speakers> with one <speaker> element per driver, its values in
// attributes.

namespace {

struct DatabaseField {
  const char* attribute;
  std::size_t parameter;  // kParameters' index
};
// All but sd are in the window's metric units already.
// clang-format off
constexpr DatabaseField kDatabaseFields[] = {
    {"qts", kQtsIndex},              // -
    {"vas", kVasIndex},              // litres = liters
    {"fs", kFsIndex},                // Hz
    {"qes", kQesIndex},              // -
    {"pe", kPmaxIndex},              // W = watts
    {"sd", kDiameterIndex},          // m² -> cm as 2·√(sd/π); never from dia (the cutout)
    {"xmax", kXmaxIndex},            // mm
};
// The extra parameters' attributes, into kExtraParameters' SI units.
struct DatabaseExtra {
  const char* attribute;
  std::string_view key;  // of kExtraParameters
  int toSi;              // the SI unit is 10^-toSi of the file's
};
constexpr DatabaseExtra kDatabaseExtras[] = {
    {"qms", "Qms", 0}, {"re", "Re", 0}, {"le", "Le", -3 /* mH -> H */}, {"bl", "BL", 0},
    {"spl", "SPL", 0}, {"sd", "Sd", 0},
};
// clang-format on

constexpr std::size_t ExtraIndex(std::string_view key) {
  for (std::size_t i = 0; i < kExtraParameterCount; ++i) {
    if (kExtraParameters[i].key == key) return i;
  }
  return kExtraParameterCount;
}

// Every attribute the reader takes, each once.
constexpr std::string_view kDatabaseAttributes[] = {
    "vendor", "model", "qts", "vas", "fs", "qes", "pe",
    "sd",     "xmax",  "qms", "re",  "le", "bl",  "spl",
};
constexpr std::size_t kDatabaseAttributeCount = std::size(kDatabaseAttributes);

// A name of at most 8 bytes as one number, its bytes in order from the lowest; 0 for a longer
// one, which no attribute of the reader's has. Names compare as these numbers.
constexpr std::size_t kShortNameBytes = 8;
constexpr std::uint64_t ShortNameKey(std::string_view name) {
  if (name.empty() || name.size() > kShortNameBytes) return 0;
  std::uint64_t key = 0;
  for (std::size_t i = 0; i < name.size(); ++i) {
    key |= std::uint64_t{static_cast<unsigned char>(name[i])} << (8 * i);
  }
  return key;
}
// The key of a NUL-terminated name, without reading more than one byte past 8.
std::uint64_t ShortNameKey(const char* name) {
  std::size_t size = 0;
  while (size <= kShortNameBytes && name[size] != '\0') ++size;
  return ShortNameKey(std::string_view(name, size));
}

constexpr auto kDatabaseAttributeKeys = [] {
  std::array<std::uint64_t, kDatabaseAttributeCount> keys{};
  for (std::size_t i = 0; i < kDatabaseAttributeCount; ++i) {
    keys[i] = ShortNameKey(kDatabaseAttributes[i]);
  }
  return keys;
}();

constexpr std::size_t AttributeSlot(std::string_view name) {
  for (std::size_t i = 0; i < kDatabaseAttributeCount; ++i) {
    if (kDatabaseAttributes[i] == name) return i;
  }
  return kDatabaseAttributeCount;
}

// Each field's and extra's slot among kDatabaseAttributes.
template <std::size_t N, typename Entry>
constexpr std::array<std::size_t, N> SlotsOf(const Entry (&entries)[N]) {
  std::array<std::size_t, N> slots{};
  for (std::size_t i = 0; i < N; ++i) slots[i] = AttributeSlot(entries[i].attribute);
  return slots;
}
constexpr auto kFieldSlots = SlotsOf(kDatabaseFields);
constexpr auto kExtraSlots = SlotsOf(kDatabaseExtras);
constexpr std::size_t kVendorSlot = AttributeSlot("vendor");
constexpr std::size_t kModelSlot = AttributeSlot("model");
static_assert(std::ranges::all_of(kFieldSlots, [](auto s) { return s < kDatabaseAttributeCount; }));
// Each extra's index in Driver::extra.
constexpr auto kExtraIndexes = [] {
  std::array<std::size_t, std::size(kDatabaseExtras)> indexes{};
  for (std::size_t i = 0; i < indexes.size(); ++i) indexes[i] = ExtraIndex(kDatabaseExtras[i].key);
  return indexes;
}();
static_assert(std::ranges::all_of(kExtraIndexes, [](auto i) { return i < kExtraParameterCount; }));
static_assert(std::ranges::all_of(kExtraSlots, [](auto s) { return s < kDatabaseAttributeCount; }));

// The values of a speaker's attributes that the reader takes, null for those it lacks: each
// attribute's first, as xml_node::attribute finds it, in one pass over the element's attributes
// rather than one for each name.
using SpeakerValues = std::array<const char*, kDatabaseAttributeCount>;

void CollectSpeakerValues(const pugi::xml_node& speaker, SpeakerValues& values) {
  values.fill(nullptr);
  for (pugi::xml_attribute attribute = speaker.first_attribute(); attribute;
       attribute = attribute.next_attribute()) {
    const std::uint64_t key = ShortNameKey(attribute.name());
    if (key == 0) continue;
    for (std::size_t slot = 0; slot < kDatabaseAttributeCount; ++slot) {
      if (kDatabaseAttributeKeys[slot] != key) continue;
      if (values[slot] == nullptr) values[slot] = attribute.value();
      break;
    }
  }
}

// Counts lines up to increasing offsets of one text, from where its line breaks were before the
// text was parsed in place (which writes over some of them): one bit a byte.
class LineCounter {
 public:
  explicit LineCounter(std::string_view text)
      : m_size(text.size()), m_breaks((text.size() + kBits - 1) / kBits) {
    const char* const end = text.data() + text.size();
    for (const char* at = text.data();
         (at = static_cast<const char*>(
              std::memchr(at, '\n', static_cast<std::size_t>(end - at)))) != nullptr;
         ++at) {
      const auto offset = static_cast<std::size_t>(at - text.data());
      m_breaks[offset / kBits] |= std::uint64_t{1} << (offset % kBits);
    }
  }
  std::size_t LineAt(std::ptrdiff_t offset) {
    const auto end =
        std::min(static_cast<std::size_t>(std::max<std::ptrdiff_t>(offset, 0)), m_size);
    while (m_at < end) {
      const std::size_t word = m_at / kBits;
      const std::size_t stop = std::min(end, (word + 1) * kBits);
      std::uint64_t bits = m_breaks[word] >> (m_at % kBits);
      if (stop - m_at < kBits) bits &= (std::uint64_t{1} << (stop - m_at)) - 1;
      m_line += static_cast<std::size_t>(std::popcount(bits));
      m_at = stop;
    }
    return m_line;
  }

 private:
  static constexpr std::size_t kBits = 64;
  std::size_t m_size;
  std::vector<std::uint64_t> m_breaks;
  std::size_t m_at = 0;
  std::size_t m_line = 1;
};

// The driver of `speaker`, at `line` of the database `shownName`, into `driver`: every field of
// it overwritten, its strings' room reused, so that a batch makes its drivers without
// allocating.
void FillDatabaseDriver(const pugi::xml_node& speaker, std::string_view shownName, std::size_t line,
                        bool extra, Driver& driver) {
  SpeakerValues values;
  CollectSpeakerValues(speaker, values);
  const auto textOf = [&values](std::size_t slot) {
    return values[slot] == nullptr ? "" : values[slot];
  };
  driver.maker.assign(textOf(kVendorSlot));
  driver.model.assign(textOf(kModelSlot));
  std::array<char, 24> digits{};
  const auto printed = std::to_chars(digits.data(), digits.data() + digits.size(), line);
  driver.origin.assign(shownName).append(":").append(digits.data(), printed.ptr);
  driver.layer.units = UnitSystem::kMetric;
  for (std::optional<GivenValue>& parameter : driver.layer.parameters) parameter.reset();
  // Copied from an empty layer rather than assigned a new one, which would clear a temporary
  // of some 700 bytes first.
  static const InputLayer kEmptyLayer;
  driver.layer.vb = kEmptyLayer.vb;
  driver.layer.analysis = kEmptyLayer.analysis;
  driver.layer.panels = kEmptyLayer.panels;
  driver.extra.fill(std::nullopt);
  driver.faults.clear();
  // The numbers of the attributes read so far (sd is both a field and an extra).
  std::array<std::optional<double>, kDatabaseAttributeCount> numbers;
  for (std::size_t f = 0; f < std::size(kDatabaseFields); ++f) {
    const DatabaseField& field = kDatabaseFields[f];
    const char* text = values[kFieldSlots[f]];
    std::string why;
    const auto value = FileNumber(text == nullptr ? "" : text);
    numbers[kFieldSlots[f]] = value;
    if (text == nullptr) {
      why = "missing";
    } else if (!value) {
      why = "not a number, found " + QuotedText(text);
    } else if (*value == 0) {
      why = "0 (not given)";
    } else if (field.parameter == kDiameterIndex && *value < 0) {
      why = "not an area, found " + QuotedText(text);
    }
    if (!why.empty()) {
      const std::string origin =
          driver.origin + ": " + QuotedText(driver.Name()) + ": " + field.attribute;
      driver.faults.push_back({field.parameter, FaultMessage(origin, why, field.parameter)});
      continue;
    }
    const double metric = field.parameter == kDiameterIndex ? DiameterOfArea(*value) : *value;
    // The attribute's name is short enough to be held without an allocation.
    driver.layer.parameters[field.parameter] = GivenValue{metric, field.attribute};
  }
  if (!extra) return;
  for (std::size_t e = 0; e < std::size(kDatabaseExtras); ++e) {
    const DatabaseExtra& extraField = kDatabaseExtras[e];
    const std::size_t slot = kExtraSlots[e];
    const bool known =
        extraField.toSi == 0 && std::ranges::find(kFieldSlots, slot) != kFieldSlots.end();
    const auto value = known ? numbers[slot] : FileNumber(textOf(slot), extraField.toSi);
    if (value && *value != 0) driver.extra[kExtraIndexes[e]] = *value;
  }
}

}  // namespace

struct DriverDatabase::Document {
  std::string text;  // parsed in place: the tree's names and values point into it
  pugi::xml_document document;
  std::string shownName;
  std::vector<pugi::xml_node> speakers;
  std::vector<std::size_t> lines;  // each speaker's line
};

DriverDatabase::DriverDatabase(std::string text, const std::string& sourceName)
    : m_document(std::make_unique<Document>()) {
  Document& d = *m_document;
  d.text = std::move(text);
  d.shownName = ShownText(sourceName);
  LineCounter lines(d.text);
  // Parsed where it was read rather than in a copy, with a NUL after it as in the copy that
  // load_buffer would make, so that a text reads and fails as it would there (a text that ends
  // in '<' too). parse_default reads no DOCTYPE into the tree and expands no entity beyond the
  // predefined five and character references; pugixml never opens a DTD or an external entity.
  d.text.push_back('\0');
  const pugi::xml_parse_result result = d.document.load_buffer_inplace(
      d.text.data(), d.text.size(), pugi::parse_default, pugi::encoding_utf8);
  if (!result) {
    throw InputError(d.shownName + ":" + std::to_string(lines.LineAt(result.offset)) +
                     ": not well-formed XML: " + result.description());
  }
  const pugi::xml_node root = d.document.document_element();
  if (std::strcmp(root.name(), "speakers") != 0) {
    throw InputError(d.shownName + ": not a driver database (expected <speakers>, found <" +
                     ShownText(root.name()) + ">)");
  }
  for (const pugi::xml_node& speaker : root.children("speaker")) {
    d.speakers.push_back(speaker);
    d.lines.push_back(lines.LineAt(speaker.offset_debug()));
  }
}

DriverDatabase::~DriverDatabase() = default;

std::size_t DriverDatabase::Size() const { return m_document->speakers.size(); }

std::size_t DriverDatabase::LineOf(std::size_t i) const { return m_document->lines[i]; }

void DriverDatabase::At(std::size_t i, Driver& driver, bool extra) const {
  FillDatabaseDriver(m_document->speakers[i], m_document->shownName, m_document->lines[i], extra,
                     driver);
}

Driver DriverDatabase::At(std::size_t i) const {
  Driver driver;
  At(i, driver);
  return driver;
}

std::vector<Driver> ParseDriverDatabase(std::string_view text, const std::string& sourceName) {
  const DriverDatabase database(std::string(text), sourceName);
  std::vector<Driver> drivers;
  drivers.reserve(database.Size());
  for (std::size_t i = 0; i < database.Size(); ++i) drivers.push_back(database.At(i));
  return drivers;
}

// ---------------------------------------------------------------------------------------------
// Writing .wdr

namespace {

// The SI text of a metric value: its shortest text with the point moved, which reads back
// through FileNumber as that very value.
std::string SiText(double metric, int toMetric) {
  std::string text = ShortestText(metric);
  if (!std::isfinite(metric) || metric == 0) return text;
  return ShiftedDecimal(text, -toMetric);
}

// A name as the value of one line `key=` of an INI file: no line breaks, no comment sign, no
// blank space at the ends (inih strips it), and short enough for the reader's line (a longer
// name is cut at a character's start).
std::string IniLine(std::string_view key, std::string_view text) {
  std::string out;
  for (const char c : text) out += (c == '\n' || c == '\r' || c == ';' || c == '\0') ? ' ' : c;
  const std::size_t room = kMaxWdrLineBytes - key.size() - 1;
  if (out.size() > room) {
    std::size_t cut = room;
    while (cut > 0 && (static_cast<unsigned char>(out[cut]) & 0xC0) == 0x80) --cut;
    out.resize(cut);
  }
  const auto first = out.find_first_not_of(" \t");
  if (first == std::string::npos) return "";
  return std::string(key) + "=" + out.substr(first, out.find_last_not_of(" \t") - first + 1) + "\n";
}

}  // namespace

std::string FormatWdr(const RunInputs& inputs, const Driver* driver) {
  DesignRecord record = inputs.record;
  if (UnitsOf(record) == UnitSystem::kEnglish) record.SelectMetricUnits();
  std::string out = "; A loudspeaker driver in SI units, written by orvanto-calc\n[Driver]\n";
  if (driver != nullptr) {
    out += IniLine("Manufacturer", driver->maker);
    out += IniLine("Model", driver->model);
  }
  for (const WdrField& field : kWdrFields) {
    out += std::string(field.key) + "=" +
           SiText(record.*kParameters[field.parameter].member, field.toMetric) + "\n";
  }
  if (driver != nullptr) {
    for (std::size_t i = 0; i < kExtraParameterCount; ++i) {
      if (driver->extra[i]) {
        out += std::string(kExtraParameters[i].key) + "=" + ShortestText(*driver->extra[i]) + "\n";
      }
    }
  }
  return out;
}

// ---------------------------------------------------------------------------------------------
// Choosing the reader

DriverFileKind KindOfDriverFile(const std::string& path, std::string_view text) {
  const auto dot = path.rfind('.');
  std::string extension = dot == std::string::npos ? "" : path.substr(dot + 1);
  std::transform(extension.begin(), extension.end(), extension.begin(), [](char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  });
  if (extension == "wdr") return DriverFileKind::kWdr;
  if (extension == "xml") return DriverFileKind::kDatabase;
  if (extension == "toml") return DriverFileKind::kDesign;
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  const auto first = text.find_first_not_of(" \t\r\n");
  if (first != std::string_view::npos && text[first] == '<') return DriverFileKind::kDatabase;
  if (text.find("[Driver]") != std::string_view::npos) return DriverFileKind::kWdr;
  return DriverFileKind::kDesign;
}

std::string ReadWholeFile(const std::string& path, std::size_t maxBytes, std::string_view option) {
  const auto fail = [&](const std::string& why) {
    return InputError(std::string(option) + ": cannot read " + ShownText(path) + ": " + why);
  };
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"),
                                                       &std::fclose);
  if (!file) throw fail(std::strerror(errno));
  // Read straight into the text, in pieces as large as the file says it is (a database of 10^5
  // drivers is 20 MB), so that it is neither copied nor grown piece by piece.
  struct stat status = {};
  std::size_t piece = std::size_t{1} << 16;
  if (fstat(fileno(file.get()), &status) == 0 && S_ISREG(status.st_mode) && status.st_size > 0) {
    piece = std::min(static_cast<std::size_t>(status.st_size), maxBytes) + 1;
  }
  std::string text;
  while (true) {
    const std::size_t size = text.size();
    text.resize(size + piece);
    const std::size_t got = std::fread(text.data() + size, 1, piece, file.get());
    text.resize(size + got);
    if (text.size() > maxBytes) {
      throw fail("larger than " + std::to_string(maxBytes >> 20) + " MiB, which no driver file is");
    }
    if (got < piece) break;
  }
  if (std::ferror(file.get())) throw fail(std::strerror(errno));
  return text;
}

Driver ReadDriverFile(const std::string& path) {
  // A name ending in .wdr or .toml is read up to those files' cap only (text "<" makes any
  // other name a database).
  const bool small = KindOfDriverFile(path, "<") != DriverFileKind::kDatabase;
  const std::string text =
      ReadWholeFile(path, small ? kMaxWdrFileBytes : kMaxDriverDatabaseBytes, "--driver");
  switch (KindOfDriverFile(path, text)) {
    case DriverFileKind::kWdr:
      if (text.size() > kMaxWdrFileBytes) {
        throw InputError("--driver: cannot read " + ShownText(path) + ": larger than " +
                         std::to_string(kMaxWdrFileBytes >> 20) + " MiB, which no .wdr file is");
      }
      return ParseWdr(text, path);
    case DriverFileKind::kDatabase: {
      std::vector<Driver> drivers = ParseDriverDatabase(text, path);
      if (drivers.size() != 1) {
        throw InputError("--driver: " + ShownText(path) + " holds " +
                         std::to_string(drivers.size()) +
                         " drivers; --driver takes a file of one (--batch takes them all)");
      }
      return std::move(drivers.front());
    }
    case DriverFileKind::kDesign:
      break;
  }
  if (text.size() > kMaxDesignFileBytes) {
    throw InputError("--driver: cannot read " + ShownText(path) + ": larger than " +
                     std::to_string(kMaxDesignFileBytes / 1024) + " KiB, which no design is");
  }
  Driver driver;
  driver.origin = ShownText(path);
  driver.layer = ParseDesignFile(text, path);
  return driver;
}

void CheckDriverIsUsable(const Driver& driver, const InputLayer& commandLine) {
  std::string message;
  for (const Driver::Fault& fault : driver.faults) {
    if (commandLine.parameters[fault.parameter]) continue;
    if (!message.empty()) message += "\n";
    message += fault.message;
  }
  if (!message.empty()) throw InputError(message);
}

}  // namespace orvanto::calc
