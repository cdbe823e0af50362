// One run of orvanto-calc as a whole process beside /bin/true, timed in turn in the same run:
// what a script pays for each call. Time runs from just before the spawn to the reaping of the
// child (monotonic clock); memory is the child's peak resident set (wait4's ru_maxrss).
//
//   calc_run_bench [--runs N] [--warmup N] [-- ARGS...]
//
// Without ARGS the run is a forward run of the defaults with its results printed (to
// /dev/null); ARGS replace that, e.g. `-- --qtc 0.8 --json`. The figures are printed; nothing
// passes or fails on them.

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "bench/measure.h"

extern char** environ;

namespace {

using orvanto::bench::MonotonicNs;
using orvanto::bench::Spread;
using orvanto::bench::SpreadOf;

struct Sample {
  double ms;
  double peakMb;
};

// Spawns `args` with standard output and error on /dev/null and reaps it.
std::optional<Sample> TimeOnce(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  const long long start = MonotonicNs();
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return std::nullopt;
  int status = 0;
  rusage usage{};
  if (wait4(pid, &status, 0, &usage) != pid) return std::nullopt;
  const long long end = MonotonicNs();
  if (!WIFEXITED(status)) return std::nullopt;
  return Sample{static_cast<double>(end - start) / 1e6,
                static_cast<double>(usage.ru_maxrss) / 1024};
}

void PrintRow(const char* what, const Spread& s, const char* unit) {
  std::printf("%-34s median %9.3f %s   min %9.3f   max %9.3f\n", what, s.median, unit, s.min,
              s.max);
}

}  // namespace

int main(int argc, char** argv) {
  int runs = 101;
  int warmup = 5;
  std::vector<std::string> calc = {ORVANTO_CALC_EXECUTABLE};
  bool ownArgs = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--runs" && i + 1 < argc) {
      runs = std::max(1, std::atoi(argv[++i]));
    } else if (arg == "--warmup" && i + 1 < argc) {
      warmup = std::max(0, std::atoi(argv[++i]));
    } else if (arg == "--") {
      calc.insert(calc.end(), argv + i + 1, argv + argc);
      ownArgs = true;
      break;
    } else {
      std::fprintf(stderr, "usage: calc_run_bench [--runs N] [--warmup N] [-- ARGS...]\n");
      return 2;
    }
  }
  const std::vector<std::string> yardstick = {"/bin/true"};

  std::vector<double> calcMs, trueMs, differenceMs, calcMb, trueMb;
  for (int i = -warmup; i < runs; ++i) {
    const auto a = TimeOnce(calc);
    const auto b = TimeOnce(yardstick);
    if (!a || !b) {
      std::fprintf(stderr, "calc_run_bench: a child could not be run\n");
      return 1;
    }
    if (i < 0) continue;
    calcMs.push_back(a->ms);
    trueMs.push_back(b->ms);
    differenceMs.push_back(a->ms - b->ms);
    calcMb.push_back(a->peakMb);
    trueMb.push_back(b->peakMb);
  }

  std::printf("orvanto-calc %s beside /bin/true, %d runs each in turn (%d warm-up)\n",
              ownArgs ? "with the given options" : "forward run of the defaults", runs, warmup);
  PrintRow("orvanto-calc wall time", SpreadOf(calcMs), "ms");
  PrintRow("/bin/true wall time", SpreadOf(trueMs), "ms");
  PrintRow("difference, run by run", SpreadOf(differenceMs), "ms");
  PrintRow("orvanto-calc peak memory", SpreadOf(calcMb), "MB");
  PrintRow("/bin/true peak memory", SpreadOf(trueMb), "MB");
  return 0;
}
