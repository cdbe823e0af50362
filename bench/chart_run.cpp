// A chart run as a whole process, the work of `orvanto-calc --chart FILE` without its options:
// the start-up design calculated, then its chart written through the chart module. No Qt
// library is linked; the module brings Qt in when the chart is painted.
//
//   chart_run [--power] FILE.png

#include <cstdio>
#include <cstring>
#include <string>

#include "calc/core/chart_image.h"
#include "design/calculation.h"
#include "design/design_record.h"

int main(int argc, char** argv) {
  const bool power = argc == 3 && std::strcmp(argv[1], "--power") == 0;
  if (argc != (power ? 3 : 2)) {
    std::fprintf(stderr, "usage: %s [--power] FILE.png\n", argv[0]);
    return 2;
  }
  orvanto::DesignRecord record;
  record.SetDefaults();
  record.m_bShowOutput = power ? 0 : 1;
  record.m_bShowPower = power ? 1 : 0;
  orvanto::RunCalculation(record);
  const std::string failure = orvanto::calc::WriteChartImage(record, argv[argc - 1]);
  if (!failure.empty()) {
    std::fprintf(stderr, "chart_run: %s\n", failure.c_str());
    return 2;
  }
  return 0;
}
