// Batch benchmark: orvanto-calc --batch on files of 10^4 and 10^6 drivers written here (a
// name and the eight values of each, no curves), as whole processes with their results on
// /dev/null: rows a second on one thread, on every processor and on the most threads that may
// be asked for (1024), and the peak memory, which must not grow with the rows or the threads. Then,
// in this process, what the size of the blocks of input that the threads take gives, on the 10^6
// rows held in memory.
//
// Beside the figures, floors timed in turn with the program on the 10^6 rows, as whole processes
// too, and the ratios to them: for CSV on one thread, a plain loop that writes the same bytes
// (std::from_chars, the alignment's formulas, std::to_chars), for JSON lines the same loop
// writing each line directly, and for the threads `cat` of the file and, for 16 threads, 16
// one-thread runs at once on a sixteenth of the rows each: what the machine itself gives for the
// same work on 16 processes (on fewer than 16 processors, or a loaded machine, less than 16 times
// one). Before it is timed, each floor's output is checked to be the program's, byte for byte.
//
//   batch_bench [--runs N] [--json] [--huge]   --json also times JSON lines, --huge a file of
//                                              10^7 rows (590 MB, once each)
//   batch_bench --floor csv|json FILE          the floor's loop alone, to standard output
//
// The figures are printed; nothing passes or fails on them.

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <random>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "bench/driver_rows.h"
#include "bench/process.h"
#include "calc/core/batch.h"
#include "calc/core/report.h"
#include "design/calculation.h"

namespace {

using namespace orvanto;
using orvanto::bench::ParseCount;
using orvanto::bench::SpreadOf;
using orvanto::bench::WriteDrivers;

std::string ReadWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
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
  // What a child's peak starts from: the spawning process's own memory.
  std::printf("  %-12s %8s %12s %14s %16.1f\n", "/bin/true", "", "", "",
              Time({"/bin/true"}, runs).peakMb);
  // 1, 2, 4 ... up to every processor there is.
  std::vector<unsigned> threadCounts;
  for (unsigned threads = 1; threads < all; threads *= 2) threadCounts.push_back(threads);
  threadCounts.push_back(all);
  // The most that may be asked for: the memory of the chunks under way bounds the peak.
  threadCounts.push_back(1024);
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

// Ten million rows, once each on one thread, on all and on 1024: the peak memory stays that of
// 10^6.
void HugeTable(const std::string& huge) {
  std::printf("\n  10^7 rows, one run each:\n");
  for (const unsigned threads : {1u, calc::AvailableProcessors(), 1024u}) {
    const Figures f =
        Time({ORVANTO_CALC_EXECUTABLE, "--batch", huge, "--threads", std::to_string(threads)}, 1);
    std::printf("  %-12s %8u %12d %14.0f %16.1f\n", "CSV", threads, 10'000'000,
                10'000'000 / f.seconds, f.peakMb);
  }
}

// RunBatch in this process on text in memory, results counted and dropped.
double InProcessSeconds(const std::string& text, unsigned threads, std::size_t blockBytes) {
  calc::BatchSettings settings;
  settings.threads = threads;
  settings.blockBytes = blockBytes;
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
  const std::string many = std::to_string(all) + " threads, rows/s";
  std::printf("  %10s %22s %22s\n", "block KiB", "1 thread, rows/s", many.c_str());
  const std::size_t defaultBytes = calc::kBatchChunkRows * calc::kBatchRowBytes;
  for (const std::size_t kib : {1, 4, 16, 32, 64, 128, 256, 1024}) {
    std::vector<double> one, many;
    for (int i = 0; i < runs; ++i) {
      one.push_back(InProcessSeconds(text, 1, kib << 10));
      many.push_back(InProcessSeconds(text, all, kib << 10));
    }
    std::printf("  %10zu %22.0f %22.0f%s\n", kib, rows / SpreadOf(one).median,
                rows / SpreadOf(many).median, (kib << 10) == defaultBytes ? "  (default)" : "");
  }
}

// ---------------------------------------------------------------------------------------------
// Floors: the least work that gives the batch's bytes for the benchmark's files, whose rows all
// name a driver without quotes and give the eight values in the order of WriteDrivers' header,
// and which never stop. The program's rules (the reading rules, the checks, quoting, units) are
// left out; the formulas are the program's own, ComputeAlignment.

// printf's "%.*g" as FormatDouble and FormatFloat give it: "0" for a negative zero, "nan" for
// every NaN.
void AppendGeneral(std::string& out, double value, int precision) {
  if (std::isnan(value)) {
    out += "nan";
    return;
  }
  if (value == 0) value = 0;
  std::array<char, 40> text{};
  out.append(text.data(), std::to_chars(text.data(), text.data() + text.size(), value,
                                        std::chars_format::general, precision)
                              .ptr);
}

// A number as nlohmann/json writes it, null where JSON has none.
void AppendJsonNumber(std::string& out, double value) {
  if (!std::isfinite(value)) {
    out += "null";
    return;
  }
  std::array<char, 64> text{};
  out.append(text.data(),
             nlohmann::detail::to_chars(text.data(), text.data() + text.size(), value));
}

// What each JSON line holds between its values: the keys and units, spelled once.
struct JsonPieces {
  std::array<std::string, 8> inputBefore, inputAfter;  // around an input's value and text
  std::array<std::string, 4> resultBefore, resultAfter;
};

JsonPieces MakeJsonPieces() {
  const auto bare = [](std::string_view unit) {
    return std::string(unit.empty() ? unit : unit.substr(1));
  };
  JsonPieces pieces;
  for (std::size_t i = 0; i < calc::kParameterCount; ++i) {
    const calc::ParameterInfo& parameter = calc::kParameters[i];
    pieces.inputBefore[i] =
        std::string(i == 0 ? "" : ",") + "\"" + std::string(parameter.key) + "\":{\"value\":";
    const std::string unit = bare(calc::UnitOf(parameter, UnitSystem::kMetric));
    pieces.inputAfter[i] = "\"" + (unit.empty() ? "" : ",\"unit\":\"" + unit + "\"") + "}";
  }
  const char* keys[] = {"vb", "fb", "f3", "peak"};
  const char* units[] = {"liters", "Hz", "Hz", "dB"};
  for (std::size_t i = 0; i < 4; ++i) {
    pieces.resultBefore[i] = std::string(i == 0 ? "" : ",") + "\"" + keys[i] + "\":{\"value\":";
    pieces.resultAfter[i] = std::string("\",\"unit\":\"") + units[i] + "\"}";
  }
  return pieces;
}

// One row's values, read and computed, appended to `out` as the batch writes them.
void AppendFloorRow(std::string& out, std::uint64_t line, std::string_view text, bool json,
                    DesignRecord& record, const JsonPieces& pieces) {
  const std::size_t nameEnd = text.find(',');
  const std::string_view name = text.substr(0, nameEnd);
  const char* at = text.data() + nameEnd + 1;
  const char* const end = text.data() + text.size();
  std::array<double, 8> values{};
  for (double& value : values) {
    at = std::from_chars(at, end, value).ptr;
    if (at < end) ++at;  // the comma
  }
  for (std::size_t i = 0; i < calc::kParameterCount; ++i) {
    record.*calc::kParameters[i].member = values[i];
  }
  ComputeAlignment(record);
  const double results[] = {record.m_fVb, record.m_fFb, record.m_fF3, record.m_dPeak};
  std::array<char, 24> number{};
  const std::string_view lineText(
      number.data(), std::to_chars(number.data(), number.data() + number.size(), line).ptr);
  if (!json) {
    out.append(lineText).push_back(',');
    out.append(name).append(",ok,");
    AppendGeneral(out, values[0], 15);
    for (std::size_t i = 0; i < 4; ++i) {
      out.push_back(',');
      AppendGeneral(out, results[i], i == 3 ? 15 : 6);
    }
    out.append(",\n");
    return;
  }
  out.append("{\"line\":").append(lineText).append(",\"name\":\"").append(name);
  out.append(
      "\",\"status\":\"ok\",\"message\":null,\"units\":\"metric\",\"display\":\"output\","
      "\"inputs\":{");
  for (std::size_t i = 0; i < calc::kParameterCount; ++i) {
    out.append(pieces.inputBefore[i]);
    AppendJsonNumber(out, values[i]);
    out.append(",\"text\":\"");
    AppendGeneral(out, values[i], 15);
    out.append(pieces.inputAfter[i]);
  }
  out.append("},\"stop\":null,\"results\":{");
  for (std::size_t i = 0; i < 4; ++i) {
    out.append(pieces.resultBefore[i]);
    AppendJsonNumber(out, results[i]);
    out.append(",\"text\":\"");
    AppendGeneral(out, results[i], i == 3 ? 15 : 6);
    out.append(pieces.resultAfter[i]);
  }
  out.append("}}\n");
}

// The floor's loop on the file at `path`, to standard output: read in blocks, split at line
// ends, each row appended to a buffer that is written whenever it holds a mebibyte.
int RunFloor(bool json, const char* path) {
  const int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    std::perror(path);
    return 1;
  }
  const auto writeAll = [](const std::string& bytes) {
    for (std::size_t done = 0; done < bytes.size();) {
      const ssize_t n = write(STDOUT_FILENO, bytes.data() + done, bytes.size() - done);
      if (n <= 0) return false;
      done += static_cast<std::size_t>(n);
    }
    return true;
  };
  DesignRecord record = calc::ResolveInputs({}, {}, false).record;
  const JsonPieces pieces = MakeJsonPieces();
  std::string out = json ? "" : calc::BatchCsvHeader(UnitSystem::kMetric, false);
  out.reserve(2 << 20);
  std::vector<char> buffer(1 << 20);
  std::size_t held = 0;
  std::uint64_t line = 0;
  while (true) {
    const ssize_t got = read(fd, buffer.data() + held, buffer.size() - held);
    if (got < 0) {
      std::perror(path);
      return 1;
    }
    const std::size_t filled = held + static_cast<std::size_t>(got);
    std::size_t start = 0;
    while (true) {
      const void* found = std::memchr(buffer.data() + start, '\n', filled - start);
      // The last line of the file may end without a line end.
      if (found == nullptr && (got > 0 || start == filled)) break;
      const std::size_t stop =
          found == nullptr
              ? filled
              : static_cast<std::size_t>(static_cast<const char*>(found) - buffer.data());
      ++line;
      if (line > 1) {
        AppendFloorRow(out, line, std::string_view(buffer.data() + start, stop - start), json,
                       record, pieces);
      }
      start = found == nullptr ? filled : stop + 1;
      if (out.size() >= (1 << 20)) {
        if (!writeAll(out)) return 1;
        out.clear();
      }
    }
    held = filled - start;
    std::memmove(buffer.data(), buffer.data() + start, held);
    if (got == 0) break;
  }
  close(fd);
  return writeAll(out) ? 0 : 1;
}

// Commands started together; the wall time is until the last has ended.
using Together = std::vector<std::vector<std::string>>;

double RunTogether(const Together& commands) {
  if (commands.size() == 1) {
    const auto run = orvanto::bench::RunProcess(commands[0]);
    if (!run) std::exit(1);
    return run->wallMs / 1000;
  }
  const long long start = orvanto::bench::MonotonicNs();
  std::vector<std::thread> threads;
  std::atomic<bool> failed = false;
  for (const std::vector<std::string>& argv : commands) {
    threads.emplace_back([&argv, &failed] {
      if (!orvanto::bench::RunProcess(argv)) failed = true;
    });
  }
  for (std::thread& thread : threads) thread.join();
  if (failed) std::exit(1);
  return static_cast<double>(orvanto::bench::MonotonicNs() - start) / 1e9;
}

// Each entry's wall times in seconds, the entries run in turn round by round, each round
// starting with another.
std::vector<std::vector<double>> TimeInTurn(const std::vector<Together>& entries, int runs) {
  std::vector<std::vector<double>> seconds(entries.size());
  for (int round = 0; round < runs; ++round) {
    for (std::size_t k = 0; k < entries.size(); ++k) {
      const std::size_t which = (k + static_cast<std::size_t>(round)) % entries.size();
      seconds[which].push_back(RunTogether(entries[which]));
    }
  }
  return seconds;
}

// The rows of the file at `path` dealt into `parts` files beside it, each with the header: the
// same work as the whole file, for as many one-thread runs at once.
std::vector<std::string> SplitRows(const std::string& path, unsigned parts) {
  std::ifstream in(path, std::ios::binary);
  std::string header;
  std::getline(in, header);
  std::vector<std::string> paths;
  std::vector<std::ofstream> outs;
  for (unsigned k = 0; k < parts; ++k) {
    paths.push_back(path + ".part" + std::to_string(k));
    outs.emplace_back(paths.back(), std::ios::binary);
    outs.back() << header << '\n';
  }
  std::size_t row = 0;
  for (std::string line; std::getline(in, line); ++row) outs[row % parts] << line << '\n';
  for (std::ofstream& out : outs) {
    out.close();
    if (!out) {
      std::perror("batch_bench: the parts of the file");
      std::exit(1);
    }
  }
  return paths;
}

// The median of the round-by-round ratios a / b.
double MedianRatio(const std::vector<double>& a, const std::vector<double>& b) {
  std::vector<double> ratios;
  for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) ratios.push_back(a[i] / b[i]);
  return SpreadOf(ratios).median;
}

std::vector<std::string> FloorCommand(bool json, const std::string& file) {
  return {orvanto::bench::ExecutableDirectory() + "/batch_bench", "--floor", json ? "json" : "csv",
          file};
}

std::vector<std::string> BatchCommand(bool json, const std::string& file, unsigned threads) {
  std::vector<std::string> argv = {ORVANTO_CALC_EXECUTABLE, "--batch", file, "--threads",
                                   std::to_string(threads)};
  if (json) argv.push_back("--json");
  return argv;
}

// The floor writes the program's bytes on `file`, or the benchmark ends.
void CheckFloor(bool json, const std::string& file) {
  const auto floor = orvanto::bench::RunProcess(FloorCommand(json, file), true);
  const auto program = orvanto::bench::RunProcess(BatchCommand(json, file, 1), true);
  if (!floor || !program) std::exit(1);
  if (floor->output != program->output) {
    std::size_t at = 0;
    while (at < floor->output.size() && at < program->output.size() &&
           floor->output[at] == program->output[at]) {
      ++at;
    }
    std::fprintf(stderr, "the %s floor's output differs from orvanto-calc's at byte %zu\n",
                 json ? "JSON" : "CSV", at);
    std::exit(1);
  }
}

// The program against its floors on the 10^6 rows, with each ratio that the aims name.
// The JSON floor is checked on the 10^4 rows: the 10^6 make 900 MB of JSON lines.
void FloorTable(const std::string& small, const std::string& large, int rows, int runs, bool json) {
  const unsigned all = calc::AvailableProcessors();
  CheckFloor(false, large);
  if (json) CheckFloor(true, small);
  std::printf(
      "\nFloors, whole processes on the %d rows, in turn with the program (median of %d runs; "
      "ratios the medians of the run-by-run ratios; each floor's output checked to be the "
      "program's, byte for byte; JSON lines on the 10^4 rows):\n\n",
      rows, runs);
  // The aim's count of threads, whatever the processors; and the machine's own floor for it:
  // as many one-thread runs at once, on a part of the rows each.
  constexpr unsigned kAimThreads = 16;
  const std::vector<std::string> parts = SplitRows(large, kAimThreads);
  Together partRuns;
  for (const std::string& part : parts) partRuns.push_back(BatchCommand(false, part, 1));
  std::vector<Together> commands = {
      {BatchCommand(false, large, 1)},           {FloorCommand(false, large)},
      {BatchCommand(false, large, all)},         {{"/bin/cat", large}},
      {BatchCommand(false, large, kAimThreads)}, partRuns};
  if (json) {
    commands.push_back({BatchCommand(true, large, 1)});
    commands.push_back({FloorCommand(true, large)});
  }
  const std::vector<std::vector<double>> t = TimeInTurn(commands, runs);
  for (const std::string& part : parts) std::remove(part.c_str());
  const auto ms = [&](std::size_t k) { return SpreadOf(t[k]).median * 1000; };
  const double perRow = 1e6 / rows;  // microseconds a row from seconds
  std::printf("  %-44s %10.1f ms\n", "CSV, 1 thread", ms(0));
  std::printf("  %-44s %10.1f ms\n", "  floor: a plain loop, the same bytes", ms(1));
  std::printf("  %-44s %10.2f   (aim: at most 1.15)\n", "  ratio", MedianRatio(t[0], t[1]));
  const std::string threads = "CSV, " + std::to_string(all) + " threads";
  std::printf("  %-44s %10.1f ms, %.2f million rows a second\n", threads.c_str(), ms(2),
              rows / SpreadOf(t[2]).median / 1e6);
  // The rate of T threads against T times the one-thread rate, round by round.
  const auto scaling = [&](std::size_t k, unsigned threads) {
    std::vector<double> scaled;
    for (std::size_t i = 0; i < t[0].size(); ++i) scaled.push_back(t[0][i] / threads);
    return MedianRatio(scaled, t[k]);
  };
  const std::string scaled = "  rate / (" + std::to_string(all) + " x the 1-thread rate)";
  std::printf("  %-44s %10.2f\n", scaled.c_str(), scaling(2, all));
  std::printf("  %-44s %10.2f   (aim: at least 0.5, or the one below)\n", "  rate / cat's rate",
              MedianRatio(t[3], t[2]));
  const std::string aim = "CSV, " + std::to_string(kAimThreads) + " threads";
  std::printf("  %-44s %10.1f ms, %.2f million rows a second\n", aim.c_str(), ms(4),
              rows / SpreadOf(t[4]).median / 1e6);
  if (all < kAimThreads) {
    std::printf(
        "  (this machine has %u processors, fewer than %u: the threads share them, and\n"
        "   %u x the 1-thread rate is more than it can give)\n",
        all, kAimThreads, kAimThreads);
  }
  const std::string aimScaled =
      "  rate / (" + std::to_string(kAimThreads) + " x the 1-thread rate)";
  std::printf("  %-44s %10.2f   (aim: at least 0.8)\n", aimScaled.c_str(), scaling(4, kAimThreads));
  std::printf("  %-44s %10.2f   (aim: at least 0.5, or the one above)\n", "  rate / cat's rate",
              MedianRatio(t[3], t[4]));
  const std::string together = "  floor: " + std::to_string(kAimThreads) +
                               " one-thread runs at once";  // a 16th of the rows each
  std::printf("  %-44s %10.1f ms, %.2f million rows a second\n", together.c_str(), ms(5),
              rows / SpreadOf(t[5]).median / 1e6);
  std::printf("  %-44s %10.2f   (what the machine gives as %u processes)\n", "  rate / theirs",
              MedianRatio(t[5], t[4]), kAimThreads);
  std::printf("  %-44s %10.1f ms, %.2f million rows a second\n", "floor: cat of the file", ms(3),
              rows / SpreadOf(t[3]).median / 1e6);
  if (json) {
    std::printf("  %-44s %10.2f us a row\n", "JSON lines, 1 thread",
                SpreadOf(t[6]).median * perRow);
    std::printf("  %-44s %10.2f us a row\n", "  floor: the same lines written directly",
                SpreadOf(t[7]).median * perRow);
    std::printf("  %-44s %10.2f\n", "  ratio", MedianRatio(t[6], t[7]));
    std::printf("  %-44s %10.2f   (aim: at most 1.3)\n", "  JSON lines / CSV, 1 thread",
                MedianRatio(t[6], t[0]));
  }
}

}  // namespace

int main(int argc, char* argv[]) {
  if (argc == 4 && std::strcmp(argv[1], "--floor") == 0 &&
      (std::strcmp(argv[2], "csv") == 0 || std::strcmp(argv[2], "json") == 0)) {
    return RunFloor(std::strcmp(argv[2], "json") == 0, argv[3]);
  }
  int runs = 5;
  bool json = false;
  bool huge = false;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--runs") == 0 && i + 1 < argc) {
      runs = ParseCount(argv[++i], 1, 1000);
    } else if (std::strcmp(argv[i], "--json") == 0) {
      json = true;
    } else if (std::strcmp(argv[i], "--huge") == 0) {
      huge = true;
    } else {
      std::fprintf(stderr, "usage: %s [--runs N] [--json] [--huge] | --floor csv|json FILE\n",
                   argv[0]);
      return 2;
    }
  }
  char folder[] = "/tmp/batch_bench.XXXXXX";
  if (mkdtemp(folder) == nullptr) {
    std::perror("batch_bench: a folder for the files");
    return 1;
  }
  const std::string smallPath = std::string(folder) + "/drivers-1e4.csv";
  const std::string largePath = std::string(folder) + "/drivers-1e6.csv";
  WriteDrivers(smallPath, 10'000);
  WriteDrivers(largePath, 1'000'000);
  std::printf("Files of 10^4 and 10^6 rows, %u processors available\n\n",
              calc::AvailableProcessors());

  ProcessTable(smallPath, largePath, runs, json);
  FloorTable(smallPath, largePath, 1'000'000, runs, json);
  if (huge) {
    const std::string hugePath = std::string(folder) + "/drivers-1e7.csv";
    WriteDrivers(hugePath, 10'000'000);
    HugeTable(hugePath);
    std::remove(hugePath.c_str());
  }
  ChunkTable(ReadWhole(largePath), 1'000'000, runs);

  std::remove(smallPath.c_str());
  std::remove(largePath.c_str());
  rmdir(folder);
  return 0;
}
