// The chart as orvanto-calc writes it: a process that links no Qt library and writes the
// chart of a record kept in a file (chart_record_file.h) through the loader and the module.
//
//   chart_image_child RECORD_FILE OUT.png
//
// Exit status 0 when the image is written, 1 with the loader's message on standard error when
// not, 2 when the record cannot be read.

#include <cstdio>
#include <string>

#include "calc/core/chart_image.h"
#include "tests/calc/chart_png/chart_record_file.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s RECORD_FILE OUT.png\n", argv[0]);
    return 2;
  }
  orvanto::DesignRecord record;
  if (!orvanto::test::ReadChartRecord(argv[1], record)) {
    std::fprintf(stderr, "cannot read the record %s\n", argv[1]);
    return 2;
  }
  const std::string failure = orvanto::calc::WriteChartImage(record, argv[2]);
  if (!failure.empty()) {
    std::fprintf(stderr, "%s\n", failure.c_str());
    return 1;
  }
  return 0;
}
