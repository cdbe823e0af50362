#pragma once
// Many drivers at once, orvanto-calc --batch: the header row of a CSV file (csv_lines.h) read
// into its columns, then each row run as a layer over the options' inputs (the row's values
// typed last) through the same steps as a single run, and written as one result row, CSV or a
// line of JSON, in the order of the input. The file's rules and the result rows as the user
// meets them are in orvanto-calc(1), under "BATCH FILES".
//
// The work streams in constant memory: the calling thread reads the input in blocks of whole
// lines (BlockReader, which only reads and counts line ends), a pool of threads takes the
// blocks as chunks, each thread finding its block's lines and computing its rows, and the
// calling thread writes the chunks' result rows in the input's order. The chunks under way are
// bounded in number (a few per thread) and in memory (kBatchChunkMemoryBytes in all), and a
// thread is started only when a chunk waits for one, so that memory stays bounded however many
// threads are asked for. A line longer than the cap is a bad row and is skipped without being
// held.
//
// The input may be a stream whose lines come as someone writes them (a pipe, a terminal): then
// a block ends where no further line is waiting, and every result is written before the batch
// waits for more input.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "calc/core/csv_lines.h"
#include "calc/core/report.h"
#include "calc/core/run.h"

namespace orvanto::calc {

// The longest line read; a driver's row is a hundred bytes or so.
inline constexpr std::size_t kMaxBatchLineBytes = std::size_t{64} * 1024;
// Rows a thread takes at a time, about: the input is handed out in blocks of that many rows of
// kBatchRowBytes, a driver's row with its eight values (see the batch benchmark for what the
// size gives).
inline constexpr std::size_t kBatchChunkRows = 1024;
inline constexpr std::size_t kBatchRowBytes = 64;
// JSON lines' rows are some 900 bytes each: chunks of 512 keep the peak memory on 16 threads
// at 28 MB instead of 53, as fast (256 rows: 17 MB, but 10 % slower).
inline constexpr std::size_t kBatchJsonChunkRows = 512;

// The memory that the chunks under way may take together: their lines, their result rows and
// what a thread needs to compute one. One chunk is always allowed, whatever its size.
inline constexpr std::size_t kBatchChunkMemoryBytes = 32u << 20;

// What one of the header's columns holds.
struct BatchColumn {
  enum class Kind { kName, kParameter, kVb, kAnalysisNumber, kIsobaric, kWiring, kPanel };
  Kind kind = Kind::kName;
  // kParameters' index, kAnalysisNumbers' for kAnalysisNumber, kPanelKeys' for kPanel
  std::size_t parameter = 0;
  std::string heading;  // as the header spells it, blanks around removed
};

// The columns of the header row `fields`, read at `where` ("drivers.csv:1"); throws InputError
// naming `where`, the column's number and its heading.
std::vector<BatchColumn> ReadBatchHeader(const std::vector<std::string_view>& fields,
                                         const std::string& where);

struct BatchSettings {
  bool json = false;              // JSON lines instead of CSV
  std::optional<BoxRequest> box;  // --box: the box calculator for each row
  unsigned threads = 1;           // 1 computes on the calling thread alone
  std::size_t maxLineBytes = kMaxBatchLineBytes;
  std::size_t chunkRows = kBatchChunkRows;  // kBatchJsonChunkRows for JSON
  std::size_t blockBytes = 0;  // the bytes of a block when not 0, else chunkRows x kBatchRowBytes
  std::size_t chunkMemoryBytes = kBatchChunkMemoryBytes;
  // Given for a stream: whether more input waits to be read now, so that reading it would not
  // wait (poll(2) with no timeout). The writer should then pass each piece on at once.
  std::function<bool()> inputWaiting;
};

struct BatchCounts {
  std::uint64_t rows = 0;             // result rows written
  std::uint64_t stopped = 0;          // rows whose calculation stopped at a check
  std::uint64_t bad = 0;              // rows that could not be read or give no Qtc
  std::uint64_t firstFailedLine = 0;  // the line of the first stopped or bad row; 0 for none
  std::string firstFailure;           // its message
};

// Runs the batch read through `read`, named `sourceName` in messages (shown as ShownText), on
// top of `base`, and hands its output to `write` in order (the CSV header row first, its units
// those of `base`): result rows of whole chunks, on the calling thread. `progress`, when given, is
// called there after each chunk with the bytes read so far. Throws InputError when the file is
// unusable (no header row, a bad header) and whatever `read` and `write` throw; rows written before
// stay written, and a failure of `read` comes after the result rows of the lines read whole
// before it.
BatchCounts RunBatch(const LineReader::Read& read, const std::string& sourceName,
                     const RunInputs& base, const BatchSettings& settings,
                     const std::function<void(std::string_view)>& write,
                     const std::function<void(std::uint64_t)>& progress = {});

// One row of inputs resolved already, for batches whose drivers come from elsewhere than a CSV
// file's rows (driver_batch.h): runs `outcome.inputs` as a row's are run, without curves, and
// says how it went, with the stop's message or why the row is bad in `message`.
BatchRowStatus RunBatchRow(RunOutcome& outcome, const BatchSettings& settings,
                           std::string& message);
// Its result row, CSV or JSON as `settings` say, appended to `out`; `outcome` is null for a bad
// row, and `analysis` ends CSV rows in the analysis's columns.
void AppendBatchRow(std::string& out, const BatchRowHead& head, const RunOutcome* outcome,
                    const BatchSettings& settings, bool analysis);

// The processors this process may run on, at least 1.
unsigned AvailableProcessors();

// The progress bar: only when standard error is a terminal and the input a regular file of at
// least kProgressMinBytes, whose size is known.
inline constexpr std::uint64_t kProgressMinBytes = 64ull << 20;
bool ShowsProgress(bool standardErrorIsTerminal, std::optional<std::uint64_t> fileBytes);

// "orvanto-calc: --batch [#####.....]  50% of 128 MiB" for `done` of `total` bytes read, with
// `width` marks between the brackets.
std::string ProgressBarText(std::uint64_t done, std::uint64_t total, std::size_t width = 40);

}  // namespace orvanto::calc
