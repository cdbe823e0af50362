#pragma once
// The chart module (calc/chart_png/) and its loader (chart_image.cpp): the module's one entry
// point, which both sides declare from here, and where the loader looks for the module. The
// module carries Qt and is loaded only when a chart is asked for, so that a run without a chart
// loads no Qt library at all.

#include <cstddef>
#include <string>
#include <vector>

#include "design/design_record.h"

// The module's entry point. It paints the chart for the `recordSize` bytes of DesignRecord at
// `record` into a PNG file at `path` and returns 0; on a failure it returns 1 with a message in
// `message`, cut to fit `messageCapacity` bytes with its terminating zero. No exception leaves
// it.
extern "C" __attribute__((visibility("default"))) int orvanto_write_chart_png(
    unsigned interfaceVersion, const orvanto::DesignRecord* record, std::size_t recordSize,
    const char* path, char* message, std::size_t messageCapacity);

namespace orvanto::calc {

using ChartModuleEntry = decltype(&orvanto_write_chart_png);
inline constexpr const char* kChartModuleEntry = "orvanto_write_chart_png";

// Raised whenever the entry point's arguments or the design record change, so that a module of
// another build refuses the call instead of reading a record laid out differently.
inline constexpr unsigned kChartModuleInterface = 1;

// The message buffer the loader hands the module: room for a path of PATH_MAX bytes and words.
inline constexpr std::size_t kChartMessageCapacity = 4096 + 512;

// The module's file in its fixed places, relative to the running executable (its real path,
// /proc/self/exe): where an install puts it, then where the build tree has it. Empty when the
// executable's path cannot be read.
std::vector<std::string> ChartModulePaths();

// WriteChartImage with the module at `modulePath` (an absolute path).
std::string WriteChartImageWith(const std::string& modulePath, const DesignRecord& record,
                                const std::string& path);

}  // namespace orvanto::calc
