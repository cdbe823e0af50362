// calc/core/chart_image.h
#pragma once
#include <string>
#include "design/design_record.h"
namespace orvanto::calc {
// Paints the main window's response chart for `record` (its display flags decide output or
// power) into a PNG file at `path`. Returns an empty string on success, else a message.
std::string WriteChartImage(const DesignRecord& record, const std::string& path);
// The same chart as the PNG's bytes in `png`, painted into a file in memory.
std::string ChartImageBytes(const DesignRecord& record, std::string& png);
}  // namespace orvanto::calc
