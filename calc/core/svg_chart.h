#pragma once
// Line charts as SVG, over the curves' frequencies 10 to 999 Hz, for --plot and --report; and
// the escaping of text from outside for XML and HTML.
//
// The mapping from a point (f in Hz, v in the value's unit) to the SVG's user coordinates, with
// the plot area's corner (left, top) and size (width, height) and the value axis from min to
// max:
//
//   x = left + width * log10(f / 10) / log10(999 / 10)
//   y = top + height * (max - v) / (max - min)
//
// The svg element states all of it: data-x-min="10" data-x-max="999", data-y-min, data-y-max
// and data-plot="left top width height"; a chart with a second value axis on the right (the
// impedance's phase) gives its range as data-y2-min and data-y2-max; data-y-unit and
// data-y2-unit name the axes' units. Coordinates are written
// with two decimals, so that a point read back lies within 0.005 of where the value maps.
// Each curve is one path of absolute M and L commands, "M x,y L x,y ...", class "curve" (a
// curve on the second axis: class "phase") and data-design the design's index; a value that is
// not finite leaves a gap in the path (the next point starts with M), never a coordinate. A
// reference line is a line of class "reference" at its value's y, with data-design when it is
// one design's.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvanto::calc {

// The lowest and highest frequency the curves are drawn at.
inline constexpr double kChartFirstHz = 10;
inline constexpr double kChartLastHz = 999;

// The plot area in the SVG's user units.
struct PlotArea {
  double left = 0, top = 0, width = 0, height = 0;
};

// The value axis: from min to max, a label and grid line every `step` from `first`.
struct ValueAxis {
  double min = 0, max = 1;
  double step = 1;
};

// The axis for values from `low` to `high`: "nice" ticks (1, 2 or 5 times a power of ten),
// about five to ten of them, the range rounded out to whole steps. A range of one value, or of
// none (no finite value), is widened so that it has a height.
ValueAxis NiceAxis(std::optional<double> low, std::optional<double> high);

// The mapping of the head of this file; x of a frequency, y of a value on `axis`.
double ChartX(const PlotArea& area, double frequencyHz);
double ChartY(const PlotArea& area, const ValueAxis& axis, double value);

// One curve: its values at the chart's frequencies, its legend text, and which design it
// belongs to. Curves are styled in their order: each gets a colour of the Okabe-Ito palette,
// which stays apart for colour-blind readers, and a dash pattern, which stays apart in grey.
struct ChartCurve {
  std::string legend;  // text from outside allowed: it is escaped
  int design = 0;
  std::vector<double> values;
  bool secondAxis = false;
};

// A horizontal line across the plot at a value, such as a design's Xmax: in the colour of the
// curve at `curve` (of the text when none), and in a dash pattern of its own, which no curve
// has and no other line of the chart (ReferenceDashesAt). `design` is the design it belongs
// to, none when it is several designs' line.
struct ChartReference {
  double value = 0;
  std::string label;  // text from outside allowed: it is escaped
  std::optional<int> design;
  std::optional<std::size_t> curve;
};

struct ChartSpec {
  std::string kind;         // data-chart: response, spl, max-spl, ...
  std::string title;        // the heading, and the svg's <title>
  std::string description;  // the svg's <desc>: the key figures in words
  std::string valueTitle;   // the value axis's title with its unit: "SPL (dB)"
  std::string secondTitle;  // the second axis's, when a curve is on it
  std::string valueUnit;    // the values' unit alone, "dB" (data-y-unit; "" for none)
  std::string secondUnit;   // the second axis's (data-y2-unit)
  std::vector<double> frequenciesHz;
  std::vector<ChartCurve> curves;
  // Horizontal lines across the plot (Xmax), each with its label in the legend.
  std::vector<ChartReference> references;
};

// The chart as one svg element: for a page (inline: no XML declaration, no namespace, which the
// page's parser gives it, and no visible heading, which the page's figure caption gives) or as
// a standalone file (XML declaration, namespace, the heading drawn at the top). The x axis's title
// "Frequency (Hz)" is its last text element.
enum class SvgUse { kInline, kStandalone };
std::string SvgChart(const ChartSpec& spec, SvgUse use);

// Text for XML and HTML: & < > " ' as character references, bytes that are no UTF-8 and
// characters XML does not allow (C0 controls other than tab, newline and carriage return) as
// U+FFFD, so that any text is shown as it is and leaves the markup well-formed.
std::string MarkupText(std::string_view text);

// A number with at most `decimals` decimals, without trailing zeros: "12.5", "-3", "0.25".
std::string FixedText(double value, int decimals);

// The colour and the dash pattern of the curve at `index` (SVG's stroke-dasharray; "" solid).
struct CurveStyle {
  std::string_view colour;
  std::string_view dashes;
};
CurveStyle CurveStyleAt(std::size_t index);

// The dash pattern of the reference line at `index`: long dashes broken by dots, apart from
// every curve's.
std::string_view ReferenceDashesAt(std::size_t index);

}  // namespace orvanto::calc
