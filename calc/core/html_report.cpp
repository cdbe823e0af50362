// The HTML report and its charts. Sections: text helpers; the charts; the box drawing; the
// tables; the page.

#include "calc/core/html_report.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "calc/core/panels.h"
#include "calc/core/parameters.h"
#include "calc/core/report.h"
#include "design/narrow_float.h"
#include "design/number_text.h"

namespace orvanto::calc {

// ---------------------------------------------------------------------------------------------
// Text helpers

namespace {

// A value at 6 significant digits, as the window shows its results.
std::string Six(double value) { return FormatFloat(NarrowToFloat(value)); }

constexpr double kMillimetresPerInch = 25.4;

// False both for a design without an outcome and for one whose calculation stopped.
bool Ran(const ReportDesign& design) { return design.outcome != nullptr && !design.outcome->stop; }

}  // namespace

bool IsChartKind(std::string_view kind) {
  return std::find(kChartKinds.begin(), kChartKinds.end(), kind) != kChartKinds.end();
}

// Joins the arguments into one line that a POSIX shell splits back into the same arguments. An
// argument made only of letters, digits and the listed signs stays bare; any other is put in
// single quotes.
std::string ShellCommand(const std::vector<std::string>& arguments) {
  std::string out;
  for (const std::string& argument : arguments) {
    if (!out.empty()) out += ' ';
    // An empty argument does not count as plain: it has to be written as '' or the shell would
    // drop it.
    const bool plain =
        !argument.empty() && std::all_of(argument.begin(), argument.end(), [](char c) {
          return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                 std::string_view("-_./=:,+@%").find(c) != std::string_view::npos;
        });
    if (plain) {
      out += argument;
      continue;
    }
    out += '\'';
    for (const char c : argument) {
      if (c == '\'') {
        // Nothing can be escaped inside single quotes, so the quote is closed, an escaped quote is
        // added and a new quote is opened: it's becomes 'it'\''s'.
        out += "'\\''";
      } else {
        out += c;
      }
    }
    out += '\'';
  }
  return out;
}

// Packs three bytes at a time into 24 bits and writes them as four 6-bit digits. The single byte
// "M" (0x4D) becomes the group 0x4D0000, whose first two digits are 19 and 16, so the result is
// "TQ==".
std::string Base64(std::string_view bytes) {
  static constexpr std::string_view kDigits =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  // This is the exact final length, as a started group of three still takes four characters.
  out.reserve((bytes.size() + 2) / 3 * 4);
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    const std::size_t left = std::min<std::size_t>(3, bytes.size() - i);
    unsigned group = 0;
    for (std::size_t k = 0; k < 3; ++k) {
      // Missing bytes count as zero bits. The cast to unsigned char keeps a byte of 0x80 or more
      // from being sign-extended over the bits already in the group.
      group = group << 8U | (k < left ? static_cast<unsigned char>(bytes[i + k]) : 0U);
    }
    for (std::size_t k = 0; k < 4; ++k) {
      // `left` bytes fill left + 1 digits and the rest of the four is padding: two bytes give
      // three digits and one "=".
      out += k <= left ? kDigits[(group >> (18 - 6 * k)) & 63U] : '=';
    }
  }
  return out;
}

// ---------------------------------------------------------------------------------------------
// The charts

namespace {

// Point k lies at k + kFirstCurveHz, one point per hertz. AnalysisCurves and Hz use the same
// mapping, and the three must stay in step or curves and sentences would name the wrong frequency.
std::vector<double> CurveFrequencies() {
  std::vector<double> hz(kCurvePoints);
  for (int k = 0; k < kCurvePoints; ++k) hz[static_cast<std::size_t>(k)] = k + kFirstCurveHz;
  return hz;
}

std::vector<double> FromRecord(const Curve& curve) { return {curve.begin(), curve.end()}; }

// The analysis's curves at the chart's frequencies, 10 to 999 Hz, as --analysis writes them.
std::vector<AnalysisPoint> AnalysisCurves(const AnalysisModel& model) {
  std::vector<AnalysisPoint> points;
  points.reserve(kCurvePoints);
  for (int k = 0; k < kCurvePoints; ++k)
    points.push_back(EvaluateAnalysis(model, k + kFirstCurveHz));
  return points;
}

// Picks one quantity out of the analysis points through a pointer to member, so that the points
// are evaluated once and serve several curves. `scale` converts units where the chart needs it.
template <typename Member>
std::vector<double> Column(const std::vector<AnalysisPoint>& points, Member member,
                           double scale = 1) {
  std::vector<double> values;
  values.reserve(points.size());
  for (const AnalysisPoint& point : points) values.push_back(point.*member * scale);
  return values;
}

// The largest finite value of `values` and where (index), or nullopt.
std::optional<std::pair<double, std::size_t>> Largest(const std::vector<double>& values) {
  std::optional<std::pair<double, std::size_t>> best;
  for (std::size_t i = 0; i < values.size(); ++i) {
    // NaN and infinities are passed over. The strict comparison keeps the first of equal values,
    // which is the one at the lowest frequency.
    if (std::isfinite(values[i]) && (!best || values[i] > best->first)) best = {{values[i], i}};
  }
  return best;
}

std::string Hz(std::size_t index) { return std::to_string(index + kFirstCurveHz) + " Hz"; }

// The unit system the charts show lengths in: the first design's that ran.
UnitSystem ChartUnits(const std::vector<ReportDesign>& designs) {
  // Stopped designs have no say in the unit. If none ran, the metric system is returned.
  for (const ReportDesign& design : designs) {
    if (Ran(design)) return UnitsOf(design.outcome->record);
  }
  return UnitSystem::kMetric;
}

void AppendSentence(std::string& description, const std::string& sentence) {
  if (!description.empty()) description += ' ';
  description += sentence;
}

}  // namespace

// Works in three stages: each design adds its curves, Xmax reference and a sentence for the
// description; the references are then merged; last come the titles and units. An unknown kind, or
// one for which no design gave a curve, yields nullopt, and HtmlReport then leaves the figure out.
std::optional<ChartSpec> ReportChart(std::string_view kind,
                                     const std::vector<ReportDesign>& designs) {
  if (!IsChartKind(kind)) return std::nullopt;
  ChartSpec spec;
  spec.kind = std::string(kind);
  spec.frequenciesHz = CurveFrequencies();
  const UnitSystem units = ChartUnits(designs);
  const bool english = units == UnitSystem::kEnglish;
  const std::string excursionUnit = english ? "in" : "mm";
  std::string description;
  for (std::size_t d = 0; d < designs.size(); ++d) {
    const ReportDesign& design = designs[d];
    // The design's place in the list, not among those drawn, so a design keeps the same index in
    // every chart even when an earlier one is skipped.
    const int index = static_cast<int>(d);
    if (design.outcome == nullptr) continue;
    // A stopped design draws no curve, but its message goes into the description, so a reader
    // learns why it is absent.
    if (design.outcome->stop) {
      AppendSentence(description,
                     design.name + " stopped: " + std::string(design.outcome->stop->message));
      continue;
    }
    const RunOutcome& outcome = *design.outcome;
    const DesignRecord& record = outcome.record;
    // Null when the run made no analysis. "response" and "max-spl" read the record alone and so
    // work without it.
    const AnalysisOutcome* analysis = outcome.analysis ? &*outcome.analysis : nullptr;
    // Evaluating the model over the whole range is work that the two record charts don't need, so
    // they get an empty vector. A new chart kind built on the record should be added to this
    // condition.
    const std::vector<AnalysisPoint> points =
        analysis != nullptr && kind != "response" && kind != "max-spl"
            ? AnalysisCurves(analysis->model)
            : std::vector<AnalysisPoint>{};
    if (kind == "response") {
      // The last field tells whether the curve belongs to the second axis; only the impedance
      // phase sets it.
      spec.curves.push_back({design.name, index, FromRecord(record.m_responseDb), false});
      AppendSentence(description, design.name + ": F3 " + FormatFloat(record.m_fF3) + " Hz, Fb " +
                                      FormatFloat(record.m_fFb) + " Hz, Qtc " +
                                      FormatDouble(record.m_dQtc) + ", peak " +
                                      Six(record.m_dPeak) + " dB.");
    } else if (kind == "max-spl") {
      const std::vector<double> displacement = FromRecord(record.m_displacementSpl);
      const std::vector<double> thermal = FromRecord(record.m_thermalSpl);
      spec.curves.push_back({design.name + ": displacement limit", index, displacement, false});
      spec.curves.push_back({design.name + ": thermal limit", index, thermal, false});
      // Below the highest frequency at which the cone's travel limits first, it limits.
      std::optional<std::size_t> crossing;
      // The loop runs to the end without stopping, so `crossing` is left at the last index where
      // the displacement limit is lower. If it is lower at indexes 0 to 40 only, the result is 40;
      // if it never is, `crossing` stays empty.
      for (std::size_t i = 0; i < displacement.size(); ++i) {
        if (displacement[i] < thermal[i]) crossing = i;
      }
      AppendSentence(description,
                     design.name + ": thermal limit " + Six(thermal.back()) + " dB at " +
                         Hz(thermal.size() - 1) + "; " +
                         (crossing ? "the displacement limit is the lower up to " + Hz(*crossing)
                                   : std::string("the thermal limit is the lower throughout")) +
                         ".");
    } else if (analysis == nullptr) {
      // The remaining kinds are all drawn from the analysis, so a design without one adds neither
      // curve nor sentence.
      continue;
    } else if (kind == "spl") {
      spec.curves.push_back({design.name, index, Column(points, &AnalysisPoint::splDb), false});
      std::string sentence = design.name + ": " + Six(analysis->summary.splDb) +
                             " dB in the passband at " + Six(analysis->model.driveWatts) + " watts";
      // With a transform the plain curve is kept and a second one is added under the same design
      // index, so the two can be told apart by name and still belong together.
      if (analysis->model.transform) {
        spec.curves.push_back({design.name + ": with the transform", index,
                               Column(points, &AnalysisPoint::ltSplDb), false});
        if (analysis->summary.ltBoostMax) {
          sentence += ", the transform boosting up to " + Six(analysis->summary.ltBoostMax->value) +
                      " dB at " + Six(analysis->summary.ltBoostMax->frequencyHz) + " Hz";
        }
      }
      AppendSentence(description, sentence + ".");
    } else if (kind == "excursion") {
      // All excursions share one axis, so a design in the other unit system is converted to the
      // chart's. In an English chart a metric 5 mm is multiplied by 1 / 25.4 and becomes 0.19685
      // in.
      const double scale = UnitsOf(record) == units ? 1
                           : english                ? 1 / kMillimetresPerInch
                                                    : kMillimetresPerInch;
      // Taken before the push, this is the index of the design's curve without the transform, to
      // which its Xmax line is tied below.
      const std::size_t firstCurve = spec.curves.size();
      spec.curves.push_back(
          {design.name, index, Column(points, &AnalysisPoint::excursion, scale), false});
      if (analysis->model.transform) {
        spec.curves.push_back({design.name + ": with the transform", index,
                               Column(points, &AnalysisPoint::ltExcursion, scale), false});
      }
      // Xmax is scaled like the curves. The peak is held as a ratio to Xmax, so multiplying the
      // two gives the excursion in the chart's unit: 1.5 times an Xmax of 6 mm is 9 mm.
      const double xmax = analysis->model.xmax * scale;
      const GridExtreme& peak = analysis->summary.excursionPeakRatio;
      // The label stays empty for now, since its text depends on how many lines are left after
      // merging.
      spec.references.push_back({.value = xmax, .label = "", .design = index, .curve = firstCurve});
      std::string sentence = design.name;
      sentence.append(": peak excursion ").append(Six(peak.value * xmax)).append(" ");
      sentence.append(excursionUnit).append(" at ").append(Six(peak.frequencyHz)).append(" Hz, ");
      sentence.append(Six(peak.value)).append(" Xmax (Xmax ").append(Six(xmax)).append(" ");
      sentence.append(excursionUnit).append("); power at Xmax ");
      sentence.append(Six(analysis->summary.powerAtXmaxWatts)).append(" watts.");
      AppendSentence(description, sentence);
    } else if (kind == "impedance") {
      // The analysis can lack an impedance model; the design is then left out of this chart alone.
      if (!analysis->model.impedance) continue;
      spec.curves.push_back({design.name + ": magnitude", index,
                             Column(points, &AnalysisPoint::impedanceOhm), false});
      // The phase goes on the second axis, because degrees and ohms can't share a scale.
      spec.curves.push_back({design.name + ": phase", index,
                             Column(points, &AnalysisPoint::impedancePhaseDeg), true});
      std::string sentence = design.name + ":";
      if (const auto& top = analysis->summary.impedanceMax) {
        sentence += " maximum " + Six(top->value) + " ohms at " + Six(top->frequencyHz) + " Hz";
      }
      if (const auto& low = analysis->summary.impedanceMinAbove) {
        sentence +=
            ", minimum above it " + Six(low->value) + " ohms at " + Six(low->frequencyHz) + " Hz";
      }
      AppendSentence(description, sentence + ".");
    } else if (kind == "group-delay") {
      const std::vector<double> delay = Column(points, &AnalysisPoint::groupDelayMs);
      spec.curves.push_back({design.name, index, delay, false});
      // When no point is finite the curve is still added, but there is no maximum to tell, so the
      // sentence is dropped.
      if (const auto top = Largest(delay)) {
        AppendSentence(description, design.name + ": group delay up to " + Six(top->first) +
                                        " ms, at " + Hz(top->second) + "; " + Six(delay.back()) +
                                        " ms at " + Hz(delay.size() - 1) + ".");
      }
    }
  }
  // Checked after the loop: if every design stopped or lacked the data, the sentences gathered so
  // far are dropped with the chart.
  if (spec.curves.empty()) return std::nullopt;
  // Designs of one Xmax share one line, in the text's colour and named by them (when it is the
  // only line, by none); a design whose Xmax no other has has its line in its curve's colour.
  std::vector<ChartReference> lines;
  // Runs parallel to `lines`: both grow together, so an index into one is valid for the other.
  std::vector<std::string> names;  // of each line's designs
  for (const ChartReference& reference : spec.references) {
    const std::string& name = designs[static_cast<std::size_t>(*reference.design)].name;
    // The tolerance is relative, because an Xmax converted between inches and millimetres may
    // differ in its last bits from the same length given directly. Two values of exactly 0 also
    // match, as the comparison includes equality.
    const auto same = std::find_if(lines.begin(), lines.end(), [&](const ChartReference& line) {
      return std::abs(line.value - reference.value) <= 1e-9 * std::abs(reference.value);
    });
    if (same == lines.end()) {
      lines.push_back(reference);
      names.push_back(name);
    } else {
      // A shared line belongs to no single design, so it gives up its design and curve and keeps
      // only the collected names.
      same->design.reset();
      same->curve.reset();
      names[static_cast<std::size_t>(same - lines.begin())] += ", " + name;
    }
  }
  // Labels are written once merging is done. With two lines left, one shared by A and B reads "A,
  // B: Xmax 6 mm"; a line on its own reads just "Xmax 6 mm".
  for (std::size_t i = 0; i < lines.size(); ++i) {
    lines[i].label = "Xmax " + Six(lines[i].value) + " " + excursionUnit;
    if (lines.size() > 1) lines[i].label = names[i] + ": " + lines[i].label;
  }
  // A single line needs no colour to tell it from others, so it is untied from its design even if
  // only one design drew it.
  if (lines.size() == 1) {
    lines.front().design.reset();
    lines.front().curve.reset();
  }
  spec.references = std::move(lines);

  // This chain must cover the same kinds as the loop above. The last branch takes whatever is not
  // named before it, so a new kind needs a branch here too or it would be titled as group delay.
  if (kind == "response") {
    spec.title = "Normalised response";
    spec.valueTitle = "Response (dB)";
    spec.valueUnit = "dB";
  } else if (kind == "spl") {
    spec.title = "SPL at the drive";
    spec.valueTitle = "SPL (dB)";
    spec.valueUnit = "dB";
  } else if (kind == "max-spl") {
    spec.title = "Maximum SPL: displacement and thermal limit";
    spec.valueTitle = "SPL (dB)";
    spec.valueUnit = "dB";
  } else if (kind == "excursion") {
    spec.title = "Cone excursion";
    spec.valueTitle = "Excursion (" + excursionUnit + ")";
    spec.valueUnit = excursionUnit;
  } else if (kind == "impedance") {
    spec.title = "Impedance: magnitude and phase";
    spec.valueTitle = "Impedance (ohms)";
    spec.valueUnit = "ohms";
    // The second axis is titled only here, matching the one kind that puts a curve on it.
    spec.secondTitle = "Phase (degrees)";
    spec.secondUnit = "degrees";
  } else {
    spec.title = "Group delay";
    spec.valueTitle = "Group delay (ms)";
    spec.valueUnit = "ms";
  }
  spec.description = spec.title + ", 10 to 999 Hz. " + description;
  return spec;
}

// ---------------------------------------------------------------------------------------------
// The box drawing

namespace {

// NaN fails as well as zero, negative and infinite values, so a size that passes can be divided
// by.
bool Positive(double value) { return std::isfinite(value) && value > 0; }

// Collects the SVG text in `out`. The methods take finished SVG coordinates, so callers apply the
// scale and the offsets first.
struct Drawing {
  std::string out;
  double scale = 1;

  // Two decimals are enough for coordinates in a field 720 wide and keep the markup short.
  std::string P(double v) const { return FixedText(v, 2); }

  // `extra` is inserted as it stands, so it must begin with a blank and be valid markup.
  void Rect(double x, double y, double w, double h, std::string_view extra) {
    out += "<rect x=\"" + P(x) + "\" y=\"" + P(y) + "\" width=\"" + P(w) + "\" height=\"" + P(h) +
           "\"" + std::string(extra) + "/>\n";
  }
  void Line(double x1, double y1, double x2, double y2) {
    out += "<line x1=\"" + P(x1) + "\" y1=\"" + P(y1) + "\" x2=\"" + P(x2) + "\" y2=\"" + P(y2) +
           "\"/>\n";
  }
  // The text is escaped here and must be passed unescaped; `extra` is not. The stroke is switched
  // off because the surrounding group sets one, which would thicken the letters.
  void Label(double x, double y, const std::string& text, std::string_view extra = "") {
    out += "<text x=\"" + P(x) + "\" y=\"" + P(y) + "\" text-anchor=\"middle\" stroke=\"none\"" +
           std::string(extra) + ">" + MarkupText(text) + "</text>\n";
  }
  // A dimension line from (x1, y) to (x2, y), its end ticks and its text above it.
  void Across(double x1, double x2, double y, const std::string& text) {
    Line(x1, y, x2, y);
    Line(x1, y - 5, x1, y + 5);
    Line(x2, y - 5, x2, y + 5);
    // SVG's y grows downwards, so adding 16 puts the baseline of the text lower on the page than
    // the line.
    Label((x1 + x2) / 2, y + 16, text);
  }
  // A dimension line from (x, y1) to (x, y2), its text turned along it, to its left.
  void Up(double x, double y1, double y2, const std::string& text) {
    Line(x, y1, x, y2);
    Line(x - 5, y1, x + 5, y1);
    Line(x - 5, y2, x + 5, y2);
    const double middle = (y1 + y2) / 2;
    // Turned by -90 degrees about its own anchor point, so the text stays centred on the line and
    // reads from bottom to top.
    Label(x - 8, middle, text, " transform=\"rotate(-90 " + P(x - 8) + " " + P(middle) + ")\"");
  }
};

}  // namespace

// Returns "" when there is no box, the run stopped or a size can't be drawn; HtmlReport takes that
// as "no figure". Otherwise it draws the outlines and cut-outs in a first group without fill and
// the dimensions in a second one with fill.
std::string BoxDrawingSvg(const RunOutcome& outcome) {
  if (!outcome.box || outcome.stop) return "";
  const BoxDimensions& box = *outcome.box;
  // With panels the outer sizes are drawn and the wall is their thickness. Without them the box's
  // own sizes are used with a wall of 0, and no inner outline or cut-out follows.
  const PanelBox* panels = box.panels ? &*box.panels : nullptr;
  const double length = panels != nullptr ? panels->outerLength : box.length;
  const double width = panels != nullptr ? panels->outerWidth : box.width;
  const double depth = panels != nullptr ? panels->outerDepth : box.depth;
  const double wall = panels != nullptr ? panels->thickness : 0;
  // The sizes are divisors in the scale below, so they are checked before anything is computed
  // from them.
  if (!Positive(length) || !Positive(width) || !Positive(depth) || !std::isfinite(wall)) return "";
  const std::string unit(LengthUnitName(UnitsOf(outcome.record)));
  const auto shown = [&](double value) { return Six(value) + " " + unit; };

  // Both views side by side at one scale, in a field 720 wide; the height follows the box's.
  constexpr double kWidth = 720, kMargin = 50, kGap = 90, kTallest = 300;
  // The smaller of two limits: both views must fit in 720 - 100 - 90 = 530 across, and the height
  // in 300. A box 40 long, 30 deep and 50 high gives 530 / 70 = 7.57 and 300 / 50 = 6, so 6 is
  // used.
  const double scale = std::min((kWidth - 2 * kMargin - kGap) / (length + depth), kTallest / width);
  // The 90 covers the 24 above the box and the captions, whose baseline lies 62 below it: 24 + 62
  // = 86, which leaves 4 for descenders.
  const double height = width * scale + 90;
  Drawing d{.out = "", .scale = scale};
  d.out += "<svg role=\"img\" viewBox=\"0 0 " + d.P(kWidth) + " " + d.P(height) +
           "\" font-family=\"sans-serif\" font-size=\"12\">\n";
  d.out += "<title>The box, front and side view to scale</title>\n";
  d.out += "<desc>Outer " + MarkupText(shown(length)) + " across (L), " + MarkupText(shown(width)) +
           " high (W), " + MarkupText(shown(depth)) + " deep (D)";
  if (panels != nullptr) d.out += ", panels " + MarkupText(shown(wall)) + " thick";
  if (panels != nullptr && panels->cutout) {
    d.out += "; " + std::to_string(panels->drivers) + " cut-out" +
             (panels->drivers == 1 ? "" : "s") + " of " + MarkupText(shown(*panels->cutout));
  }
  d.out += ".</desc>\n<g fill=\"none\" stroke=\"currentColor\" stroke-width=\"1.5\">\n";
  const double top = 24;
  const double frontX = kMargin;
  // The side view starts one gap after the front view ends. For a length of 40 at scale 6 that is
  // 50 + 240 + 90 = 380.
  const double sideX = kMargin + length * scale + kGap;
  const double tall = width * scale;
  d.Rect(frontX, top, length * scale, tall, "");
  d.Rect(sideX, top, depth * scale, tall, "");
  // The dashed inner outline is drawn only if two walls fit into every outer size; otherwise a
  // rectangle would get a width or height of zero or less.
  if (panels != nullptr && wall * 2 < std::min({length, width, depth})) {
    const std::string inner = " stroke-dasharray=\"6 4\" stroke-width=\"1\"";
    d.Rect(frontX + wall * scale, top + wall * scale, (length - 2 * wall) * scale,
           tall - 2 * wall * scale, inner);
    d.Rect(sideX + wall * scale, top + wall * scale, (depth - 2 * wall) * scale,
           tall - 2 * wall * scale, inner);
  }
  if (panels != nullptr && panels->cutout && Positive(*panels->cutout) && panels->drivers > 0) {
    // One column of cut-outs, centred across the baffle and equally spaced up it, as the
    // model places them.
    const double spacing = panels->innerWidth / panels->drivers;
    // At most 1000 circles are drawn, which bounds the size of the page; the description above
    // still gives the full count.
    for (unsigned i = 0; i < panels->drivers && i < 1000; ++i) {
      const double up = wall + spacing * (i + 0.5);
      // `up` is measured from the bottom of the box while SVG counts from the top, hence the
      // subtraction from top + tall.
      d.out += "<circle class=\"cutout\" cx=\"" +
               d.P(frontX + (wall + panels->innerLength / 2) * scale) + "\" cy=\"" +
               d.P(top + tall - up * scale) + "\" r=\"" + d.P(*panels->cutout / 2 * scale) +
               "\"/>\n";
    }
  }
  // Lettering needs a fill, which the first group turns off, so lines and labels of the dimensions
  // get a group of their own.
  d.out += "</g>\n<g stroke=\"currentColor\" stroke-width=\"1\" fill=\"currentColor\">\n";
  d.Across(frontX, frontX + length * scale, top + tall + 18, "L " + shown(length));
  d.Across(sideX, sideX + depth * scale, top + tall + 18, "D " + shown(depth));
  d.Up(frontX - 14, top, top + tall, "W " + shown(width));
  d.Label(frontX + length * scale / 2, top + tall + 62, "Front");
  d.Label(sideX + depth * scale / 2, top + tall + 62, "Side");
  d.out += "</g>\n</svg>\n";
  return d.out;
}

// ---------------------------------------------------------------------------------------------
// The tables

namespace {

// An empty cell means that the design has no such value; Cell shows it as a dash.
struct Row {
  std::string label;
  std::vector<std::optional<std::string>> cells;  // one a design
};

// Rows in the order they are first met, a design's value in its column.
class RowTable {
 public:
  // The number of columns is fixed at the start, so each row can be created at full width.
  explicit RowTable(std::size_t columns) : m_columns(columns) {}

  // A label not met before adds a row at the end with a cell for every design, so all rows keep
  // the same length. Setting the same label and column again replaces the value. `column` must be
  // below the count given to the constructor.
  void Set(std::size_t column, const std::string& label, std::string value) {
    auto row =
        std::find_if(m_rows.begin(), m_rows.end(), [&](const Row& r) { return r.label == label; });
    if (row == m_rows.end()) {
      m_rows.push_back({label, std::vector<std::optional<std::string>>(m_columns)});
      row = std::prev(m_rows.end());
    }
    row->cells[column] = std::move(value);
  }
  // True only if this design has filled the row; a row made by another design does not count.
  bool Has(std::size_t column, const std::string& label) const {
    return std::any_of(m_rows.begin(), m_rows.end(),
                       [&](const Row& r) { return r.label == label && r.cells[column]; });
  }
  const std::vector<Row>& Rows() const { return m_rows; }

 private:
  std::size_t m_columns;
  std::vector<Row> m_rows;
};

// Trailing blanks and colons go in any mix, but only blanks are removed at the front. "Fs : "
// becomes "Fs".
std::string Trimmed(std::string_view text) {
  while (!text.empty() && (text.back() == ' ' || text.back() == ':')) text.remove_suffix(1);
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  return std::string(text);
}

std::string WithUnit(double value, std::string_view unit) {
  std::string out = FormatDouble(value);
  if (!unit.empty()) out.append(" ").append(Trimmed(unit));
  return out;
}

// The order of the Set calls is the order of the rows, as far as an earlier design has not already
// made them. Values that are optional get a row only if at least one design gives them.
void AddInputs(RowTable& table, std::size_t column, const RunOutcome& outcome) {
  const RunInputs& inputs = outcome.inputs;
  const UnitSystem units = UnitsOf(inputs.record);
  table.Set(column, "Units", std::string(UnitSystemName(units)));
  for (const ParameterInfo& parameter : kParameters) {
    // Compares addresses, which works because the loop takes the table's entries by reference.
    // When Vb is given, its row below takes the place of the Qtc row.
    if (&parameter == &kParameters[kQtcIndex] && inputs.vb) continue;
    table.Set(column, Trimmed(parameter.label),
              WithUnit(inputs.record.*parameter.member, UnitOf(parameter, units)));
  }
  if (inputs.vb) table.Set(column, "Vb given", WithUnit(inputs.vb->value, VbUnit(units)));
  for (const AnalysisNumberInfo& number : kAnalysisNumbers) {
    // Each entry names its field by a pointer to member, so a number added to the table shows up
    // here without further code.
    if (const auto& given = inputs.analysis.*number.member) {
      table.Set(column, std::string(number.label), WithUnit(given->value, number.unit));
    }
  }
  if (inputs.analysis.isobaric)
    table.Set(column, "Isobaric", *inputs.analysis.isobaric ? "yes" : "no");
  if (inputs.analysis.wiring) {
    table.Set(column, "Wiring", std::string(WiringName(*inputs.analysis.wiring)));
  }
  for (const PanelKey& key : kPanelKeys) {
    // A panel value is either a length or a volume, and `key.length` decides which unit is put
    // after it.
    if (const auto& given = inputs.panels.*key.member) {
      table.Set(column, std::string(key.label),
                WithUnit(given->value, key.length ? LengthUnitName(units) : VbUnit(units)));
    }
  }
}

// The results as the text output gives them, one "label: value" line each; the cut list's
// lines are the cut list table's.
void AddResults(RowTable& table, std::size_t column, const RunOutcome& outcome) {
  // Reading the finished text keeps the table in step with the text output, but it also ties this
  // parser to that output's "label: value" form.
  const std::string text = TextReport(outcome);
  std::size_t start = 0;
  while (start < text.size()) {
    // If the text does not end in a newline, find gives npos and min makes the last line end with
    // the text.
    const std::size_t end = std::min(text.find('\n', start), text.size());
    const std::string_view line = std::string_view(text).substr(start, end - start);
    start = end + 1;
    // Indented lines are skipped along with the cut list's heading, so a result that should appear
    // here must start at the left edge.
    if (line.empty() || line.front() == ' ' || line.starts_with("Cut list")) continue;
    // Splits at the first colon followed by a blank; a line without one holds no value and is
    // passed over.
    const std::size_t colon = line.find(": ");
    if (colon == std::string_view::npos) continue;
    std::string label = Trimmed(line.substr(0, colon));
    std::string value = Trimmed(line.substr(colon + 2));
    // "Length (cm): 48.4" becomes "Length" and "48.4 cm", so that designs in other unit systems
    // share the row; the box calculator's "Vb (liter)" is then the box's.
    const std::size_t open = label.rfind(" (");
    if (open != std::string::npos && label.back() == ')') {
      // The 3 stands for the blank and the two brackets: "Length (cm)" has 11 characters with the
      // blank at 6, so 11 - 6 - 3 = 2 characters, "cm", are taken.
      value += " " + label.substr(open + 2, label.size() - open - 3);
      label.resize(open);
    }
    // This has to come after the unit is cut off, since only then do two results with the same
    // name but different units meet. Without it the second would overwrite the first in this
    // design's column.
    if (table.Has(column, label)) label.insert(0, "Box ");
    table.Set(column, label, value);
  }
}

// Escapes the text itself, so values go into the table as plain text.
std::string Cell(const std::optional<std::string>& text) {
  return "<td>" + (text ? MarkupText(*text) : std::string("&#8212;")) + "</td>";
}

void AppendRows(std::string& out, const RowTable& table) {
  for (const Row& row : table.Rows()) {
    out += "<tr><th scope=\"row\">" + MarkupText(row.label) + "</th>";
    for (const auto& cell : row.cells) out += Cell(cell);
    out += "</tr>\n";
  }
}

void AppendDesignsTable(std::string& out, const std::vector<ReportDesign>& designs) {
  // Both tables are filled for all designs before any row is written, because a later design can
  // still add rows.
  RowTable inputs(designs.size()), results(designs.size());
  for (std::size_t d = 0; d < designs.size(); ++d) {
    // A design without an outcome keeps its column, with a dash in each row.
    if (designs[d].outcome == nullptr) continue;
    AddInputs(inputs, d, *designs[d].outcome);
    AddResults(results, d, *designs[d].outcome);
  }
  // One more than the designs, so the group headings also span the column of labels.
  const std::string span = std::to_string(designs.size() + 1);
  out += "<div class=\"scroll\"><table class=\"designs\">\n<thead><tr><th>Quantity</th>";
  for (const ReportDesign& design : designs) {
    out += "<th scope=\"col\">" + MarkupText(design.name) + "</th>";
  }
  out += "</tr></thead>\n<tbody>\n<tr><th scope=\"rowgroup\" colspan=\"" + span +
         "\" class=\"group\">Inputs</th></tr>\n";
  AppendRows(out, inputs);
  out += "</tbody>\n<tbody>\n<tr><th scope=\"rowgroup\" colspan=\"" + span +
         "\" class=\"group\">Results</th></tr>\n<tr><th scope=\"row\">Calculation</th>";
  for (const ReportDesign& design : designs) {
    if (design.outcome != nullptr && design.outcome->stop) {
      out += "<td class=\"stopped\">" + MarkupText(design.outcome->stop->message) + "</td>";
    } else {
      out += "<td>ran through</td>";
    }
  }
  out += "</tr>\n";
  AppendRows(out, results);
  out += "</tbody>\n</table></div>\n";
}

// The design must have an outcome, which HtmlReport checks before the call. Nothing is appended if
// the run stopped or made no panels.
void AppendCutList(std::string& out, const ReportDesign& design) {
  const RunOutcome& outcome = *design.outcome;
  if (outcome.stop || !outcome.box || !outcome.box->panels) return;
  const PanelBox& box = *outcome.box->panels;
  const std::string unit(LengthUnitName(UnitsOf(outcome.record)));
  out += "<div class=\"scroll\"><table class=\"cut-list\">\n<caption>Cut list of " +
         MarkupText(design.name) + ", " + unit + "</caption>\n";
  out +=
      "<thead><tr><th scope=\"col\">Panel</th><th scope=\"col\">Count</th><th "
      "scope=\"col\">Size</th><th scope=\"col\">Thickness</th></tr></thead>\n<tbody>\n";
  // All panels are cut from one thickness, so it is taken from the box and repeated on each line.
  for (const Panel& panel : box.cutList) {
    out += "<tr><th scope=\"row\">" + MarkupText(panel.name) + "</th><td>" +
           std::to_string(panel.count) + "</td><td>" + Six(panel.first) + " x " +
           Six(panel.second) + "</td><td>" + Six(box.thickness) + "</td></tr>\n";
  }
  out += "</tbody>\n</table></div>\n";
}

// ---------------------------------------------------------------------------------------------
// The page

constexpr std::string_view kStyle =
    R"(:root { color-scheme: light dark; --text: #1b1b1b; --page: #ffffff; --line: #c8c8c8; --soft: #f2f2f2; --stop: #b3261e; }
@media screen and (prefers-color-scheme: dark) {
  :root { --text: #e6e6e6; --page: #15171c; --line: #4a4d55; --soft: #23262d; --stop: #ff8a80; }
}
* { box-sizing: border-box; }
html { -webkit-text-size-adjust: 100%; text-size-adjust: 100%; }
body { margin: 0 auto; max-width: 60rem; padding: 0 1rem 2rem; font: 1rem/1.45 system-ui, sans-serif; color: var(--text); background: var(--page); overflow-wrap: break-word; }
h1 { overflow-wrap: anywhere; }
h1 { font-size: 1.6rem; margin: 1.2rem 0 0.4rem; }
h2 { font-size: 1.25rem; margin: 1.6rem 0 0.6rem; border-bottom: 1px solid var(--line); }
figure { margin: 1rem 0 1.6rem; break-inside: avoid; page-break-inside: avoid; max-width: 100%; }
figcaption { font-weight: 600; margin-bottom: 0.3rem; }
figure svg, figure img { display: block; width: 100%; height: auto; max-width: 100%; color: var(--text); }
figure.window-chart img { max-width: 50rem; background: #ffffff; }
.scroll { max-width: 100%; overflow-x: auto; }
table { border-collapse: collapse; margin: 0.5rem 0 1rem; }
caption { text-align: left; font-weight: 600; padding-bottom: 0.3rem; }
th, td { border: 1px solid var(--line); padding: 0.25rem 0.5rem; text-align: left; vertical-align: top; }
thead th, th.group { background: var(--soft); }
td { font-variant-numeric: tabular-nums; }
.stopped { color: var(--stop); font-weight: 600; }
output.readout { display: block; min-height: 1.45em; font-size: 0.9rem; font-variant-numeric: tabular-nums; }
footer { margin-top: 2rem; border-top: 1px solid var(--line); padding-top: 0.6rem; font-size: 0.9rem; }
code.command { display: block; white-space: pre-wrap; word-break: break-all; background: var(--soft); padding: 0.5rem; }
@media print {
  :root { color-scheme: light; --text: #000000; --page: #ffffff; --line: #999999; --soft: #eeeeee; --stop: #000000; }
  @page { margin: 14mm; }
  body { max-width: none; padding: 0; font-size: 10.5pt; }
  h2 { break-after: avoid; page-break-after: avoid; }
  figure, table.cut-list, tr { break-inside: avoid; page-break-inside: avoid; }
  .scroll { overflow: visible; }
  figure.chart svg { max-height: 120mm; }
  figure.window-chart img { max-width: 140mm; }
  output.readout { display: none; }
}
)";

// The readouts on hover: under each chart, the frequency nearest the pointer and each curve's
// value there, read back from the curve's own path through the mapping on the svg element, so
// that the page holds its numbers once. Without script there is no readout and nothing else
// changes.
constexpr std::string_view kHoverScript = R"(<script>
for (const svg of document.querySelectorAll('figure.chart > svg')) {
  const d = svg.dataset;
  const [left, top, width, height] = d.plot.split(' ').map(Number);
  const [xMin, xMax] = [+d.xMin, +d.xMax];
  const decades = Math.log10(xMax / xMin);
  const curves = Array.from(svg.querySelectorAll('path.curve, path.phase'), (path) => {
    const second = path.classList.contains('phase');
    const [min, max] = second ? [+d.y2Min, +d.y2Max] : [+d.yMin, +d.yMax];
    const points = (path.getAttribute('d').match(/-?[0-9.]+,-?[0-9.]+/g) || []).map(
        (pair) => pair.split(',').map(Number));
    const unit = (second ? d.y2Unit : d.yUnit) || '';
    return {name: path.querySelector('title').textContent, points, min, max, unit};
  });
  const readout = document.createElement('output');
  readout.className = 'readout';
  svg.after(readout);
  svg.addEventListener('pointermove', (event) => {
    const at = new DOMPoint(event.clientX, event.clientY).matrixTransform(
        svg.getScreenCTM().inverse());
    const hz = Math.round(xMin * Math.pow(10, decades * (at.x - left) / width));
    const x = left + width * Math.log10(hz / xMin) / decades;
    const values = [];
    for (const curve of curves) {
      const point = curve.points.find((p) => Math.abs(p[0] - x) < 0.01);
      if (!point) continue;
      const value = curve.max - (point[1] - top) / height * (curve.max - curve.min);
      values.push(`${curve.name}: ${Number(value.toPrecision(4))} ${curve.unit}`.trim());
    }
    readout.textContent = hz < xMin || hz > xMax ? '' : [`${hz} Hz`, ...values].join(' \u00b7 ');
  });
  svg.addEventListener('pointerleave', () => { readout.textContent = ''; });
}
</script>
)";

}  // namespace

// Puts the page together from top to bottom: the table of all designs, each design's cut list and
// drawing, the charts, the window's pictures, and the command that writes the page again. Names,
// version and command line come in unescaped and are escaped where they are written.
std::string HtmlReport(const std::vector<ReportDesign>& designs, std::string_view version,
                       std::string_view commandLine) {
  std::string names;
  for (const ReportDesign& design : designs) {
    if (!names.empty()) names += ", ";
    names += design.name;
  }
  std::string out;
  out.reserve(std::size_t{256} * 1024);
  out +=
      "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
      "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
      "<title>Sealed box: " +
      MarkupText(names) + "</title>\n<style>\n" + std::string(kStyle) + "</style>\n</head>\n";
  out += "<body>\n<header>\n<h1>Sealed box: " + MarkupText(names) + "</h1>\n</header>\n<main>\n";
  out += "<section>\n<h2>Inputs and results</h2>\n";
  AppendDesignsTable(out, designs);
  out += "</section>\n";

  // Gathered apart from the page, so that the heading is written only if at least one design has a
  // cut list or a drawing.
  std::string boxes;
  for (const ReportDesign& design : designs) {
    // AppendCutList and BoxDrawingSvg both need the outcome, so this test must stay ahead of them.
    if (design.outcome == nullptr) continue;
    AppendCutList(boxes, design);
    const std::string drawing = BoxDrawingSvg(*design.outcome);
    if (!drawing.empty()) {
      boxes += "<figure class=\"box-drawing\">\n<figcaption>The box of " + MarkupText(design.name) +
               ": front and side view to scale</figcaption>\n" + drawing + "</figure>\n";
    }
  }
  if (!boxes.empty()) out += "<section>\n<h2>The box</h2>\n" + boxes + "</section>\n";

  out += "<section>\n<h2>Charts</h2>\n";
  for (const std::string_view kind : kChartKinds) {
    // Each chart compares all designs in one figure, and a kind without any curve is left out.
    const std::optional<ChartSpec> spec = ReportChart(kind, designs);
    if (!spec) continue;
    // The hover script finds its charts by the class "chart" with the svg as a direct child.
    // Wrapping the svg in another element would silently end the readouts.
    out += "<figure class=\"chart\" data-chart=\"" + std::string(kind) + "\">\n<figcaption>" +
           MarkupText(spec->title) + "</figcaption>\n" + SvgChart(*spec, SvgUse::kInline) +
           "</figure>\n";
  }
  out += "</section>\n";

  std::string windowCharts;
  for (const ReportDesign& design : designs) {
    // A design that brings a picture must also have an outcome, since the text below reads its
    // record.
    if (design.chartPng.empty()) continue;
    const std::string alt =
        "The main window's " +
        std::string(design.outcome->record.m_bShowPower == 1 ? "power response"
                                                             : "output response") +
        " chart of " + design.name;
    // The picture is embedded as a data URI, so the page needs no second file beside it.
    windowCharts += "<figure class=\"window-chart\">\n<img src=\"data:image/png;base64," +
                    Base64(design.chartPng) + "\" alt=\"" + MarkupText(alt) + "\">\n<figcaption>" +
                    MarkupText(alt) + "</figcaption>\n</figure>\n";
  }
  if (!windowCharts.empty()) {
    out += "<section>\n<h2>The main window's chart</h2>\n" + windowCharts + "</section>\n";
  }
  // The script comes last in the body because it looks for the charts as soon as it runs; placed
  // before them it would find none.
  out += "</main>\n<footer>\n<p>Written by Orvanto " + MarkupText(version) +
         " (orvanto-calc). This command writes it again:</p>\n<code class=\"command\">" +
         MarkupText(commandLine) + "</code>\n</footer>\n" + std::string(kHoverScript) +
         "</body>\n</html>\n";
  return out;
}

}  // namespace orvanto::calc
