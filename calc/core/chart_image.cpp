// Stand-in until the chart painter module is built: every chart request is refused.

#include "calc/core/chart_image.h"

namespace orvanto::calc {

std::string WriteChartImage(const DesignRecord& /*record*/, const std::string& /*path*/) {
  return "the chart painter is not built yet";
}

}  // namespace orvanto::calc
