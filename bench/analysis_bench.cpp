// Analysis benchmark: what the analysis at the amplifier costs. First whole orvanto-calc runs
// in turn: a plain forward run, the same run with the analysis (--re, --watts, a transform),
// and with its curves written too (--analysis FILE). Then orvanto-calc --batch on 10^6 drivers
// written here, with and without the analysis's columns (watts, drivers, qb, isobaric), on one
// thread and on every processor, results on /dev/null: rows a second and peak memory; then the
// same rows with the impedance and a transform (--re --le --lt-f0 --lt-q), as CSV and as JSON
// lines, whose summaries need the most work. --before times another orvanto-calc (an older
// build, say) on the same files in turn with this one.
//
//   analysis_bench [--runs N] [--batch-runs N] [--before ORVANTO_CALC]
//
// The figures are printed; nothing passes or fails on them.

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "bench/driver_rows.h"
#include "bench/process.h"
#include "calc/core/batch.h"

namespace {

using orvanto::bench::ParseCount;
using orvanto::bench::SpreadOf;
using orvanto::bench::WriteDrivers;

struct Contender {
  std::string name;
  std::vector<std::string> argv;
  std::vector<double> ms;
};

void SingleRuns(const std::string& calc, const std::string& folder, int runs) {
  const std::vector<std::string> analysis = {calc,      "--re", "5.6",    "--watts", "100",
                                             "--lt-f0", "20",   "--lt-q", "0.707"};
  std::vector<std::string> withCurves = analysis;
  withCurves.insert(withCurves.end(), {"--analysis", folder + "/analysis.csv"});
  std::vector<Contender> contenders = {
      {"forward run", {calc}, {}},
      {"with the analysis (--re --watts --lt-f0 --lt-q)", analysis, {}},
      {"the same with --analysis FILE", withCurves, {}},
  };
  const int warmup = 3;
  for (int round = 0; round < warmup + runs; ++round) {
    for (std::size_t k = 0; k < contenders.size(); ++k) {
      Contender& c = contenders[(static_cast<std::size_t>(round) + k) % contenders.size()];
      const auto run = orvanto::bench::RunProcess(c.argv);
      if (!run) std::exit(1);
      if (round >= warmup) c.ms.push_back(run->wallMs);
    }
  }
  std::printf(
      "Whole processes, %d runs each after %d warm-up, in turn (wall ms, median [min .. "
      "max])\n\n",
      runs, warmup);
  for (const Contender& c : contenders) {
    const auto t = SpreadOf(c.ms);
    std::printf("  %-50s %7.3f [%6.3f .. %6.3f]\n", c.name.c_str(), t.median, t.min, t.max);
  }
  std::printf("\nAbove the forward run, round by round (ms):\n");
  for (std::size_t k = 1; k < contenders.size(); ++k) {
    std::vector<double> above;
    for (std::size_t i = 0; i < contenders[k].ms.size(); ++i) {
      above.push_back(contenders[k].ms[i] - contenders[0].ms[i]);
    }
    const auto t = SpreadOf(above);
    std::printf("  %-50s %7.3f [%6.3f .. %6.3f]\n", contenders[k].name.c_str(), t.median, t.min,
                t.max);
  }
}

// Drivers as WriteDrivers' analysis file has them, but each with its Qes above its Qts, as the
// impedance needs: every row then runs, and the batch ends with status 0.
void WriteDriversWithQms(const std::string& path, int rows) {
  std::mt19937_64 random(2);
  std::uniform_real_distribution<double> unit(0, 1);
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) {
    std::perror(path.c_str());
    std::exit(1);
  }
  std::fputs("name,qtc,qts,vas,fs,qes,pmax,diameter,xmax,watts,drivers,qb,isobaric\n", file);
  for (int i = 0; i < rows; ++i) {
    const double qts = 0.2 + 0.3 * unit(random);
    std::fprintf(file, "Driver %d,%.3f,%.3f,%.2f,%.1f,%.3f,%d,%.2f,%.1f,%.1f,%d,%.1f,%d\n", i,
                 0.55 + 0.7 * unit(random), qts, 20 + 280 * unit(random), 15 + 45 * unit(random),
                 qts * (1.1 + unit(random)), 50 + static_cast<int>(950 * unit(random)),
                 10 + 30 * unit(random), 2 + 13 * unit(random), 1 + 199 * unit(random),
                 1 + static_cast<int>(4 * unit(random)), 3 + 20 * unit(random),
                 unit(random) < 0.2 ? 1 : 0);
  }
  if (std::fclose(file) != 0) {
    std::perror(path.c_str());
    std::exit(1);
  }
}

// The analysis with everything its summary has: the impedance's extremes and the transform's.
const std::vector<std::string> kWholeSummary = {"--re",    "6",  "--le",   "0.5",
                                                "--lt-f0", "20", "--lt-q", "0.7"};

void Batches(const std::string& calc, const std::string& before, const std::string& folder,
             int runs) {
  constexpr int kRows = 1'000'000;
  const std::string plain = folder + "/plain.csv";
  const std::string analysed = folder + "/analysis.csv";
  WriteDrivers(plain, kRows, false);
  WriteDrivers(analysed, kRows, true);
  const std::string whole = folder + "/whole.csv";
  WriteDriversWithQms(whole, kRows);
  const unsigned all = orvanto::calc::AvailableProcessors();
  struct Batch {
    const char* name;
    const std::string* path;
    std::vector<std::string> options;
  };
  std::vector<std::string> json = kWholeSummary;
  json.push_back("--json");
  const Batch batches[] = {
      {"the window's columns", &plain, {}},
      {"with the analysis's", &analysed, {}},
      {"with --re --le --lt-f0 --lt-q too", &whole, kWholeSummary},
      {"the same as JSON lines", &whole, json},
  };
  std::vector<std::pair<std::string, std::string>> programs = {{"this build", calc}};
  if (!before.empty()) programs.emplace_back("--before", before);
  std::printf("\norvanto-calc --batch, 10^6 rows, to /dev/null (median of %d runs):\n\n", runs);
  std::printf("  %-40s %-11s %8s %14s %16s\n", "rows", "program", "threads", "rows a second",
              "peak memory MB");
  for (const Batch& batch : batches) {
    for (const unsigned threads : {1u, all}) {
      // The programs in turn, run by run, so that both see the same machine.
      std::vector<std::vector<double>> seconds(programs.size()), mb(programs.size());
      for (int i = 0; i < runs; ++i) {
        for (std::size_t p = 0; p < programs.size(); ++p) {
          std::vector<std::string> argv = {programs[p].second, "--batch", *batch.path, "--threads",
                                           std::to_string(threads)};
          argv.insert(argv.end(), batch.options.begin(), batch.options.end());
          const auto run = orvanto::bench::RunProcess(argv);
          if (!run) std::exit(1);
          seconds[p].push_back(run->wallMs / 1000);
          mb[p].push_back(run->peakMb);
        }
      }
      for (std::size_t p = 0; p < programs.size(); ++p) {
        std::printf("  %-40s %-11s %8u %14.0f %16.1f\n", batch.name, programs[p].first.c_str(),
                    threads, kRows / SpreadOf(seconds[p]).median, SpreadOf(mb[p]).max);
      }
    }
  }
  std::remove(plain.c_str());
  std::remove(analysed.c_str());
  std::remove(whole.c_str());
}

}  // namespace

int main(int argc, char* argv[]) {
  int runs = 51;
  int batchRuns = 3;
  std::string before;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--runs") == 0 && i + 1 < argc) {
      runs = ParseCount(argv[++i], 1, 10000);
    } else if (std::strcmp(argv[i], "--batch-runs") == 0 && i + 1 < argc) {
      batchRuns = ParseCount(argv[++i], 1, 100);
    } else if (std::strcmp(argv[i], "--before") == 0 && i + 1 < argc) {
      before = argv[++i];
    } else {
      std::fprintf(stderr, "usage: %s [--runs N] [--batch-runs N] [--before ORVANTO_CALC]\n",
                   argv[0]);
      return 2;
    }
  }
  char folder[] = "/tmp/analysis_bench.XXXXXX";
  if (mkdtemp(folder) == nullptr) {
    std::perror("analysis_bench: a folder for its files");
    return 1;
  }
  const std::string calc = ORVANTO_CALC_EXECUTABLE;
  SingleRuns(calc, folder, runs);
  Batches(calc, before, folder, batchRuns);
  std::remove((std::string(folder) + "/analysis.csv").c_str());
  rmdir(folder);
  return 0;
}
