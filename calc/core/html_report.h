#pragma once
// The report a browser opens (--report) and the charts on their own (--plot): one
// self-contained HTML page of one or more designs side by side, with the inputs, the results or
// each stop, the analysis's summary, the box and its cut list, six charts as inline SVG
// (svg_chart.h), the main window's chart as an embedded PNG, a drawing of the box, and a footer
// with the version and the command line that rebuilds the page. Nothing in it is fetched from
// anywhere, and it reads whole without its script.
//
// The page's structure, as orvanto-calc(1) describes it under "REPORT": each chart a
// <figure class="chart" data-chart="KIND"> opening with its <figcaption>, then its svg; the
// window's chart a <figure class="window-chart"> with a data: image; the box a
// <figure class="box-drawing">; the designs in the columns of <table class="designs">, a stop's
// message in an element of class "stopped"; <footer> with <code class="command">.

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "calc/core/run.h"
#include "calc/core/svg_chart.h"

namespace orvanto::calc {

// One design of the report: how the legends and the columns name it, the run's outcome, and
// the main window's chart as PNG bytes ("" for none).
struct ReportDesign {
  std::string name;
  const RunOutcome* outcome = nullptr;
  std::string chartPng;
};

// The charts, as --plot names them, in the page's order.
inline constexpr std::array<std::string_view, 6> kChartKinds = {
    "response", "spl", "max-spl", "excursion", "impedance", "group-delay"};
bool IsChartKind(std::string_view kind);

// The chart `kind` of the designs that ran through (a stopped one has no curves; its stop is in
// the description); nullopt when none of them has its curves (the impedance without Re).
std::optional<ChartSpec> ReportChart(std::string_view kind,
                                     const std::vector<ReportDesign>& designs);

// A drawing of the box of `outcome` (its box calculator's size, and with panels the walls and
// the drivers' cut-outs): the front and the side view to one scale, with dimension lines.
// "" when the run has no box or its size is not finite and above 0.
std::string BoxDrawingSvg(const RunOutcome& outcome);

// The page. `commandLine` is shown as it is given (ShellCommand's text).
std::string HtmlReport(const std::vector<ReportDesign>& designs, std::string_view version,
                       std::string_view commandLine);

// The arguments as a POSIX shell reads them back: each one that is not plain (letters, digits
// and - _ . / = : , + @ %) in single quotes, a quote in it as '\''.
std::string ShellCommand(const std::vector<std::string>& arguments);

// RFC 4648 base64, with padding.
std::string Base64(std::string_view bytes);

}  // namespace orvanto::calc
