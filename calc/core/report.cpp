// Text, JSON and CSV of a run.

#include "calc/core/report.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <nlohmann/json.hpp>
#include <string_view>
#include <vector>

#include "boxcalc/box_solver.h"
#include "calc/core/csv_lines.h"
#include "design/narrow_float.h"
#include "design/number_text.h"

namespace orvanto::calc {

namespace {

using Json = nlohmann::ordered_json;

// Whether the drivers' bodies or the braces make the inner volume other than Vb. A Vb that is
// not a number gives an inner volume that is not one either, with nothing added: no difference.
bool TakesUpAir(const BoxDimensions& box) {
  return box.innerVolume != box.volume && !(std::isnan(box.innerVolume) && std::isnan(box.volume));
}

// ShortestText held in place.
NumberText ShortestNumberText(double value) {
  NumberText text;
  if (std::isnan(value)) {
    text.bytes = {'n', 'a', 'n'};
    text.size = 3;
    return text;
  }
  const auto result =
      std::to_chars(text.bytes.data(), text.bytes.data() + text.bytes.size(), value);
  text.size = static_cast<std::size_t>(result.ptr - text.bytes.data());
  return text;
}

// The window's label texts start with a blank; JSON gives the bare unit.
std::string_view BareUnit(std::string_view unit) {
  return unit.empty() || unit.front() != ' ' ? unit : unit.substr(1);
}

struct ResultLine {
  std::string_view key;    // JSON key
  std::string_view label;  // the window's label
  double value;
  NumberText text;
  std::string_view unit;
};

// The results' keys, labels and units, in the order that every report gives them.
struct ResultName {
  std::string_view key;
  std::string_view label;
  std::string_view unit;
};

std::array<ResultName, 4> ResultNames(UnitSystem units) {
  return {{{"vb", "Vb: ", VbUnit(units)},
           {"fb", "Fb: ", " Hz"},
           {"f3", "F3: ", " Hz"},
           {"peak", "Peak: ", " dB"}}};
}

// Vb, Fb, F3 and the peak as the window shows them: floats at 6 digits, the peak at 15.
std::array<ResultLine, 4> ResultLines(const DesignRecord& record) {
  const std::array<ResultName, 4> names = ResultNames(UnitsOf(record));
  const auto line = [&](std::size_t i, double value, const NumberText& text) {
    return ResultLine{names[i].key, names[i].label, value, text, names[i].unit};
  };
  return {{
      line(0, record.m_fVb, FloatText(record.m_fVb)),
      line(1, record.m_fFb, FloatText(record.m_fFb)),
      line(2, record.m_fF3, FloatText(record.m_fF3)),
      line(3, record.m_dPeak, DoubleText(record.m_dPeak)),
  }};
}

// The box calculator's lengths.
std::string_view LengthUnit(UnitSystem units) { return LabelsOf(units).boxDimension; }

void AppendLine(std::string& out, std::string_view label, std::string_view text,
                std::string_view unit) {
  out.append(label).append(text).append(unit).push_back('\n');
}

// The analysis's summary values at 6 significant digits, as the window shows its results.
NumberText SixDigitsText(double value) { return FloatText(NarrowToFloat(value)); }
std::string SixDigits(double value) { return std::string(SixDigitsText(value).View()); }

std::string_view ExcursionUnit(const AnalysisModel& model) {
  return model.units == UnitSystem::kEnglish ? " in" : " mm";
}

// The batch's analysis columns, in their order; also the first lines of the summary.
std::array<ResultLine, 5> AnalysisResultLines(const AnalysisOutcome& analysis) {
  const AnalysisSummary& summary = analysis.summary;
  const AnalysisModel& model = analysis.model;
  const double peak = summary.excursionPeakRatio.value * model.xmax;
  return {{
      {"qtc_actual", "Qtc actual: ", model.qtcActual, SixDigitsText(model.qtcActual), ""},
      {"f3_actual", "F3 actual: ", model.f3Actual, FloatText(model.f3Actual), " Hz"},
      {"sensitivity_db", "Sensitivity: ", summary.sensitivityDb,
       SixDigitsText(summary.sensitivityDb), " dB"},
      {"excursion_peak", "Excursion peak: ", peak, SixDigitsText(peak), ExcursionUnit(model)},
      {"power_at_xmax", "Power at Xmax: ", summary.powerAtXmaxWatts,
       SixDigitsText(summary.powerAtXmaxWatts), " watts"},
  }};
}

std::string AtHz(double frequencyHz) { return " at " + SixDigits(frequencyHz) + " Hz"; }

void AppendAnalysisText(std::string& out, const AnalysisOutcome& analysis) {
  const AnalysisSummary& summary = analysis.summary;
  const AnalysisModel& model = analysis.model;
  const std::array<ResultLine, 5> lines = AnalysisResultLines(analysis);
  for (std::size_t i = 0; i < 3; ++i) {
    AppendLine(out, lines[i].label, lines[i].text.View(), lines[i].unit);
  }
  AppendLine(out, "SPL: ", SixDigits(summary.splDb),
             " dB at " + SixDigits(model.driveWatts) + " watts");
  AppendLine(out, lines[3].label, lines[3].text.View(),
             std::string(lines[3].unit) + AtHz(summary.excursionPeakRatio.frequencyHz) + ", " +
                 SixDigits(summary.excursionPeakRatio.value) + " Xmax");
  AppendLine(out, lines[4].label, lines[4].text.View(), lines[4].unit);
  if (summary.driveAbovePmax) {
    AppendLine(out, "Above Pmax: ", "the drive of " + SixDigits(model.driveWatts),
               " watts exceeds the coils' " + SixDigits(model.pmaxE) + " watts");
  }
  if (summary.impedanceMax) {
    AppendLine(out, "Impedance max: ", SixDigits(summary.impedanceMax->value),
               " ohms" + AtHz(summary.impedanceMax->frequencyHz));
  }
  if (summary.impedanceMinAbove) {
    AppendLine(out, "Impedance min above it: ", SixDigits(summary.impedanceMinAbove->value),
               " ohms" + AtHz(summary.impedanceMinAbove->frequencyHz));
  }
  if (summary.ltBoostMax) {
    AppendLine(out, "LT boost max: ", SixDigits(summary.ltBoostMax->value),
               " dB" + AtHz(summary.ltBoostMax->frequencyHz));
    AppendLine(out, "LT power at Xmax: ", SixDigits(*summary.ltPowerAtXmaxWatts), " watts");
    const Biquad& q = model.biquad;
    AppendLine(out, "LT biquad: ",
               "b0 " + ShortestText(q.b0) + " b1 " + ShortestText(q.b1) + " b2 " +
                   ShortestText(q.b2) + " a1 " + ShortestText(q.a1) + " a2 " + ShortestText(q.a2),
               " at " + SixDigits(model.sampleRateHz) + " Hz");
  }
}

// The inner volume when something takes up air, then with a panel thickness the outer size,
// the volumes and the cut list.
void AppendPanelLines(std::string& out, const BoxDimensions& box, UnitSystem units) {
  const std::string volume = units == UnitSystem::kEnglish ? " (in3): " : " (liter): ";
  const std::string length = " (" + std::string(LengthUnitName(units)) + "): ";
  const auto shown = [](double value) { return FormatFloat(NarrowToFloat(value)); };
  if (TakesUpAir(box) || box.panels) {
    AppendLine(out, "Inner volume" + volume, FormatFloat(box.innerVolume), "");
  }
  if (!box.panels) return;
  const PanelBox& panels = *box.panels;
  AppendLine(out, "Panel thickness" + length, shown(panels.thickness), "");
  AppendLine(out, "Outer length" + length, shown(panels.outerLength), "");
  AppendLine(out, "Outer width" + length, shown(panels.outerWidth), "");
  AppendLine(out, "Outer depth" + length, shown(panels.outerDepth), "");
  AppendLine(out, "Outer volume" + volume, shown(panels.outerVolume), "");
  AppendLine(out, "Wood volume" + volume, shown(panels.woodVolume), "");
  out += "Cut list" + length.substr(0, length.size() - 1) + "\n";
  for (const Panel& panel : panels.cutList) {
    std::string name(panel.name);
    name.resize(16, ' ');
    out += "  " + std::to_string(panel.count) + " x " + name + shown(panel.first) + " x " +
           shown(panel.second) + "\n";
  }
}

}  // namespace

std::string TextReport(const RunOutcome& outcome) {
  std::string out;
  if (outcome.qtcFromVb) {
    AppendLine(out, kParameters[kQtcIndex].label, FormatDouble(*outcome.qtcFromVb), "");
  }
  if (outcome.stop) return out;
  for (const ResultLine& line : ResultLines(outcome.record)) {
    AppendLine(out, line.label, line.text.View(), line.unit);
  }
  if (const auto& box = outcome.box) {
    const BoxCaptions& captions = BoxCaptionsOf(UnitsOf(outcome.record));
    // The captions end in a colon; a blank separates them from the value.
    AppendLine(out, std::string(captions.volume) + " ", FormatFloat(box->volume), "");
    AppendLine(out, std::string(captions.length) + " ", FormatFloat(box->length), "");
    AppendLine(out, std::string(captions.width) + " ", FormatFloat(box->width), "");
    AppendLine(out, std::string(captions.depth) + " ", FormatFloat(box->depth), "");
    AppendPanelLines(out, *box, UnitsOf(outcome.record));
  }
  if (outcome.analysis) AppendAnalysisText(out, *outcome.analysis);
  return out;
}

namespace {

// Bytes appended to a string through a pointer, into room made ahead of them: the string
// grows by about what a row takes at a time (it fills what it grows by, so not to its capacity,
// which may be a chunk's), and is cut to what was written when the writer goes. A row so costs
// no call and no check of the capacity for each of its pieces.
class OutputRoom {
 public:
  explicit OutputRoom(std::string& out) : m_out(out), m_at(out.size()) {}
  ~OutputRoom() { m_out.resize(m_at); }
  OutputRoom(const OutputRoom&) = delete;
  OutputRoom& operator=(const OutputRoom&) = delete;

  // Room for the next `bytes` bytes after the written ones, and for some more when it grows
  // (the string fills what it grows by).
  void Room(std::size_t bytes, std::size_t ahead = kRoomBytes) {
    if (m_out.size() - m_at >= bytes) return;
    m_out.resize(m_at + std::max(bytes, ahead));
  }
  // The next pieces, in the room made for them.
  void Put(char c) { m_out[m_at++] = c; }
  void Put(std::string_view text) {
    // An empty view may have no bytes to point at, which memcpy must not be given.
    if (!text.empty()) std::memcpy(m_out.data() + m_at, text.data(), text.size());
    m_at += text.size();
  }
  // Where the next byte goes, for a writer that fills the room itself, and how far it wrote.
  char* At() { return m_out.data() + m_at; }
  void WroteTo(const char* end) { m_at = static_cast<std::size_t>(end - m_out.data()); }

 private:
  static constexpr std::size_t kRoomBytes = 1024;

  std::string& m_out;
  std::size_t m_at;  // the bytes of `m_out` written so far; the rest is room
};

// The report's keys are written through a writer: JsonTree builds nlohmann/json's document (the
// single run's report, written whole), JsonLine writes a batch's line directly, as nlohmann/json
// would write it. Both take the same calls: a key with its value, or a key that opens an object
// closed by EndObject, or an array (Array, then ElementObject for each element, EndArray). Keys
// are the program's own and need no escaping.

class JsonTree {
 public:
  explicit JsonTree(Json& root) : m_open{&root} {}

  void Object(std::string_view key) {
    Json& child = (*m_open.back())[key] = Json::object();
    m_open.push_back(&child);  // its parent takes no key while it is open
  }
  void EndObject() { m_open.pop_back(); }
  void Array(std::string_view key) {
    Json& child = (*m_open.back())[key] = Json::array();
    m_open.push_back(&child);
  }
  void EndArray() { m_open.pop_back(); }
  // An object as the open array's next element.
  void ElementObject() {
    m_open.back()->push_back(Json::object());
    m_open.push_back(&m_open.back()->back());  // the array grows only once it is closed
  }
  void Null(std::string_view key) { (*m_open.back())[key] = nullptr; }
  void Bool(std::string_view key, bool value) { (*m_open.back())[key] = value; }
  void Integer(std::string_view key, std::int64_t value) { (*m_open.back())[key] = value; }
  void Unsigned(std::string_view key, std::uint64_t value) { (*m_open.back())[key] = value; }
  void Float(std::string_view key, double value) {
    (*m_open.back())[key] = std::isfinite(value) ? Json(value) : Json(nullptr);
  }
  void String(std::string_view key, std::string_view value) { (*m_open.back())[key] = value; }

 private:
  std::vector<Json*> m_open;
};

// One object on one line, appended to `out`: nlohmann/json's dump(-1) with invalid UTF-8
// replaced, byte for byte, without building the object, through an OutputRoom.
class JsonLine {
 public:
  explicit JsonLine(std::string& out) : m_room(out) {
    Room(1);
    Put('{');
  }

  void Object(std::string_view key) {
    Key(key, 1);
    Put('{');
    m_first = true;
  }
  void EndObject() {
    Room(1);
    Put('}');
    m_first = false;
  }
  void Array(std::string_view key) {
    Key(key, 1);
    Put('[');
    m_first = true;
  }
  void EndArray() {
    Room(1);
    Put(']');
    m_first = false;
  }
  // The object's closing brace and the line end.
  void EndLine() {
    Room(2);
    Put('}');
    Put('\n');
  }
  void ElementObject() {
    Room(2);
    if (!m_first) Put(',');
    Put('{');
    m_first = true;
  }
  void Null(std::string_view key) {
    Key(key, 4);
    Put("null");
  }
  void Bool(std::string_view key, bool value) {
    Key(key, 5);
    Put(value ? std::string_view("true") : std::string_view("false"));
  }
  void Integer(std::string_view key, std::int64_t value) {
    Key(key, kNumberRoom);
    PutDecimal(value);
  }
  void Unsigned(std::string_view key, std::uint64_t value) {
    Key(key, kNumberRoom);
    PutDecimal(value);
  }
  void Float(std::string_view key, double value) {
    Key(key, kNumberRoom);
    if (!std::isfinite(value)) {
      Put("null");
      return;
    }
    // nlohmann/json's own conversion (Grisu2, its "%g"-like layout, ".0" after a whole number),
    // given the room its writer gives it.
    char* const at = m_room.At();
    m_room.WroteTo(nlohmann::detail::to_chars(at, at + kNumberRoom, value));
  }
  void String(std::string_view key, std::string_view value) {
    // Printable ASCII other than the quote and the backslash is written as it is; anything
    // else (escapes, UTF-8, bytes that are no UTF-8) as nlohmann/json writes it.
    const bool plain = std::all_of(value.begin(), value.end(), [](char c) {
      return c >= 0x20 && c < 0x7F && c != '"' && c != '\\';
    });
    if (plain) {
      Key(key, value.size() + 2);
      Put('"');
      Put(value);
      Put('"');
    } else {
      const std::string escaped = Json(value).dump(-1, ' ', false, Json::error_handler_t::replace);
      Key(key, escaped.size());
      Put(escaped);
    }
  }

 private:
  // Room for a number as any of the writers above gives it: nlohmann/json's writer gives its
  // conversion 64 bytes.
  static constexpr std::size_t kNumberRoom = 64;

  void Room(std::size_t bytes) { m_room.Room(bytes); }
  void Put(char c) { m_room.Put(c); }
  void Put(std::string_view text) { m_room.Put(text); }
  // The key and room for `valueBytes` bytes of its value after it.
  void Key(std::string_view key, std::size_t valueBytes) {
    Room(key.size() + 4 + valueBytes);
    if (!m_first) Put(',');
    m_first = false;
    Put('"');
    Put(key);
    Put("\":");
  }
  template <typename Whole>
  void PutDecimal(Whole value) {
    char* const at = m_room.At();
    m_room.WroteTo(std::to_chars(at, at + kNumberRoom, value).ptr);
  }

  OutputRoom m_room;
  bool m_first = true;
};

// {"value": v, "text": "...", "unit": "..."} left open for more keys.
template <typename Writer>
void OpenNumber(Writer& w, std::string_view key, double value, std::string_view text,
                std::string_view unit = "") {
  w.Object(key);
  w.Float("value", value);
  w.String("text", text);
  if (!unit.empty()) w.String("unit", BareUnit(unit));
}

template <typename Writer>
void PutNumber(Writer& w, std::string_view key, double value, std::string_view text,
               std::string_view unit = "") {
  OpenNumber(w, key, value, text, unit);
  w.EndObject();
}

template <typename Writer>
void PutFullNumber(Writer& w, std::string_view key, double value) {
  PutNumber(w, key, value, ShortestNumberText(value).View());
}

// The analysis's inputs as used, after every source.
template <typename Writer>
void PutAnalysisInputs(Writer& w, const AnalysisSettings& settings) {
  const auto optional = [&](std::string_view key, const std::optional<double>& value,
                            std::string_view unit) {
    if (value) {
      PutNumber(w, key, *value, DoubleText(*value).View(), unit);
    } else {
      w.Null(key);
    }
  };
  optional("re", settings.reOhms, " ohms");
  PutNumber(w, "le", settings.leMh, DoubleText(settings.leMh).View(), " mH");
  PutNumber(w, "rg", settings.rgOhms, DoubleText(settings.rgOhms).View(), " ohms");
  w.Integer("drivers", settings.drivers);
  w.Bool("isobaric", settings.isobaric);
  w.String("wiring", WiringName(settings.wiring));
  optional("qb", settings.qb, "");
  if (settings.volts) {
    optional("volts", settings.volts, " V");
  } else {
    PutNumber(w, "watts", settings.watts, DoubleText(settings.watts).View(), " watts");
  }
  optional("lt_f0", settings.ltF0Hz, " Hz");
  optional("lt_q", settings.ltQ, "");
  PutNumber(w, "sample_rate", settings.sampleRateHz, DoubleText(settings.sampleRateHz).View(),
            " Hz");
}

template <typename Writer>
void PutAnalysisResults(Writer& w, const AnalysisOutcome& analysis) {
  const AnalysisSummary& summary = analysis.summary;
  const AnalysisModel& model = analysis.model;
  for (const ResultLine& line : AnalysisResultLines(analysis)) {
    OpenNumber(w, line.key, line.value, line.text.View(), line.unit);
    if (line.key == "excursion_peak") {
      // Where it peaks, and the peak as a share of Xmax.
      w.Float("frequency_hz", summary.excursionPeakRatio.frequencyHz);
      PutFullNumber(w, "ratio", summary.excursionPeakRatio.value);
    }
    w.EndObject();
  }
  PutNumber(w, "drive", model.driveWatts, SixDigitsText(model.driveWatts).View(), " watts");
  PutNumber(w, "spl_db", summary.splDb, SixDigitsText(summary.splDb).View(), " dB");
  w.Bool("drive_above_pmax", summary.driveAbovePmax);
  const auto extreme = [&](std::string_view key, const std::optional<GridExtreme>& value,
                           std::string_view unit) {
    if (!value) {
      w.Null(key);
      return;
    }
    OpenNumber(w, key, value->value, SixDigitsText(value->value).View(), unit);
    w.Float("frequency_hz", value->frequencyHz);
    w.EndObject();
  };
  extreme("impedance_max", summary.impedanceMax, " ohms");
  extreme("impedance_min_above", summary.impedanceMinAbove, " ohms");
  if (!summary.ltBoostMax) {
    w.Null("lt");
    return;
  }
  const Biquad& q = model.biquad;
  w.Object("lt");
  extreme("boost_max", summary.ltBoostMax, " dB");
  PutNumber(w, "power_at_xmax", *summary.ltPowerAtXmaxWatts,
            SixDigitsText(*summary.ltPowerAtXmaxWatts).View(), " watts");
  w.Object("biquad");
  PutFullNumber(w, "b0", q.b0);
  PutFullNumber(w, "b1", q.b1);
  PutFullNumber(w, "b2", q.b2);
  PutFullNumber(w, "a1", q.a1);
  PutFullNumber(w, "a2", q.a2);
  w.EndObject();
  w.EndObject();
}

// With something taking up air, the inner volume; with a panel thickness, "panels": the
// thickness, the outer size, the volumes and the cut list's rows.
template <typename Writer>
void PutPanels(Writer& w, const BoxDimensions& dimensions, UnitSystem units) {
  const std::string_view lengthUnit = LengthUnit(units);
  // The texts at the box calculator's 6 digits, the values in full.
  const auto shown = [](double value) { return FloatText(NarrowToFloat(value)); };
  const auto length = [&](std::string_view key, double value) {
    PutNumber(w, key, value, shown(value).View(), lengthUnit);
  };
  const auto volume = [&](std::string_view key, double value) {
    PutNumber(w, key, value, shown(value).View(), VbUnit(units));
  };
  if (TakesUpAir(dimensions) || dimensions.panels) {
    PutNumber(w, "inner_vb", dimensions.innerVolume, FloatText(dimensions.innerVolume).View(),
              VbUnit(units));
  }
  if (!dimensions.panels) return;
  const PanelBox& panels = *dimensions.panels;
  w.Object("panels");
  length("thickness", panels.thickness);
  length("outer_length", panels.outerLength);
  length("outer_width", panels.outerWidth);
  length("outer_depth", panels.outerDepth);
  volume("outer_vb", panels.outerVolume);
  volume("wood_vb", panels.woodVolume);
  w.Array("cut_list");
  for (const Panel& panel : panels.cutList) {
    w.ElementObject();
    w.String("panel", panel.name);
    w.Integer("count", panel.count);
    length("first", panel.first);
    length("second", panel.second);
    w.EndObject();
  }
  w.EndArray();
  w.EndObject();
}

// The report's keys, in their order.
template <typename Writer>
void PutReport(Writer& w, const RunOutcome& outcome) {
  const DesignRecord& inputs = outcome.inputs.record;
  const UnitSystem units = UnitsOf(inputs);
  w.String("units", UnitSystemName(units));
  w.String("display", inputs.m_bShowPower == 1 ? "power" : "output");

  w.Object("inputs");
  for (const ParameterInfo& parameter : kParameters) {
    if (outcome.qtcFromVb && parameter.member == &DesignRecord::m_dQtc) continue;
    const double value = inputs.*parameter.member;
    PutNumber(w, parameter.key, value, DoubleText(value).View(), UnitOf(parameter, units));
  }
  if (const auto& vb = outcome.inputs.vb) {
    PutNumber(w, "vb", vb->value, DoubleText(vb->value).View(), VbUnit(units));
  }
  if (outcome.analysis) PutAnalysisInputs(w, outcome.analysis->settings);
  w.EndObject();

  if (outcome.stop) {
    w.Object("stop");
    w.String("message", outcome.stop->message);
    w.EndObject();
    // A stopped run has no results, but an inverse run has found its Qtc.
    if (outcome.qtcFromVb) {
      w.Object("results");
      PutNumber(w, "qtc", *outcome.qtcFromVb, DoubleText(*outcome.qtcFromVb).View());
      w.EndObject();
    } else {
      w.Null("results");
    }
    return;
  }
  w.Null("stop");
  w.Object("results");
  if (outcome.qtcFromVb) {
    PutNumber(w, "qtc", *outcome.qtcFromVb, DoubleText(*outcome.qtcFromVb).View());
  }
  for (const ResultLine& line : ResultLines(outcome.record)) {
    PutNumber(w, line.key, line.value, line.text.View(), line.unit);
  }
  if (outcome.analysis) PutAnalysisResults(w, *outcome.analysis);
  w.EndObject();

  if (const auto& box = outcome.box) {
    const std::string_view lengthUnit = LengthUnit(units);
    const auto dimension = [&](std::string_view key, float value, bool fixed) {
      OpenNumber(w, key, value, FloatText(value).View(), lengthUnit);
      w.Bool("fixed", fixed);
      w.EndObject();
    };
    w.Object("box");
    PutNumber(w, "vb", box->volume, FloatText(box->volume).View(), VbUnit(units));
    dimension("length", box->length, box->lengthFixed);
    dimension("width", box->width, box->widthFixed);
    dimension("depth", box->depth, box->depthFixed);
    PutPanels(w, *box, units);
    w.EndObject();
  }
}

}  // namespace

std::string JsonReport(const RunOutcome& outcome) {
  Json report = Json::object();
  JsonTree tree(report);
  PutReport(tree, outcome);
  return report.dump(2) + "\n";
}

std::string_view BatchRowStatusName(BatchRowStatus status) {
  switch (status) {
    case BatchRowStatus::kOk:
      return "ok";
    case BatchRowStatus::kStopped:
      return "stopped";
    case BatchRowStatus::kBad:
      break;
  }
  return "bad";
}

namespace {

// A column's name with its unit, as data-frame tools like them: "vb" in liters is "vb_l", in
// cubic inches "vb_in3"; Hz and dB in lower case. A value without a unit keeps its bare key.
std::string ColumnName(std::string_view key, std::string_view unit) {
  unit = BareUnit(unit);
  if (unit.empty()) return std::string(key);
  if (unit == "liters") unit = "l";
  std::string name = std::string(key) + "_";
  for (const char c : unit)
    name.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c);
  return name;
}

}  // namespace

std::string BatchCsvHeader(UnitSystem units, bool box, bool analysis) {
  std::string header = "line,name,status,qtc,";
  for (const ResultName& result : ResultNames(units)) {
    header += ColumnName(result.key, result.unit) + ",";
  }
  if (box) {
    header += ColumnName("box_vb", VbUnit(units)) + ",";
    for (const char* dimension : {"box_length", "box_width", "box_depth"}) {
      header += ColumnName(dimension, LengthUnit(units)) + ",";
    }
  }
  header += "message";
  if (analysis) {
    header += ",qtc_actual," + ColumnName("f3_actual", " Hz") + ",sensitivity_db," +
              ColumnName("excursion_peak", units == UnitSystem::kEnglish ? " in" : " mm") + "," +
              ColumnName("power_at_xmax", " watts");
  }
  return header + "\n";
}

void AppendCsvBatchRow(std::string& out, const BatchRowHead& head, const RunOutcome* outcome,
                       bool box, bool analysis) {
  // Room for the longest row these fields give: the line's number, the two texts quoted, the
  // status, and each number's text with its comma.
  constexpr std::size_t kNumberField = sizeof(NumberText::bytes) + 1;
  OutputRoom room(out);
  room.Room(24 + CsvFieldRoom(head.name.size()) + CsvFieldRoom(head.message.size()) + 16 +
                kNumberField * (1 + 4 + 4 + 5) + 2,
            0);
  room.WroteTo(std::to_chars(room.At(), room.At() + 24, head.line).ptr);
  room.Put(',');
  room.WroteTo(PutCsvField(room.At(), head.name));
  room.Put(',');
  room.Put(BatchRowStatusName(head.status));
  room.Put(',');
  if (outcome != nullptr) {
    room.Put(DoubleText(outcome->qtcFromVb.value_or(outcome->inputs.record.m_dQtc)).View());
  }
  // Vb, Fb, F3 and the peak, then the box's four fields: empty unless the row ran through.
  const bool ran = outcome != nullptr && !outcome->stop;
  if (ran) {
    for (const ResultLine& result : ResultLines(outcome->record)) {
      room.Put(',');
      room.Put(result.text.View());
    }
  } else {
    room.Put(",,,,");
  }
  if (box) {
    if (ran && outcome->box) {
      for (const float value :
           {outcome->box->volume, outcome->box->length, outcome->box->width, outcome->box->depth}) {
        room.Put(',');
        room.Put(FloatText(value).View());
      }
    } else {
      room.Put(",,,,");
    }
  }
  room.Put(',');
  room.WroteTo(PutCsvField(room.At(), head.message));
  if (analysis) {
    if (ran && outcome->analysis) {
      for (const ResultLine& result : AnalysisResultLines(*outcome->analysis)) {
        room.Put(',');
        room.Put(result.text.View());
      }
    } else {
      room.Put(",,,,,");
    }
  }
  room.Put('\n');
}

void AppendJsonBatchRow(std::string& out, const BatchRowHead& head, const RunOutcome* outcome) {
  JsonLine line(out);
  line.Unsigned("line", head.line);
  line.String("name", head.name);
  line.String("status", BatchRowStatusName(head.status));
  if (head.message.empty()) {
    line.Null("message");
  } else {
    line.String("message", head.message);
  }
  if (outcome != nullptr) PutReport(line, *outcome);
  line.EndLine();
}

std::string ShortestText(double value) { return std::string(ShortestNumberText(value).View()); }

std::string CurvesCsv(const DesignRecord& record) {
  std::string out = "frequency_hz,response_db,displacement_spl_db,thermal_spl_db\n";
  out.reserve(out.size() + std::size_t{kCurvePoints} * 80);
  for (int k = 0; k < kCurvePoints; ++k) {
    out.append(std::to_string(k + kFirstCurveHz)).push_back(',');
    out.append(ShortestText(record.m_responseDb[k])).push_back(',');
    out.append(ShortestText(record.m_displacementSpl[k])).push_back(',');
    out.append(ShortestText(record.m_thermalSpl[k])).push_back('\n');
  }
  return out;
}

}  // namespace orvanto::calc
