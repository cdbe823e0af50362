// The batch: its header, a row's run, and the chunks of rows that a pool of threads computes
// while the calling thread reads the input and writes the results in order.
//
// Sections: header - one row - chunks and the pool - the batch - progress.

#include "calc/core/batch.h"

#include <sched.h>

#include <algorithm>
#include <array>
#include <condition_variable>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>

#include "calc/core/analysis.h"
#include "calc/core/ascii_case.h"
#include "calc/core/printable_text.h"
#include "calc/core/report.h"
#include "design/number_text.h"

namespace orvanto::calc {

namespace {

bool EqualsIgnoringCase(std::string_view text, std::string_view lowerWord) {
  return text.size() == lowerWord.size() &&
         std::equal(text.begin(), text.end(), lowerWord.begin(),
                    [](char a, char b) { return LowerAscii(a) == b; });
}

std::string_view TrimBlanks(std::string_view text) {
  const std::size_t start = text.find_first_not_of(" \t");
  if (start == std::string_view::npos) return {};
  return text.substr(start, text.find_last_not_of(" \t") + 1 - start);
}

bool IsBlankLine(std::string_view text) {
  return text.find_first_not_of(" \t") == std::string_view::npos;
}

std::string KnownColumns() {
  std::string names = "name";
  for (const ParameterInfo& parameter : kParameters) names.append(", ").append(parameter.key);
  names += ", vb";
  for (const AnalysisNumberInfo& number : kAnalysisNumbers) names.append(", ").append(number.key);
  names += ", isobaric, wiring";
  for (const PanelKey& panel : kPanelKeys) names.append(", ").append(panel.key);
  return names;
}

// What a row's analysis summary must hold: a JSON line prints all of it, a CSV row only its
// columns.
SummaryWork RowSummary(const BatchSettings& settings) {
  return settings.json ? SummaryWork::kBatch : SummaryWork::kBatchColumns;
}

bool HasAnalysisColumn(const std::vector<BatchColumn>& columns) {
  return std::any_of(columns.begin(), columns.end(), [](const BatchColumn& column) {
    return column.kind == BatchColumn::Kind::kAnalysisNumber ||
           column.kind == BatchColumn::Kind::kIsobaric || column.kind == BatchColumn::Kind::kWiring;
  });
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Header

std::vector<BatchColumn> ReadBatchHeader(const std::vector<std::string_view>& fields,
                                         const std::string& where) {
  std::vector<BatchColumn> columns;
  // A column's key, "name" or a parameter's or "vb", and the 1-based column that named it.
  std::vector<std::pair<std::string_view, std::size_t>> seen;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    const std::string_view heading = TrimBlanks(fields[i]);
    const std::string column = where + ": column " + std::to_string(i + 1);
    if (heading.empty()) throw InputError(column + " has no name");
    BatchColumn entry;
    entry.heading = std::string(heading);
    std::string_view key;
    if (EqualsIgnoringCase(heading, "name")) {
      key = "name";
    } else if (EqualsIgnoringCase(heading, "vb")) {
      entry.kind = BatchColumn::Kind::kVb;
      key = "vb";
    } else if (EqualsIgnoringCase(heading, "isobaric")) {
      entry.kind = BatchColumn::Kind::kIsobaric;
      key = "isobaric";
    } else if (EqualsIgnoringCase(heading, "wiring")) {
      entry.kind = BatchColumn::Kind::kWiring;
      key = "wiring";
    } else {
      for (std::size_t a = 0; a < kAnalysisNumbers.size(); ++a) {
        if (EqualsIgnoringCase(heading, kAnalysisNumbers[a].key)) {
          entry.kind = BatchColumn::Kind::kAnalysisNumber;
          entry.parameter = a;
          key = kAnalysisNumbers[a].key;
        }
      }
      for (std::size_t p = 0; p < kParameterCount; ++p) {
        if (EqualsIgnoringCase(heading, kParameters[p].key)) {
          entry.kind = BatchColumn::Kind::kParameter;
          entry.parameter = p;
          key = kParameters[p].key;
        }
      }
      for (std::size_t p = 0; p < kPanelKeys.size(); ++p) {
        if (EqualsIgnoringCase(heading, kPanelKeys[p].key)) {
          entry.kind = BatchColumn::Kind::kPanel;
          entry.parameter = p;
          key = kPanelKeys[p].key;
        }
      }
    }
    if (key.empty()) {
      throw InputError(column + ", " + QuotedText(heading) + ": unknown column (the columns are " +
                       KnownColumns() + ")");
    }
    for (const auto& [otherKey, otherColumn] : seen) {
      if (otherKey == key) {
        throw InputError(column + ", " + QuotedText(heading) + ": the same column as column " +
                         std::to_string(otherColumn));
      }
      if ((otherKey == "qtc" && key == "vb") || (otherKey == "vb" && key == "qtc")) {
        throw InputError(column + ", " + QuotedText(heading) +
                         ": a row gives either qtc or vb (the box of an inverse run), not both");
      }
      if ((otherKey == "watts" && key == "volts") || (otherKey == "volts" && key == "watts")) {
        throw InputError(column + ", " + QuotedText(heading) +
                         ": a row gives the drive either in watts or in volts, not both");
      }
    }
    seen.emplace_back(key, i + 1);
    columns.push_back(std::move(entry));
  }
  return columns;
}

namespace {

// ---------------------------------------------------------------------------------------------
// One row

// A line of the input as a chunk holds it.
struct RowLine {
  std::size_t offset = 0;  // in the chunk's text
  std::size_t length = 0;
  std::uint64_t number = 0;
  bool tooLong = false;
};

// Runs rows on top of the base inputs, one at a time, reusing its buffers: each thread has its
// own. A row's values are typed over the base's as options over a design file. Every row that
// is run gives every column, so the columns are applied over the base once, here, with their
// names as the values' origins, and a row then only writes its values where they go.
class RowRunner {
 public:
  RowRunner(const std::vector<BatchColumn>& columns, const RunInputs& base,
            const BatchSettings& settings)
      : m_columns(columns), m_settings(settings), m_targets(columns.size(), nullptr) {
    RunInputs& inputs = m_outcome->inputs;
    inputs = base;
    InputLayer layer;
    for (std::size_t i = 0; i < columns.size(); ++i) {
      const BatchColumn& column = columns[i];
      if (column.kind == BatchColumn::Kind::kName) {
        m_nameColumn = i;
      } else if (column.kind == BatchColumn::Kind::kParameter) {
        layer.parameters[column.parameter] = GivenValue{0, column.heading};
      } else if (column.kind == BatchColumn::Kind::kVb) {
        layer.vb = GivenValue{0, column.heading};
      } else if (column.kind == BatchColumn::Kind::kAnalysisNumber) {
        layer.analysis.*kAnalysisNumbers[column.parameter].member = GivenValue{0, column.heading};
      } else if (column.kind == BatchColumn::Kind::kPanel) {
        layer.panels.*kPanelKeys[column.parameter].member = GivenValue{0, column.heading};
      } else if (column.kind == BatchColumn::Kind::kIsobaric) {
        layer.analysis.isobaric = false;
      }
    }
    ApplyLayer(layer, inputs);
    // The run may change the record's parameters (an inverse run's Qtc); each row starts again
    // from these. Nothing else of the inputs is written by a run.
    for (std::size_t p = 0; p < kParameterCount; ++p) {
      m_parameters[p] = inputs.record.*kParameters[p].member;
    }
    // The layer gave each value column its value in the inputs: the optionals hold a value.
    // NOLINTBEGIN(bugprone-unchecked-optional-access)
    for (std::size_t i = 0; i < columns.size(); ++i) {
      const BatchColumn& column = columns[i];
      switch (column.kind) {
        case BatchColumn::Kind::kParameter:
          m_targets[i] = &(inputs.record.*kParameters[column.parameter].member);
          break;
        case BatchColumn::Kind::kVb:
          m_targets[i] = &inputs.vb->value;
          break;
        case BatchColumn::Kind::kAnalysisNumber:
          m_targets[i] = &(inputs.analysis.*kAnalysisNumbers[column.parameter].member)->value;
          break;
        case BatchColumn::Kind::kPanel:
          m_targets[i] = &(inputs.panels.*kPanelKeys[column.parameter].member)->value;
          break;
        default:
          break;
      }
    }
    // NOLINTEND(bugprone-unchecked-optional-access)
    m_analysis = base.analysis.Any() || HasAnalysisColumn(columns);
  }
  RowRunner(const RowRunner&) = delete;
  RowRunner& operator=(const RowRunner&) = delete;

  // Appends the result row of `line` (its text `text`) to `out`.
  BatchRowStatus Run(const RowLine& line, std::string_view text, std::string& out,
                     std::string& message) {
    BatchRowHead head;
    head.line = line.number;
    const RunOutcome* outcome = nullptr;
    message.clear();
    if (line.tooLong) {
      message = "the line is longer than " + std::to_string(m_settings.maxLineBytes) +
                " bytes; it was skipped";
    } else if (const std::string_view fault = SplitCsvLine(text, m_fields, m_unquoted);
               !fault.empty()) {
      message = fault;
    } else if (m_fields.size() != m_columns.size()) {
      if (m_nameColumn < m_fields.size()) head.name = m_fields[m_nameColumn];
      message = std::to_string(m_fields.size()) +
                (m_fields.size() == 1 ? " field where the header names "
                                      : " fields where the "
                                        "header names ") +
                std::to_string(m_columns.size()) + (m_columns.size() == 1 ? " column" : " columns");
    } else {
      outcome = RunFields(head.name, message);
    }
    if (outcome == nullptr) {
      head.status = BatchRowStatus::kBad;
    } else if (outcome->stop) {
      head.status = BatchRowStatus::kStopped;
      message = outcome->stop->message;
    }
    head.message = message;
    if (m_settings.json) {
      AppendJsonBatchRow(out, head, outcome);
    } else {
      AppendCsvBatchRow(out, head, outcome, m_settings.box.has_value(), m_analysis);
    }
    return head.status;
  }

 private:
  // Reads the fields into the inputs and runs them; nullptr, with `message`, for a bad row.
  const RunOutcome* RunFields(std::string_view& name, std::string& message) {
    RunInputs& inputs = m_outcome->inputs;
    for (std::size_t p = 0; p < kParameterCount; ++p) {
      inputs.record.*kParameters[p].member = m_parameters[p];
    }
    const auto fault = [&message](const std::string& text) {
      if (!message.empty()) message += "; ";
      message += text;
    };
    for (std::size_t i = 0; i < m_columns.size(); ++i) {
      const BatchColumn& column = m_columns[i];
      if (column.kind == BatchColumn::Kind::kName) {
        name = m_fields[i];
        continue;
      }
      if (column.kind == BatchColumn::Kind::kWiring) {
        inputs.analysis.wiring = ParseWiring(TrimBlanks(m_fields[i]));
        if (!inputs.analysis.wiring) fault(column.heading + ": expected parallel or series");
        continue;
      }
      double value = 0;
      if (!ReadDouble(m_fields[i], value)) {
        fault(column.heading + ": Please enter a number.");
        continue;
      }
      if (double* const target = m_targets[i]) {
        *target = value;
      } else {  // isobaric
        if (value != 0 && value != 1) fault(column.heading + ": expected 1 or 0");
        inputs.analysis.isobaric = value == 1;
      }
    }
    if (!message.empty()) return nullptr;
    try {
      RunDesignInto(*m_outcome, m_settings.box, CurveWork::kSkipped, RowSummary(m_settings));
    } catch (const InputError& error) {
      message = error.what();
      return nullptr;
    }
    return m_outcome.get();
  }

  const std::vector<BatchColumn>& m_columns;
  const BatchSettings& m_settings;
  // Two records with their curves: too large to copy for each row, so kept and reused.
  std::unique_ptr<RunOutcome> m_outcome = std::make_unique<RunOutcome>();
  std::array<double, kParameterCount> m_parameters{};  // the record's, before a row's run
  // Where each column's number goes in the inputs: none for the name, isobaric and wiring.
  std::vector<double*> m_targets;
  bool m_analysis = false;              // the rows run the analysis and end in its columns
  std::size_t m_nameColumn = SIZE_MAX;  // none
  std::vector<std::string_view> m_fields;
  std::string m_unquoted;
};

// ---------------------------------------------------------------------------------------------
// Chunks and the pool

// A block of the input's lines as it was read, computed by one thread, which finds its lines,
// and written together. Its buffers are kept from one use to the next, so that memory stays
// what the first chunks needed.
struct Chunk {
  BlockReader::Block block;
  std::string out;  // the result rows
  BatchCounts counts;
  std::exception_ptr failure;
  bool done = false;
  std::size_t charge = 0;  // what it counts against the memory of the chunks (kept by Clear)

  void Clear() {
    out.clear();
    counts = {};
    failure = nullptr;
    done = false;
  }

  // What its buffers hold now.
  std::size_t BufferBytes() const { return block.capacity + out.capacity(); }
};

std::size_t BlockBytes(const BatchSettings& settings) {
  return settings.blockBytes != 0 ? settings.blockBytes : settings.chunkRows * kBatchRowBytes;
}

// What a chunk under way costs beside its buffers: the thread that computes it, with its
// runner (two records with their curves) and the stack it touches.
constexpr std::size_t kChunkThreadBytes = sizeof(RunOutcome) + (64 << 10);

// The result rows of a chunk before they are known: more than any row of the CSV gives beside
// its name, and more than a JSON line takes (some 900 bytes, 1300 with the box).
std::size_t ExpectedOutBytes(const Chunk& chunk, const BatchSettings& settings) {
  return chunk.block.size - chunk.block.begin + chunk.block.lines * (settings.json ? 1536 : 256);
}

bool HoldsLines(const BlockReader::Block& block) {
  return block.skippedFirst || block.begin < block.size;
}

// Reads the next block of lines into `chunk`; false when none is left. The header's block
// comes first with the lines after the header, if any (`headerBlock`, set until then). From a
// stream, a block ends where no further line waits.
bool ReadChunk(BlockReader& reader, const BatchSettings& settings, Chunk& chunk,
               bool& headerBlock) {
  chunk.Clear();
  if (std::exchange(headerBlock, false) && HoldsLines(chunk.block)) return true;
  return reader.Next(chunk.block, settings.inputWaiting);
}

// The rows of the chunk's block, blank lines skipped.
void ComputeChunk(RowRunner& runner, std::size_t maxLineBytes, Chunk& chunk) {
  std::string message;
  BlockLines lines(chunk.block, maxLineBytes);
  StreamLine streamLine;
  while (lines.Next(streamLine)) {
    if (!streamLine.tooLong && IsBlankLine(streamLine.text)) continue;
    const std::string_view text = streamLine.text;
    const RowLine line{
        text.empty() ? 0 : static_cast<std::size_t>(text.data() - chunk.block.bytes.get()),
        text.size(), streamLine.number, streamLine.tooLong};
    const BatchRowStatus status = runner.Run(line, text, chunk.out, message);
    ++chunk.counts.rows;
    if (status == BatchRowStatus::kOk) continue;
    ++(status == BatchRowStatus::kStopped ? chunk.counts.stopped : chunk.counts.bad);
    if (chunk.counts.firstFailedLine == 0) {
      chunk.counts.firstFailedLine = line.number;
      chunk.counts.firstFailure = message;
    }
  }
}

// Threads that compute the chunks handed to them, each with a runner of its own. A thread is
// started when a chunk is handed over and no thread waits for one, up to the count given: as
// many run as the chunks under way can keep busy.
class Pool {
 public:
  Pool(unsigned threads, const std::vector<BatchColumn>& columns, const RunInputs& base,
       const BatchSettings& settings)
      : m_maxThreads(threads), m_columns(columns), m_base(base), m_settings(settings) {}
  ~Pool() {
    {
      const std::lock_guard lock(m_mutex);
      m_closing = true;
    }
    m_work.notify_all();
    for (std::thread& thread : m_threads) thread.join();
  }
  Pool(const Pool&) = delete;
  Pool& operator=(const Pool&) = delete;

  void Submit(Chunk& chunk) {
    {
      const std::lock_guard lock(m_mutex);
      m_queue.push_back(&chunk);
      if (m_queue.size() > m_waiting && m_threads.size() < m_maxThreads) {
        try {
          m_threads.emplace_back([this] { Work(); });
        } catch (...) {
          // No thread to be had: the threads there are go on; without any, the batch fails.
          if (m_threads.empty()) {
            m_queue.pop_back();
            throw;
          }
        }
      }
    }
    m_work.notify_one();
  }

  void WaitFor(const Chunk& chunk) {
    std::unique_lock lock(m_mutex);
    m_awaited = &chunk;
    m_done.wait(lock, [&] { return chunk.done; });
    m_awaited = nullptr;
  }

  bool IsDone(const Chunk& chunk) {
    const std::lock_guard lock(m_mutex);
    return chunk.done;
  }

 private:
  void Work() {
    std::unique_ptr<RowRunner> runner;
    while (true) {
      Chunk* chunk = nullptr;
      {
        std::unique_lock lock(m_mutex);
        ++m_waiting;
        m_work.wait(lock, [&] { return m_closing || !m_queue.empty(); });
        --m_waiting;
        if (m_closing) return;
        chunk = m_queue.front();
        m_queue.pop_front();
      }
      try {
        if (!runner) runner = std::make_unique<RowRunner>(m_columns, m_base, m_settings);
        ComputeChunk(*runner, m_settings.maxLineBytes, *chunk);
      } catch (...) {
        chunk->failure = std::current_exception();
      }
      bool awaited = false;
      {
        const std::lock_guard lock(m_mutex);
        chunk->done = true;
        awaited = chunk == m_awaited;
      }
      // Only the chunk that the writer waits for wakes it: the others are written after it.
      if (awaited) m_done.notify_one();
    }
  }

  const std::size_t m_maxThreads;
  const std::vector<BatchColumn>& m_columns;
  const RunInputs& m_base;
  const BatchSettings& m_settings;
  std::mutex m_mutex;
  std::condition_variable m_work;    // a chunk was queued, or the pool closes
  std::condition_variable m_done;    // the awaited chunk was computed
  const Chunk* m_awaited = nullptr;  // the chunk that WaitFor waits for
  std::deque<Chunk*> m_queue;
  std::size_t m_waiting = 0;  // threads waiting for a chunk
  bool m_closing = false;
  std::vector<std::thread> m_threads;
};

void AddCounts(BatchCounts& total, const BatchCounts& chunk) {
  total.rows += chunk.rows;
  total.stopped += chunk.stopped;
  total.bad += chunk.bad;
  if (total.firstFailedLine == 0 && chunk.firstFailedLine != 0) {
    total.firstFailedLine = chunk.firstFailedLine;
    total.firstFailure = chunk.firstFailure;
  }
}

// The header row: the first line that is not blank, read into `block`, which keeps the lines
// after it.
std::vector<BatchColumn> ReadHeader(BlockReader& reader, const BatchSettings& settings,
                                    BlockReader::Block& block, const std::string& sourceName) {
  StreamLine line;
  std::optional<BlockLines> lines;
  do {
    while (!lines || !lines->Next(line)) {
      if (!reader.Next(block, settings.inputWaiting)) {
        throw InputError(sourceName + ": no header row naming the columns (the columns are " +
                         KnownColumns() + ")");
      }
      lines.emplace(block, reader.MaxLineBytes());
    }
  } while (!line.tooLong && IsBlankLine(line.text));
  block.lines -= lines->NextNumber() - block.firstLine;
  block.begin = lines->Offset();
  block.firstLine = lines->NextNumber();
  block.skippedFirst = false;
  const std::string where = sourceName + ":" + std::to_string(line.number);
  if (line.tooLong) {
    throw InputError(where + ": the header row is longer than " +
                     std::to_string(reader.MaxLineBytes()) + " bytes");
  }
  std::vector<std::string_view> fields;
  std::string unquoted;
  if (const std::string_view fault = SplitCsvLine(line.text, fields, unquoted); !fault.empty()) {
    throw InputError(where + ": " + std::string(fault));
  }
  return ReadBatchHeader(fields, where);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// The batch

BatchCounts RunBatch(const LineReader::Read& read, const std::string& sourceName,
                     const RunInputs& base, const BatchSettings& settings,
                     const std::function<void(std::string_view)>& write,
                     const std::function<void(std::uint64_t)>& progress) {
  BlockReader reader(read, settings.maxLineBytes, BlockBytes(settings));
  // The header's block, whose lines after the header are the first chunk's.
  auto first = std::make_unique<Chunk>();
  bool headerBlock = true;
  const std::vector<BatchColumn> columns =
      ReadHeader(reader, settings, first->block, ShownText(sourceName));
  if (!settings.json) {
    write(BatchCsvHeader(UnitsOf(base.record), settings.box.has_value(),
                         base.analysis.Any() || HasAnalysisColumn(columns)));
  }

  BatchCounts counts;
  const auto finish = [&](Chunk& chunk) {
    if (chunk.failure) std::rethrow_exception(chunk.failure);
    write(chunk.out);
    AddCounts(counts, chunk.counts);
    if (progress) progress(reader.BytesRead());
  };

  if (settings.threads <= 1) {
    RowRunner runner(columns, base, settings);
    while (ReadChunk(reader, settings, *first, headerBlock)) {
      ComputeChunk(runner, settings.maxLineBytes, *first);
      finish(*first);
    }
    return counts;
  }

  // Enough chunks under way to keep every thread busy while the oldest is awaited, as far as
  // their memory allows; the chunks outlive the pool, whose threads may still hold some when a
  // failure ends the batch. Spare chunks keep their buffers for the next rows.
  const std::size_t chunksUnderWay = 2 * static_cast<std::size_t>(settings.threads) + 2;
  std::deque<std::unique_ptr<Chunk>> underWay;
  std::vector<std::unique_ptr<Chunk>> spare;
  spare.push_back(std::move(first));  // the next to be read
  // The memory of every chunk there is, under way or spare: each one's charge, its buffers as
  // last measured or, before it is computed, as expected, and a thread's share.
  std::size_t chunkBytes = 0;
  std::size_t largestCharge = kChunkThreadBytes;
  const auto recharge = [&](Chunk& chunk, std::size_t charge) {
    chunkBytes = chunkBytes - chunk.charge + charge;
    chunk.charge = charge;
    largestCharge = std::max(largestCharge, charge);
  };
  Pool pool(settings.threads, columns, base, settings);
  const auto finishOldest = [&] {
    Chunk& oldest = *underWay.front();
    pool.WaitFor(oldest);
    finish(oldest);
    recharge(oldest, oldest.BufferBytes() + kChunkThreadBytes);
    spare.push_back(std::move(underWay.front()));
    underWay.pop_front();
  };
  const bool stream = static_cast<bool>(settings.inputWaiting);
  bool inputLeft = true;
  std::exception_ptr readFailure;
  while (true) {
    // From a stream, each result goes out as soon as it is there.
    while (stream && !underWay.empty() && pool.IsDone(*underWay.front())) finishOldest();
    bool readMore = inputLeft && underWay.size() < chunksUnderWay &&
                    (underWay.empty() || !spare.empty() ||
                     chunkBytes + largestCharge <= settings.chunkMemoryBytes);
    // A read that would wait for a stream waits only when no result is held back.
    if (readMore && stream && !underWay.empty() && !reader.Ended() && !headerBlock &&
        !settings.inputWaiting()) {
      readMore = false;
    }
    if (readMore) {
      std::unique_ptr<Chunk> chunk;
      if (spare.empty()) {
        chunk = std::make_unique<Chunk>();
      } else {
        chunk = std::move(spare.back());
        spare.pop_back();
      }
      bool read = false;
      try {
        read = ReadChunk(reader, settings, *chunk, headerBlock);
      } catch (...) {
        // The rows read before the failure are written before it goes on.
        readFailure = std::current_exception();
      }
      if (read) {
        const std::size_t expected =
            chunk->block.capacity +
            std::max(chunk->out.capacity(), ExpectedOutBytes(*chunk, settings));
        recharge(*chunk, std::max(chunk->charge, expected + kChunkThreadBytes));
        pool.Submit(*chunk);
        underWay.push_back(std::move(chunk));
      } else {
        inputLeft = false;
        spare.push_back(std::move(chunk));
      }
      continue;
    }
    if (underWay.empty()) break;
    finishOldest();
  }
  if (readFailure) std::rethrow_exception(readFailure);
  return counts;
}

BatchRowStatus RunBatchRow(RunOutcome& outcome, const BatchSettings& settings,
                           std::string& message) {
  message.clear();
  try {
    RunDesignInto(outcome, settings.box, CurveWork::kSkipped, RowSummary(settings));
  } catch (const InputError& error) {
    message = error.what();
    return BatchRowStatus::kBad;
  }
  if (!outcome.stop) return BatchRowStatus::kOk;
  message = outcome.stop->message;
  return BatchRowStatus::kStopped;
}

void AppendBatchRow(std::string& out, const BatchRowHead& head, const RunOutcome* outcome,
                    const BatchSettings& settings, bool analysis) {
  if (settings.json) {
    AppendJsonBatchRow(out, head, outcome);
  } else {
    AppendCsvBatchRow(out, head, outcome, settings.box.has_value(), analysis);
  }
}

unsigned AvailableProcessors() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0) {
    const int count = CPU_COUNT(&set);
    if (count > 0) return static_cast<unsigned>(count);
  }
  return std::max(1u, std::thread::hardware_concurrency());
}

// ---------------------------------------------------------------------------------------------
// Progress

bool ShowsProgress(bool standardErrorIsTerminal, std::optional<std::uint64_t> fileBytes) {
  return standardErrorIsTerminal && fileBytes && *fileBytes >= kProgressMinBytes;
}

std::string ProgressBarText(std::uint64_t done, std::uint64_t total, std::size_t width) {
  const double share =
      total == 0 ? 1.0 : std::min(1.0, static_cast<double>(done) / static_cast<double>(total));
  const auto marks = static_cast<std::size_t>(share * static_cast<double>(width));
  const int percent = static_cast<int>(share * 100);
  const auto mebibytes = static_cast<unsigned long long>(total >> 20);
  std::string text =
      "orvanto-calc: --batch [" + std::string(marks, '#') + std::string(width - marks, '.') + "] ";
  if (percent < 100) text += ' ';
  if (percent < 10) text += ' ';
  return text + std::to_string(percent) + "% of " + std::to_string(mebibytes) + " MiB";
}

}  // namespace orvanto::calc
