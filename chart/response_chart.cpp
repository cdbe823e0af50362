// The response chart. Positions are device pixels of the main window's client area, fixed
// whatever the window's size; the drawing order decides what covers what (the grid covers the
// frame's inner edges, the legend texts cover the curves behind them).

#include "chart/response_chart.h"

#include <array>
#include <charconv>
#include <cmath>
#include <string>
#include <string_view>

#include "design/number_text.h"

namespace orvanto {
namespace chart {

int ToPixel(double value) {
  // Every finite value strictly between these two truncates to an int.
  constexpr double kBelowInt = static_cast<double>(std::numeric_limits<int>::min()) - 1.0;
  constexpr double kAboveInt = static_cast<double>(std::numeric_limits<int>::max()) + 1.0;
  if (!std::isfinite(value) || value <= kBelowInt || value >= kAboveInt) return kOffPlot;
  return static_cast<int>(value);
}

// Two decades over 670 pixels from x 70: 335 pixels per decade.
int FrequencyToX(double hz) { return ToPixel((std::log10(hz) - 1) * 0.5 * 670 + 70); }

// 5 pixels per dB. The level is truncated before it is turned upside down, which puts 0 dB one
// pixel below its grid line.
int OutputLevelToY(double db) { return ToPixel(1 - std::trunc((db + 25) * 5 - 490)); }

// 150 dB over 250 pixels, with the factor rounded as the chart has always used it.
int PowerLevelToY(double db) { return ToPixel(490 - db * 1.666666666); }

bool InPlotBand(int y) { return 240 < y && y < 490; }

}  // namespace chart

namespace {

constexpr COLORREF kPlotColour = RGB(150, 150, 255);
constexpr COLORREF kFrameColour = RGB(0, 0, 0);
constexpr COLORREF kGridColour = RGB(220, 220, 220);
constexpr COLORREF kRedColour = RGB(220, 0, 0);
constexpr COLORREF kGreenColour = RGB(100, 250, 40);
constexpr COLORREF kLabelBackground = RGB(200, 200, 200);

constexpr int kPlotLeft = 70;
constexpr int kPlotRight = 740;
constexpr int kPlotTop = 240;
constexpr int kPlotBottom = 490;
constexpr int kGridStep = 25;
constexpr int kCentreX = 405;  // 100 Hz

constexpr std::string_view kOutputTitle = "Freqency Response: Output vs. Frequency";
constexpr std::string_view kPowerTitle = "Power Response: Power vs. Frequency";

struct FrequencyLabel {
  int hz;
  std::string_view text;
};
constexpr std::array<FrequencyLabel, 5> kFrequencyLabels{{
    {10, "10"},
    {50, "50"},
    {100, "100"},
    {500, "500"},
    {1000, "1000"},
}};

// From the bottom grid line up.
constexpr std::array<std::string_view, 11> kOutputLevelLabels{"-25", "-20", "-15", "-10", "-5", "0",
                                                              "5",   "10",  "15",  "20",  "25"};
constexpr std::array<std::string_view, 11> kPowerLevelLabels{"0",  "15",  "30",  "45",  "60", "75",
                                                             "90", "105", "120", "135", "150"};

using Pixels = std::array<int, kCurvePoints>;

void MapFrequencies(Pixels& xs) {
  for (int i = 0; i < kCurvePoints; ++i) xs[i] = chart::FrequencyToX(i + kFirstCurveHz);
}

template <typename LevelToY>
void MapLevels(const Curve& levels, LevelToY levelToY, Pixels& ys) {
  for (int i = 0; i < kCurvePoints; ++i) ys[i] = levelToY(levels[i]);
}

// A segment is drawn only when both its ends lie inside the band; each starts with its own
// MoveTo, so a point off the band leaves a gap on either side of it and nothing is clipped.
void DrawCurve(CDC& dc, const Pixels& xs, const Pixels& ys) {
  for (int i = 0; i + 1 < kCurvePoints; ++i) {
    dc.MoveTo(xs[i], ys[i]);
    if (chart::InPlotBand(ys[i]) && chart::InPlotBand(ys[i + 1])) dc.LineTo(xs[i + 1], ys[i + 1]);
  }
}

void DrawLegendLine(CDC& dc, int y) {
  dc.MoveTo(550, y);
  dc.LineTo(590, y);
}

void DrawGrid(CDC& dc) {
  // 10, 20, ... 100 Hz, then 200, 300, ... 1000 Hz.
  for (int decade = 10; decade <= 100; decade *= 10) {
    for (int step = decade == 10 ? 1 : 2; step <= 10; ++step) {
      const int x = chart::FrequencyToX(static_cast<double>(step) * decade);
      dc.MoveTo(x, kPlotTop);
      dc.LineTo(x, kPlotBottom);
    }
  }
  for (int y = kPlotBottom; y >= kPlotTop; y -= kGridStep) {
    dc.MoveTo(kPlotLeft, y);
    dc.LineTo(kPlotRight, y);
  }
}

void DrawLabels(CDC& dc, bool output) {
  dc.SetBkColor(kLabelBackground);
  dc.SetTextAlign(TA_CENTER | TA_TOP);
  for (const FrequencyLabel& label : kFrequencyLabels) {
    dc.TextOut(chart::FrequencyToX(label.hz), 495, label.text);
  }
  dc.TextOut(kCentreX, 515, "Frequency(Hz)");
  dc.TextOut(kCentreX, 210, output ? kOutputTitle : kPowerTitle);

  dc.SetTextAlign(TA_RIGHT | TA_TOP);
  const auto& levels = output ? kOutputLevelLabels : kPowerLevelLabels;
  for (std::size_t k = 0; k < levels.size(); ++k) {
    dc.TextOut(60, 485 - kGridStep * static_cast<int>(k), levels[k]);
  }
  dc.TextOut(40, 360, "dB");
}

}  // namespace

void DrawResponseChart(CDC& dc, const DesignRecord& record) {
  const bool calculated = record.m_bCalculated == 1;
  const bool showOutput = record.m_bShowOutput == 1;
  const bool showPower = record.m_bShowPower == 1;

  CPen plotPen;
  CPen framePen;
  CPen gridPen;
  CPen redPen;
  CPen greenPen;
  plotPen.CreatePen(PS_SOLID, 1, kPlotColour);
  framePen.CreatePen(PS_SOLID, 1, kFrameColour);
  gridPen.CreatePen(PS_SOLID, 1, kGridColour);
  redPen.CreatePen(PS_SOLID, 2, kRedColour);
  greenPen.CreatePen(PS_SOLID, 2, kGreenColour);

  CPen* previousPen = dc.SelectObject(&plotPen);
  // The plot area, x 70..740 and y 240..489: the pixels of 671 one-pixel columns in the plot
  // pen, filled as one rectangle (column by column they cost more than the rest of the chart).
  dc.FillSolidRect(kPlotLeft, kPlotTop, kPlotRight - kPlotLeft + 1, kPlotBottom - kPlotTop,
                   kPlotColour);

  // The frame runs one pixel outside the plot at the left and bottom; the grid then covers its
  // inner edges.
  dc.SelectObject(&framePen);
  dc.MoveTo(kPlotLeft, kPlotTop);
  dc.LineTo(kPlotLeft, kPlotBottom);
  dc.LineTo(kPlotRight, kPlotBottom);
  dc.LineTo(kPlotRight, kPlotBottom + 1);
  dc.LineTo(kPlotLeft - 1, kPlotBottom + 1);
  dc.LineTo(kPlotLeft - 1, kPlotTop);

  dc.SelectObject(&gridPen);
  DrawGrid(dc);

  dc.SelectObject(&framePen);
  DrawLabels(dc, showOutput);

  Pixels xs{};
  Pixels ys{};
  dc.SelectObject(&redPen);
  if (showOutput) {
    MapFrequencies(xs);
    MapLevels(record.m_responseDb, chart::OutputLevelToY, ys);
    if (calculated) DrawCurve(dc, xs, ys);
  }
  if (showPower) {
    dc.SetTextAlign(TA_LEFT | TA_TOP);
    dc.SetBkColor(kPlotColour);
    dc.SelectObject(&greenPen);
    MapFrequencies(xs);
    MapLevels(record.m_displacementSpl, chart::PowerLevelToY, ys);
    if (calculated) {
      DrawCurve(dc, xs, ys);
      DrawLegendLine(dc, 427);
      dc.TextOut(600, 417, "Displacement Limit");
    }
    dc.SelectObject(&redPen);
    MapLevels(record.m_thermalSpl, chart::PowerLevelToY, ys);
    if (calculated) {
      DrawCurve(dc, xs, ys);
      DrawLegendLine(dc, 452);
      dc.TextOut(600, 442, "Thermal Limit");
    }
  }

  dc.SelectObject(previousPen);
  greenPen.DeleteObject();
  redPen.DeleteObject();
  gridPen.DeleteObject();
  framePen.DeleteObject();
  plotPen.DeleteObject();
}

std::string_view ResponseChartTitle(const DesignRecord& record) {
  return record.m_bShowOutput == 1 ? kOutputTitle : kPowerTitle;
}

namespace {

// A frequency as a screen reader hears it: three significant digits, whole hertz from 1 kHz,
// and the fields' own text for zero and for values that are not finite or beyond any chart.
std::string SpokenHertz(float hz) {
  if (!std::isfinite(hz) || hz == 0 || std::fabs(hz) >= 1e6F) return FormatFloat(hz);
  std::array<char, 32> text{};
  const auto written =
      std::fabs(hz) >= 1000
          ? std::to_chars(text.begin(), text.end(), hz, std::chars_format::fixed, 0)
          : std::to_chars(text.begin(), text.end(), hz, std::chars_format::general, 3);
  return std::string(text.begin(), written.ptr);
}

}  // namespace

// The curves are those that DrawResponseChart draws.
std::string DescribeResponseChart(const DesignRecord& record) {
  if (record.m_bCalculated != 1) return "No curve yet";
  const bool output = record.m_bShowOutput == 1;
  const bool power = record.m_bShowPower == 1;
  if (!output && !power) return "No curve shown";
  const std::string_view curves = !output ? "Displacement limit and thermal limit"
                                  : power ? "Output response, displacement limit and thermal limit"
                                          : "Output response";
  return std::string(curves) + ", 10 to 999 Hz; F3 " + SpokenHertz(record.m_fF3) + " Hz";
}

void DrawMinimisedIcon(CDC& dc, int clientWidth, int clientHeight, HICON icon) {
  // Widened, so that no client size overflows; the quotient always fits an int again.
  const long long iconWidth = GetSystemMetrics(SM_CXICON);
  const long long iconHeight = GetSystemMetrics(SM_CYICON);
  const auto x = static_cast<int>((clientWidth - iconWidth + 1) / 2);
  const auto y = static_cast<int>((clientHeight - iconHeight + 1) / 2);
  dc.DrawIcon(x, y, icon);
}

}  // namespace orvanto
