// Whole orvanto-calc runs beside /bin/true, all timed in turn in the same run: what a script
// pays for each call. A forward run of the defaults without a chart (its results printed to
// /dev/null), and a chart run in each display (--chart, and --chart --power), which loads the
// chart module with Qt; and --report of one design and of three compared, which paint the
// window's chart too, and whose sizes are printed after the times. Time runs from just before a
// child is spawned to its reaping, teardown included (monotonic clock); memory is its peak resident
// set (wait4's ru_maxrss).
//
//   calc_run_bench [--runs N] [--warmup N]              the five runs and /bin/true
//   calc_run_bench [--runs N] [--warmup N] -- ARGS...   orvanto-calc ARGS and /bin/true
//
// The figures are printed; nothing passes or fails on them.

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/process.h"

namespace {

using orvanto::bench::ParseCount;
using orvanto::bench::SpreadOf;

struct Contender {
  std::string name;
  std::vector<std::string> argv;
  std::vector<double> ms, mb;
};

void PrintRow(const std::string& name, const std::vector<double>& ms,
              const std::vector<double>& mb) {
  const auto t = SpreadOf(ms);
  const auto m = SpreadOf(mb);
  std::printf("  %-44s %7.2f [%6.2f .. %6.2f]", name.c_str(), t.median, t.min, t.max);
  if (!mb.empty()) std::printf("   %6.1f [%5.1f .. %5.1f]", m.median, m.min, m.max);
  std::printf("\n");
}

int Run(std::vector<Contender> contenders, int runs, int warmup) {
  contenders.push_back({"/bin/true", {"/bin/true"}, {}, {}});
  const std::size_t n = contenders.size();
  for (int round = 0; round < warmup + runs; ++round) {
    // Each round runs them all, starting with another each time, so none always follows another.
    for (std::size_t k = 0; k < n; ++k) {
      Contender& c = contenders[(static_cast<std::size_t>(round) + k) % n];
      const auto figures = orvanto::bench::RunProcess(c.argv);
      if (!figures) return 1;
      if (round < warmup) continue;
      c.ms.push_back(figures->wallMs);
      c.mb.push_back(figures->peakMb);
    }
  }

  std::printf("Whole processes, %d runs each after %d warm-up, in turn (median [min .. max])\n\n",
              runs, warmup);
  std::printf("  %-44s %-28s   %s\n", "", "wall ms", "peak memory MB");
  for (const Contender& c : contenders) PrintRow(c.name, c.ms, c.mb);
  std::printf("\nAbove /bin/true, round by round (ms):\n");
  const Contender& yardstick = contenders.back();
  for (std::size_t k = 0; k + 1 < n; ++k) {
    std::vector<double> above;
    for (std::size_t i = 0; i < contenders[k].ms.size(); ++i) {
      above.push_back(contenders[k].ms[i] - yardstick.ms[i]);
    }
    PrintRow(contenders[k].name, above, {});
  }
  return 0;
}

}  // namespace

int main(int argc, char* argv[]) {
  int runs = 51;
  int warmup = 3;
  std::vector<std::string> args;
  bool ownArgs = false;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--runs") == 0 && i + 1 < argc) {
      runs = ParseCount(argv[++i], 1, 10000);
    } else if (std::strcmp(argv[i], "--warmup") == 0 && i + 1 < argc) {
      warmup = ParseCount(argv[++i], 0, 100);
    } else if (std::strcmp(argv[i], "--") == 0) {
      args.assign(argv + i + 1, argv + argc);
      ownArgs = true;
      break;
    } else {
      std::fprintf(stderr, "usage: %s [--runs N] [--warmup N] [-- ARGS...]\n", argv[0]);
      return 2;
    }
  }
  const std::string calc = ORVANTO_CALC_EXECUTABLE;
  if (ownArgs) {
    std::vector<std::string> command = {calc};
    command.insert(command.end(), args.begin(), args.end());
    std::string name = "orvanto-calc";
    for (const std::string& arg : args) name += " " + arg;
    return Run({{name, command, {}, {}}}, runs, warmup);
  }

  char folder[] = "/tmp/calc_run_bench.XXXXXX";
  if (mkdtemp(folder) == nullptr) {
    std::perror("calc_run_bench: a folder for the images");
    return 1;
  }
  const std::string output = std::string(folder) + "/output.png";
  const std::string power = std::string(folder) + "/power.png";
  const std::string one = std::string(folder) + "/one.html";
  const std::string three = std::string(folder) + "/three.html";
  std::vector<std::string> designs;
  for (const char* text :
       {"fs = 30\nqtc = 0.6\n", "fs = 30\nqtc = 0.707\n", "fs = 30\nqtc = 1\n"}) {
    designs.push_back(std::string(folder) + "/design" + std::to_string(designs.size()) + ".toml");
    std::ofstream(designs.back()) << text;
  }
  const int status =
      Run({{"forward run, no chart", {calc}, {}, {}},
           {"--chart (output response)", {calc, "--chart", output}, {}, {}},
           {"--chart --power (power response)", {calc, "--chart", power, "--power"}, {}, {}},
           {"--report, one design, --re",
            {calc, "--design", designs[0], "--re", "5.6", "--report", one},
            {},
            {}},
           {"--report, three designs, --re",
            {calc, "--design", designs[0], "--design", designs[1], "--design", designs[2], "--re",
             "5.6", "--report", three},
            {},
            {}}},
          runs, warmup);
  std::error_code error;
  std::printf("\nReport size: one design %ju bytes, three designs %ju bytes\n",
              static_cast<std::uintmax_t>(std::filesystem::file_size(one, error)),
              static_cast<std::uintmax_t>(std::filesystem::file_size(three, error)));
  std::filesystem::remove_all(folder, error);
  return status;
}
