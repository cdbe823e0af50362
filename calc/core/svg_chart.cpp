// SVG line charts on a logarithmic frequency axis, and markup escaping. Sections: text and
// numbers; axes and mapping; the chart.

#include "calc/core/svg_chart.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

namespace orvanto::calc {

// ---------------------------------------------------------------------------------------------
// Text and numbers

namespace {

// The length of the UTF-8 sequence that starts `text` at `i`, 0 when it is none (overlong
// forms, surrogates and values above U+10FFFF are none either).
std::size_t Utf8Length(std::string_view text, std::size_t i) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char lead = byte(i);
  if (lead < 0x80) return 1;
  std::size_t length = 0;
  unsigned low = 0x80, high = 0xBF;  // the allowed range of the second byte
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  if (i + length > text.size()) return 0;
  if (byte(i + 1) < low || byte(i + 1) > high) return 0;
  for (std::size_t k = 2; k < length; ++k) {
    if (byte(i + k) < 0x80 || byte(i + k) > 0xBF) return 0;
  }
  return length;
}

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD

}  // namespace

std::string MarkupText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const char c = text[i];
    const std::size_t length = Utf8Length(text, i);
    if (length == 0) {
      out += kReplacement;
      ++i;
      continue;
    }
    if (length > 1) {
      out.append(text.substr(i, length));
      i += length;
      continue;
    }
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&#39;";
        break;
      default:
        if ((static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\n' && c != '\r') ||
            c == 0x7F) {
          out += kReplacement;
        } else {
          out.push_back(c);
        }
    }
    ++i;
  }
  return out;
}

std::string FixedText(double value, int decimals) {
  if (!std::isfinite(value)) return std::isnan(value) ? "nan" : value > 0 ? "inf" : "-inf";
  std::array<char, 400> buffer{};
  const int length = std::snprintf(buffer.data(), buffer.size(), "%.*f", decimals, value);
  std::string out(buffer.data(), static_cast<std::size_t>(std::max(length, 0)));
  if (out.find('.') != std::string::npos) {
    while (out.back() == '0') out.pop_back();
    if (out.back() == '.') out.pop_back();
  }
  if (out == "-0") out = "0";
  return out;
}

CurveStyle CurveStyleAt(std::size_t index) {
  // Okabe and Ito's palette without its black (which a dark page would hide) and its yellow
  // first among the light ones; each colour with a dash pattern of its own.
  static constexpr std::array<CurveStyle, 7> kStyles = {{
      {"#0072B2", ""},
      {"#D55E00", "9 4"},
      {"#009E73", "2 3"},
      {"#CC79A7", "10 3 2 3"},
      {"#E69F00", "5 2"},
      {"#56B4E9", "12 3 2 3 2 3"},
      {"#F0E442", "1 3"},
  }};
  return kStyles[index % kStyles.size()];
}

std::string_view ReferenceDashesAt(std::size_t index) {
  static constexpr std::array<std::string_view, 7> kDashes = {
      "14 4 3 4",     "14 4 3 4 3 4", "22 4 3 4", "14 4 3 4 3 4 3 4",
      "22 4 3 4 3 4", "22 4 8 4",     "30 4 3 4"};
  return kDashes[index % kDashes.size()];
}

// ---------------------------------------------------------------------------------------------
// Axes and mapping

ValueAxis NiceAxis(std::optional<double> low, std::optional<double> high) {
  if (!low || !high || !std::isfinite(*low) || !std::isfinite(*high) || *low > *high) {
    return {.min = 0, .max = 1, .step = 0.2};
  }
  double from = *low, to = *high;
  if (!std::isfinite(to - from)) {  // the range itself is too large to hold
    from /= 4;
    to /= 4;
  }
  if (to - from <= std::abs(to) * 1e-12) {
    const double widen = std::abs(to) > 1 ? std::abs(to) * 0.1 : 1;
    from -= widen;
    to += widen;
  }
  const double raw = (to - from) / 6;
  const double magnitude = std::pow(10, std::floor(std::log10(raw)));
  const double ratio = raw / magnitude;
  const double step = magnitude * (ratio <= 1 ? 1 : ratio <= 2 ? 2 : ratio <= 5 ? 5 : 10);
  return {.min = std::floor(from / step) * step, .max = std::ceil(to / step) * step, .step = step};
}

double ChartX(const PlotArea& area, double frequencyHz) {
  return area.left + area.width * std::log10(frequencyHz / kChartFirstHz) /
                         std::log10(kChartLastHz / kChartFirstHz);
}

double ChartY(const PlotArea& area, const ValueAxis& axis, double value) {
  return area.top + area.height * (axis.max - value) / (axis.max - axis.min);
}

// ---------------------------------------------------------------------------------------------
// The chart

namespace {

constexpr std::string_view kSvgNamespace = "http://www.w3.org/2000/svg";
constexpr double kViewWidth = 720;
constexpr double kPlotLeft = 66;
constexpr double kPlotWidth = 590;
constexpr double kPlotHeight = 260;
constexpr double kLegendRow = 18;
constexpr double kLegendColumn = 300;

std::string Coordinate(double value) { return FixedText(value, 2); }

// The finite values' lowest and highest, of the curves on the first axis or on the second.
void Extremes(const ChartSpec& spec, bool secondAxis, std::optional<double>& low,
              std::optional<double>& high) {
  for (const ChartCurve& curve : spec.curves) {
    if (curve.secondAxis != secondAxis) continue;
    for (const double v : curve.values) {
      if (!std::isfinite(v)) continue;
      low = low ? std::min(*low, v) : v;
      high = high ? std::max(*high, v) : v;
    }
  }
}

// The path of one curve: M at the first point and after each gap, L between.
std::string CurvePath(const ChartSpec& spec, const ChartCurve& curve, const PlotArea& area,
                      const ValueAxis& axis) {
  std::string d;
  bool penDown = false;
  const std::size_t count = std::min(curve.values.size(), spec.frequenciesHz.size());
  for (std::size_t i = 0; i < count; ++i) {
    const double f = spec.frequenciesHz[i];
    const double v = curve.values[i];
    const double x = f > 0 && std::isfinite(f) ? ChartX(area, f) : NAN;
    const double y = std::isfinite(v) ? ChartY(area, axis, v) : NAN;
    if (!std::isfinite(x) || !std::isfinite(y)) {
      penDown = false;
      continue;
    }
    if (!d.empty()) d += ' ';
    d += penDown ? "L " : "M ";
    d += Coordinate(x) + "," + Coordinate(y);
    penDown = true;
  }
  return d;
}

std::string StrokeAttributes(std::size_t index, double width) {
  const CurveStyle style = CurveStyleAt(index);
  std::string out = " fill=\"none\" stroke=\"" + std::string(style.colour) + "\" stroke-width=\"" +
                    FixedText(width, 1) + "\"";
  if (!style.dashes.empty()) out += " stroke-dasharray=\"" + std::string(style.dashes) + "\"";
  return out;
}

std::string ReferenceStroke(const ChartReference& reference, std::size_t index) {
  const std::string_view colour =
      reference.curve ? CurveStyleAt(*reference.curve).colour : std::string_view("currentColor");
  return " stroke=\"" + std::string(colour) + "\" stroke-width=\"1.5\" stroke-dasharray=\"" +
         std::string(ReferenceDashesAt(index)) + "\"";
}

std::string Text(double x, double y, std::string_view anchor, const std::string& text,
                 std::string_view extra = "") {
  std::string out = "<text x=\"" + Coordinate(x) + "\" y=\"" + Coordinate(y) + "\"";
  if (!anchor.empty()) out += " text-anchor=\"" + std::string(anchor) + "\"";
  out += extra;
  return out + ">" + MarkupText(text) + "</text>\n";
}

// The tick values of `axis`, at most a hundred.
std::vector<double> Ticks(const ValueAxis& axis) {
  std::vector<double> ticks;
  const double first = std::ceil(axis.min / axis.step - 1e-9);
  for (int k = 0; k <= 100; ++k) {
    const double value = (first + k) * axis.step;
    if (value > axis.max + axis.step * 1e-9) break;
    ticks.push_back(value);
  }
  return ticks;
}

int DecimalsOf(double step) {
  return std::clamp(static_cast<int>(-std::floor(std::log10(step) + 1e-9)), 0, 12);
}

}  // namespace

std::string SvgChart(const ChartSpec& spec, SvgUse use) {
  const bool standalone = use == SvgUse::kStandalone;
  const std::size_t curveRows = (spec.curves.size() + 1) / 2;
  const std::size_t legendRows = curveRows + (spec.references.size() + 1) / 2;
  const double legendTop = standalone ? 40 : 14;
  const PlotArea area{.left = kPlotLeft,
                      .top = legendTop + static_cast<double>(legendRows) * kLegendRow + 8,
                      .width = kPlotWidth,
                      .height = kPlotHeight};
  const double viewHeight = area.top + area.height + 48;

  std::optional<double> low, high, low2, high2;
  Extremes(spec, false, low, high);
  for (const ChartReference& reference : spec.references) {
    if (!std::isfinite(reference.value)) continue;
    low = low ? std::min(*low, reference.value) : reference.value;
    high = high ? std::max(*high, reference.value) : reference.value;
  }
  Extremes(spec, true, low2, high2);
  const ValueAxis axis = NiceAxis(low, high);
  const bool secondAxis = std::any_of(spec.curves.begin(), spec.curves.end(),
                                      [](const ChartCurve& c) { return c.secondAxis; });
  const ValueAxis axis2 = NiceAxis(low2, high2);

  const std::string id = MarkupText(spec.kind);
  std::string out;
  // A page's HTML parser puts an inline svg into the SVG namespace by itself; the page then
  // names no address at all.
  out += standalone ? "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg xmlns=\"" +
                          std::string(kSvgNamespace) + "\""
                    : std::string("<svg");
  out +=
      " role=\"img\" viewBox=\"0 0 " + Coordinate(kViewWidth) + " " + Coordinate(viewHeight) + "\"";
  if (standalone) {
    out += " width=\"" + Coordinate(kViewWidth) + "\" height=\"" + Coordinate(viewHeight) + "\"";
  }
  out += " aria-labelledby=\"" + id + "-title " + id + "-desc\"";
  out += " data-x-min=\"" + FixedText(kChartFirstHz, 2) + "\" data-x-max=\"" +
         FixedText(kChartLastHz, 2) + "\" data-y-min=\"" + FixedText(axis.min, 12) +
         "\" data-y-max=\"" + FixedText(axis.max, 12) + "\"";
  if (secondAxis) {
    out += " data-y2-min=\"" + FixedText(axis2.min, 12) + "\" data-y2-max=\"" +
           FixedText(axis2.max, 12) + "\"";
  }
  if (!spec.valueUnit.empty()) out += " data-y-unit=\"" + MarkupText(spec.valueUnit) + "\"";
  if (secondAxis && !spec.secondUnit.empty()) {
    out += " data-y2-unit=\"" + MarkupText(spec.secondUnit) + "\"";
  }
  out += " data-plot=\"" + Coordinate(area.left) + " " + Coordinate(area.top) + " " +
         Coordinate(area.width) + " " + Coordinate(area.height) + "\"";
  out += " font-family=\"sans-serif\" font-size=\"12\">\n";
  out += "<title id=\"" + id + "-title\">" + MarkupText(spec.title) + "</title>\n";
  out += "<desc id=\"" + id + "-desc\">" + MarkupText(spec.description) + "</desc>\n";
  if (standalone) {
    out += "<rect width=\"100%\" height=\"100%\" fill=\"#ffffff\"/>\n";
    out += "<g fill=\"#000000\">\n" +
           Text(kViewWidth / 2, 24, "middle", spec.title, " font-size=\"15\"") + "</g>\n";
  }

  const double right = area.left + area.width;
  const double bottom = area.top + area.height;
  // The grid: a line at each of 1..9 times 10 and 100 Hz and at each value tick.
  out += "<g class=\"grid\" stroke=\"#8c8c8c\" stroke-opacity=\"0.45\" stroke-width=\"1\">\n";
  for (int decade = 10; decade <= 100; decade *= 10) {
    for (int k = 1; k <= 9; ++k) {
      const double x = ChartX(area, decade * k);
      out += "<line x1=\"" + Coordinate(x) + "\" y1=\"" + Coordinate(area.top) + "\" x2=\"" +
             Coordinate(x) + "\" y2=\"" + Coordinate(bottom) + "\"/>\n";
    }
  }
  const std::vector<double> ticks = Ticks(axis);
  for (const double tick : ticks) {
    const double y = ChartY(area, axis, tick);
    out += "<line x1=\"" + Coordinate(area.left) + "\" y1=\"" + Coordinate(y) + "\" x2=\"" +
           Coordinate(right) + "\" y2=\"" + Coordinate(y) + "\"/>\n";
  }
  out += "</g>\n";
  out += "<rect class=\"frame\" x=\"" + Coordinate(area.left) + "\" y=\"" + Coordinate(area.top) +
         "\" width=\"" + Coordinate(area.width) + "\" height=\"" + Coordinate(area.height) +
         "\" fill=\"none\" stroke=\"currentColor\" stroke-width=\"1\"/>\n";

  for (std::size_t i = 0; i < spec.references.size(); ++i) {
    const ChartReference& reference = spec.references[i];
    if (!std::isfinite(reference.value)) continue;
    const double y = ChartY(area, axis, reference.value);
    out += "<line class=\"reference\"";
    if (reference.design) out += " data-design=\"" + std::to_string(*reference.design) + "\"";
    out += " x1=\"" + Coordinate(area.left) + "\" y1=\"" + Coordinate(y) + "\" x2=\"" +
           Coordinate(right) + "\" y2=\"" + Coordinate(y) + "\"" + ReferenceStroke(reference, i) +
           "/>\n";
  }
  for (std::size_t i = 0; i < spec.curves.size(); ++i) {
    const ChartCurve& curve = spec.curves[i];
    const std::string d = CurvePath(spec, curve, area, curve.secondAxis ? axis2 : axis);
    if (d.empty()) continue;
    out += std::string("<path class=\"") + (curve.secondAxis ? "phase" : "curve") +
           "\" data-design=\"" + std::to_string(curve.design) + "\"" + StrokeAttributes(i, 2) +
           " d=\"" + d + "\"><title>" + MarkupText(curve.legend) + "</title></path>\n";
  }

  out += "<g class=\"labels\" fill=\"currentColor\">\n";
  // The legend: two entries a row, a sample of each curve's line before its text.
  for (std::size_t i = 0; i < spec.curves.size(); ++i) {
    const double x = area.left + static_cast<double>(i % 2) * kLegendColumn;
    const std::size_t row = i / 2;
    const double y = legendTop + static_cast<double>(row) * kLegendRow + 9;
    out += "<line x1=\"" + Coordinate(x) + "\" y1=\"" + Coordinate(y - 4) + "\" x2=\"" +
           Coordinate(x + 30) + "\" y2=\"" + Coordinate(y - 4) + "\"" + StrokeAttributes(i, 2.5) +
           "/>\n";
    out += Text(x + 36, y, "", spec.curves[i].legend);
  }
  // The reference lines' entries below the curves', two a row as well.
  for (std::size_t i = 0; i < spec.references.size(); ++i) {
    const double x = area.left + static_cast<double>(i % 2) * kLegendColumn;
    const std::size_t row = curveRows + i / 2;
    const double y = legendTop + static_cast<double>(row) * kLegendRow + 9;
    out += "<line x1=\"" + Coordinate(x) + "\" y1=\"" + Coordinate(y - 4) + "\" x2=\"" +
           Coordinate(x + 30) + "\" y2=\"" + Coordinate(y - 4) + "\"" +
           ReferenceStroke(spec.references[i], i) + "/>\n";
    out += Text(x + 36, y, "", spec.references[i].label);
  }
  const int decimals = DecimalsOf(axis.step);
  for (const double tick : ticks) {
    out += Text(area.left - 6, ChartY(area, axis, tick) + 4, "end", FixedText(tick, decimals));
  }
  const double middle = area.top + area.height / 2;
  out += Text(16, middle, "middle", spec.valueTitle,
              " transform=\"rotate(-90 16 " + Coordinate(middle) + ")\"");
  if (secondAxis) {
    const int decimals2 = DecimalsOf(axis2.step);
    for (const double tick : Ticks(axis2)) {
      out += Text(right + 6, ChartY(area, axis2, tick) + 4, "start", FixedText(tick, decimals2));
    }
    const double x = kViewWidth - 8;
    out += Text(x, middle, "middle", spec.secondTitle,
                " transform=\"rotate(90 " + Coordinate(x) + " " + Coordinate(middle) + ")\"");
  }
  for (const int hz : {10, 20, 50, 100, 200, 500}) {
    out += Text(ChartX(area, hz), bottom + 16, "middle", std::to_string(hz));
  }
  out += Text(area.left + area.width / 2, bottom + 38, "middle", "Frequency (Hz)");
  out += "</g>\n</svg>\n";
  return out;
}

}  // namespace orvanto::calc
