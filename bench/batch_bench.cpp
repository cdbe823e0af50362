// Batch benchmark: orvanto-calc --batch on files of 10^4 and 10^6 drivers written here (a
// name and the eight values of each, no curves), as whole processes with their results on
// /dev/null: rows a second on one thread and on every processor, and the peak memory, which
// must not grow with the rows. Then, in this process, what the size of the chunks that the
// threads take gives, on the 10^6 rows held in memory.
//
//   batch_bench [--runs N] [--json]     --json also times JSON lines
//
// The figures are printed; nothing passes or fails on them.

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "bench/process.h"
#include "calc/core/batch.h"

namespace {

using namespace orvanto;
using orvanto::bench::ParseCount;
using orvanto::bench::SpreadOf;

// Drivers of every kind: from tweeters' small Vas to large woofers, a few that stop.
std::string Drivers(int rows) {
  std::mt19937_64 random(1);
  std::uniform_real_distribution<double> unit(0, 1);
  std::string text = "name,qtc,qts,vas,fs,qes,pmax,diameter,xmax\n";
  text.reserve(static_cast<std::size_t>(rows) * 64);
  char line[160];
  for (int i = 0; i < rows; ++i) {
    const int n = std::snprintf(
        line, sizeof line, "Driver %d,%.3f,%.3f,%.2f,%.1f,%.3f,%d,%.2f,%.1f\n", i,
        0.5 + 0.7 * unit(random), 0.2 + 0.3 * unit(random), 20 + 280 * unit(random),
        15 + 45 * unit(random), 0.2 + 0.4 * unit(random), 50 + static_cast<int>(950 * unit(random)),
        10 + 30 * unit(random), 2 + 13 * unit(random));
    text.append(line, static_cast<std::size_t>(n));
  }
  return text;
}

struct Figures {
  double seconds;
  double peakMb;
};

// The median time and the largest peak memory of `runs` whole runs.
Figures Time(const std::vector<std::string>& argv, int runs) {
  std::vector<double> seconds, mb;
  for (int i = 0; i < runs; ++i) {
    const auto run = orvanto::bench::RunProcess(argv);
    if (!run) std::exit(1);
    seconds.push_back(run->wallMs / 1000);
    mb.push_back(run->peakMb);
  }
  return {SpreadOf(seconds).median, SpreadOf(mb).max};
}

void ProcessTable(const std::string& small, const std::string& large, int runs, bool json) {
  const unsigned all = calc::AvailableProcessors();
  std::printf(
      "Whole processes, orvanto-calc --batch FILE --threads T > /dev/null "
      "(median of %d runs; peak memory the largest)\n\n",
      runs);
  std::printf("  %-12s %8s %12s %14s %16s\n", "output", "threads", "rows", "rows a second",
              "peak memory MB");
  // 1, 2, 4 ... up to every processor there is.
  std::vector<unsigned> threadCounts;
  for (unsigned threads = 1; threads < all; threads *= 2) threadCounts.push_back(threads);
  threadCounts.push_back(all);
  for (const bool asJson : {false, true}) {
    if (asJson && !json) continue;
    for (const unsigned threads : threadCounts) {
      for (const auto& [file, rows] : {std::pair{&small, 10'000}, std::pair{&large, 1'000'000}}) {
        std::vector<std::string> argv = {ORVANTO_CALC_EXECUTABLE, "--batch", *file, "--threads",
                                         std::to_string(threads)};
        if (asJson) argv.push_back("--json");
        const Figures f = Time(argv, runs);
        std::printf("  %-12s %8u %12d %14.0f %16.1f\n", asJson ? "JSON lines" : "CSV", threads,
                    rows, rows / f.seconds, f.peakMb);
      }
    }
  }
}

// RunBatch in this process on text in memory, results counted and dropped.
double InProcessSeconds(const std::string& text, unsigned threads, std::size_t chunkRows) {
  calc::BatchSettings settings;
  settings.threads = threads;
  settings.chunkRows = chunkRows;
  const calc::RunInputs base = calc::ResolveInputs({}, {}, false);
  std::size_t at = 0;
  std::uint64_t written = 0;
  const long long start = orvanto::bench::MonotonicNs();
  calc::RunBatch(
      [&](char* buffer, std::size_t size) {
        const std::size_t n = std::min(size, text.size() - at);
        std::memcpy(buffer, text.data() + at, n);
        at += n;
        return n;
      },
      "bench.csv", base, settings, [&](std::string_view out) { written += out.size(); });
  if (written == 0) std::exit(1);
  return static_cast<double>(orvanto::bench::MonotonicNs() - start) / 1e9;
}

void ChunkTable(const std::string& text, int rows, int runs) {
  const unsigned all = calc::AvailableProcessors();
  std::printf("\nIn this process, %d rows from memory, results dropped (median of %d runs):\n\n",
              rows, runs);
  std::printf("  %10s %22s %22s\n", "chunk rows", "1 thread, rows/s", "");
  std::printf("  %10s %22s %19u threads, rows/s\n", "", "", all);
  for (const std::size_t chunkRows : {16, 64, 256, 1024, 4096, 16384}) {
    std::vector<double> one, many;
    for (int i = 0; i < runs; ++i) {
      one.push_back(InProcessSeconds(text, 1, chunkRows));
      many.push_back(InProcessSeconds(text, all, chunkRows));
    }
    std::printf("  %10zu %22.0f %22.0f%s\n", chunkRows, rows / SpreadOf(one).median,
                rows / SpreadOf(many).median,
                chunkRows == calc::kBatchChunkRows ? "  (default)" : "");
  }
}

}  // namespace

int main(int argc, char* argv[]) {
  int runs = 5;
  bool json = false;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--runs") == 0 && i + 1 < argc) {
      runs = ParseCount(argv[++i], 1, 1000);
    } else if (std::strcmp(argv[i], "--json") == 0) {
      json = true;
    } else {
      std::fprintf(stderr, "usage: %s [--runs N] [--json]\n", argv[0]);
      return 2;
    }
  }
  char folder[] = "/tmp/batch_bench.XXXXXX";
  if (mkdtemp(folder) == nullptr) {
    std::perror("batch_bench: a folder for the files");
    return 1;
  }
  const std::string large = Drivers(1'000'000);
  const std::string smallPath = std::string(folder) + "/drivers-1e4.csv";
  const std::string largePath = std::string(folder) + "/drivers-1e6.csv";
  std::ofstream(smallPath, std::ios::binary) << Drivers(10'000);
  std::ofstream(largePath, std::ios::binary) << large;
  std::printf("Files: 10^4 rows %ld bytes, 10^6 rows %zu bytes; %u processors available\n\n",
              static_cast<long>(Drivers(10'000).size()), large.size(), calc::AvailableProcessors());

  ProcessTable(smallPath, largePath, runs, json);
  ChunkTable(large, 1'000'000, runs);

  std::remove(smallPath.c_str());
  std::remove(largePath.c_str());
  rmdir(folder);
  return 0;
}
