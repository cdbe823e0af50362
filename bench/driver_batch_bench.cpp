// The batch over a driver database beside the CSV batch of the same drivers: orvanto-calc
// --batch over a generated database of 10^5 drivers (bench/driver_rows.h) with --qtc 0.707, and
// over the CSV file of those drivers, as whole processes with the results on /dev/null, on one
// thread and on every processor: the median wall time, the peak memory and the ratio.
//
//   driver_batch_bench [--runs N] [--drivers N]
//
// The figures are printed; nothing passes or fails on them.

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench/driver_rows.h"
#include "bench/process.h"
#include "calc/core/batch.h"

namespace {

using namespace orvanto;

struct Figures {
  double ms;      // median wall time
  double peakMb;  // the largest peak
};

Figures Time(const std::vector<std::string>& argv, int runs) {
  std::vector<double> times;
  double peak = 0;
  for (int r = 0; r < runs; ++r) {
    const auto run = bench::RunProcess(argv);
    if (!run) std::exit(1);
    times.push_back(run->wallMs);
    peak = std::max(peak, run->peakMb);
  }
  return {bench::SpreadOf(times).median, peak};
}

}  // namespace

int main(int argc, char** argv) {
  int runs = 5;
  int drivers = 100'000;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--runs") == 0 && i + 1 < argc) {
      runs = bench::ParseCount(argv[++i], 1, 1000);
    } else if (std::strcmp(argv[i], "--drivers") == 0 && i + 1 < argc) {
      drivers = bench::ParseCount(argv[++i], 1, 10'000'000);
    } else {
      std::fprintf(stderr, "usage: %s [--runs N] [--drivers N]\n", argv[0]);
      return 2;
    }
  }
  char folder[] = "/tmp/driver_batch_bench.XXXXXX";
  if (mkdtemp(folder) == nullptr) {
    std::perror("driver_batch_bench: a folder for the files");
    return 1;
  }
  const std::string csv = std::string(folder) + "/drivers.csv";
  const std::string database = std::string(folder) + "/drivers.xml";
  bench::WriteDrivers(csv, drivers);
  bench::WriteDriverDatabase(database, drivers);
  std::printf(
      "%d drivers, orvanto-calc --batch FILE --threads T > /dev/null (median of %d runs; peak "
      "memory the largest)\n\n",
      drivers, runs);
  std::printf("  %8s %14s %14s %8s %16s %16s\n", "threads", "CSV ms", "database ms", "ratio",
              "CSV peak MB", "database peak MB");
  const unsigned all = calc::AvailableProcessors();
  for (const unsigned threads : {1u, all}) {
    const std::string t = std::to_string(threads);
    const Figures fromCsv = Time({ORVANTO_CALC_EXECUTABLE, "--batch", csv, "--threads", t}, runs);
    const Figures fromDatabase = Time(
        {ORVANTO_CALC_EXECUTABLE, "--batch", database, "--qtc", "0.707", "--threads", t}, runs);
    std::printf("  %8u %14.1f %14.1f %8.2f %16.1f %16.1f\n", threads, fromCsv.ms, fromDatabase.ms,
                fromDatabase.ms / fromCsv.ms, fromCsv.peakMb, fromDatabase.peakMb);
  }
  std::remove(csv.c_str());
  std::remove(database.c_str());
  rmdir(folder);
  return 0;
}
