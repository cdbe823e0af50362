// The batch over a library or database: its drivers in order, each resolved as a single run
// of --driver resolves it, run and written by the batch's row functions (batch.h), in chunks
// that threads compute while the calling thread writes them in order.
//
// Sections: the kind of input - one driver's row - the drivers - the chunks in order.

#include "calc/core/driver_batch.h"

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include "calc/core/driver_files.h"
#include "calc/core/driver_library.h"
#include "calc/core/printable_text.h"

namespace orvanto::calc {

// ---------------------------------------------------------------------------------------------
// The kind of input

BatchInput BatchInputOf(const std::string& path, std::string_view head, bool folder) {
  if (folder) return BatchInput::kFolder;
  switch (KindOfDriverFile(path, head)) {
    case DriverFileKind::kDatabase:
      return BatchInput::kDatabase;
    case DriverFileKind::kWdr: {
      if (KindOfDriverFile(path, "<") == DriverFileKind::kWdr) return BatchInput::kWdr;  // .wdr
      if (head.starts_with("\xEF\xBB\xBF")) head.remove_prefix(3);
      const auto first = head.find_first_not_of(" \t\r\n");
      if (first != std::string_view::npos &&
          (head[first] == '[' || head[first] == ';' || head[first] == '#')) {
        return BatchInput::kWdr;
      }
      return BatchInput::kCsv;
    }
    case DriverFileKind::kDesign:
      break;
  }
  return BatchInput::kCsv;
}

std::string DriverBatchCsvHeader(UnitSystem units, bool box, bool analysis) {
  std::string header = BatchCsvHeader(units, box, analysis);
  header.pop_back();  // its line end
  return header + ",sealed_box_possible\n";
}

bool SealedBoxPossible(const RunOutcome& outcome) {
  const DesignRecord& record = outcome.inputs.record;
  return record.m_dQts < outcome.qtcFromVb.value_or(record.m_dQtc);
}

namespace {

// ---------------------------------------------------------------------------------------------
// One driver's row

// A driver of the batch, or the file that gave none.
struct Entry {
  std::optional<Driver> driver;
  std::string name;   // the row's name when there is no driver: the file's
  std::string fault;  // why there is none
  std::uint64_t line = 0;
};

// The faults of `driver` that the command line does not cover, "; " between them.
std::string UncoveredFaults(const Driver& driver, const InputLayer& commandLine) {
  std::string message;
  for (const Driver::Fault& fault : driver.faults) {
    if (commandLine.parameters[fault.parameter]) continue;
    if (!message.empty()) message += "; ";
    message += fault.message;
  }
  return message;
}

// sealed_box_possible after the row just appended to `out`: true, false, or empty (null) for a
// row that did not run.
void AppendSealedBoxPossible(std::string& out, const RunOutcome* outcome, bool json) {
  const char* value = outcome == nullptr            ? (json ? "null" : "")
                      : SealedBoxPossible(*outcome) ? "true"
                                                    : "false";
  if (json) {
    out.resize(out.size() - 2);  // "}\n"
    out.append(",\"sealed_box_possible\":").append(value).append("}\n");
  } else {
    out.pop_back();  // "\n"
    out.append(",").append(value).append("\n");
  }
}

// Runs drivers one at a time, reusing its buffers: each thread has its own.
class DriverRowMaker {
 public:
  DriverRowMaker(const RunInputs& defaults, const InputLayer& commandLine,
                 const BatchSettings& settings, bool analysis)
      : m_defaults(defaults),
        m_commandLine(commandLine),
        m_settings(settings),
        m_analysis(analysis) {}

  void Make(const Entry& entry, std::string& out, BatchCounts& counts) {
    const RunOutcome* outcome = nullptr;
    BatchRowStatus status = BatchRowStatus::kBad;
    // The message of a file that gives no driver, and a driver's faults, name the file already.
    bool named = true;
    if (!entry.driver) {
      m_name = entry.name;
      m_message = entry.fault;
    } else {
      m_name = entry.driver->Name();
      m_message = UncoveredFaults(*entry.driver, m_commandLine);
      if (m_message.empty()) {
        ResolveInputsOver(m_defaults, entry.driver->layer, m_commandLine, m_outcome->inputs);
        status = RunBatchRow(*m_outcome, m_settings, m_message);
        if (status != BatchRowStatus::kBad) outcome = m_outcome.get();
        named = false;
      }
    }
    BatchRowHead head;
    head.line = entry.line;
    head.name = m_name;
    head.status = status;
    head.message = m_message;
    AppendBatchRow(out, head, outcome, m_settings, m_analysis);
    AppendSealedBoxPossible(out, outcome, m_settings.json);

    ++counts.rows;
    if (status == BatchRowStatus::kOk) return;
    ++(status == BatchRowStatus::kStopped ? counts.stopped : counts.bad);
    if (counts.firstFailedLine != 0) return;
    counts.firstFailedLine = entry.line;
    counts.firstFailure =
        named ? m_message : entry.driver->origin + ": " + QuotedText(m_name) + ": " + m_message;
  }

 private:
  const RunInputs& m_defaults;
  const InputLayer& m_commandLine;
  const BatchSettings& m_settings;
  const bool m_analysis;
  // Two records with their curves: too large to make for each driver.
  std::unique_ptr<RunOutcome> m_outcome = std::make_unique<RunOutcome>();
  std::string m_name;
  std::string m_message;
};

// ---------------------------------------------------------------------------------------------
// The drivers

// The batch's drivers: `count` of them, the i-th made by `at` (from any thread).
struct Drivers {
  std::size_t count = 0;
  std::function<void(std::size_t, Entry&)> at;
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

// ---------------------------------------------------------------------------------------------
// The chunks in order

// Drivers a thread takes at a time.
constexpr std::size_t kChunkDrivers = 1024;

struct Chunk {
  std::size_t index = SIZE_MAX;  // of the chunk computed into it; SIZE_MAX while under way
  std::string out;
  BatchCounts counts;
  std::exception_ptr failure;
};

void ComputeChunk(const Drivers& drivers, std::size_t index, DriverRowMaker& maker, Entry& entry,
                  Chunk& chunk) {
  chunk.out.clear();
  chunk.counts = {};
  const std::size_t end = std::min(drivers.count, (index + 1) * kChunkDrivers);
  for (std::size_t i = index * kChunkDrivers; i < end; ++i) {
    drivers.at(i, entry);
    maker.Make(entry, chunk.out, chunk.counts);
  }
}

// Threads that take the chunks in turn, each into a slot of a ring that holds the chunks not
// yet written: a thread waits while its chunk's slot holds one not yet written, so that at most
// the ring's size are held.
class OrderedChunks {
 public:
  OrderedChunks(const Drivers& drivers, unsigned threads, const RunInputs& defaults,
                const InputLayer& commandLine, const BatchSettings& settings, bool analysis)
      : m_drivers(drivers),
        m_chunks((drivers.count + kChunkDrivers - 1) / kChunkDrivers),
        m_ring(2 * static_cast<std::size_t>(threads) + 2) {
    for (unsigned t = 0; t < threads; ++t) {
      try {
        m_threads.emplace_back([this, &defaults, &commandLine, &settings, analysis] {
          DriverRowMaker maker(defaults, commandLine, settings, analysis);
          Work(maker);
        });
      } catch (...) {
        // No thread to be had: the threads there are go on; without any, the batch fails.
        if (m_threads.empty()) throw;
        break;
      }
    }
  }
  ~OrderedChunks() {
    {
      const std::lock_guard lock(m_mutex);
      m_closing = true;
    }
    m_free.notify_all();
    for (std::thread& thread : m_threads) thread.join();
  }
  OrderedChunks(const OrderedChunks&) = delete;
  OrderedChunks& operator=(const OrderedChunks&) = delete;

  std::size_t Count() const { return m_chunks; }

  // The chunk `index`, once computed; valid until Release.
  Chunk& WaitFor(std::size_t index) {
    Chunk& chunk = m_ring[index % m_ring.size()];
    std::unique_lock lock(m_mutex);
    m_done.wait(lock, [&] { return chunk.index == index; });
    if (chunk.failure) std::rethrow_exception(chunk.failure);
    return chunk;
  }

  void Release(std::size_t index) {
    {
      const std::lock_guard lock(m_mutex);
      m_written = index + 1;
    }
    m_free.notify_all();
  }

 private:
  void Work(DriverRowMaker& maker) {
    Entry entry;
    while (true) {
      std::size_t index = 0;
      {
        std::unique_lock lock(m_mutex);
        if (m_next >= m_chunks) return;
        index = m_next++;
        m_free.wait(lock, [&] { return m_closing || index < m_written + m_ring.size(); });
        if (m_closing) return;
      }
      // The slot is this thread's alone until the chunk is marked computed.
      Chunk& chunk = m_ring[index % m_ring.size()];
      chunk.failure = nullptr;
      try {
        ComputeChunk(m_drivers, index, maker, entry, chunk);
      } catch (...) {
        chunk.failure = std::current_exception();
      }
      {
        const std::lock_guard lock(m_mutex);
        chunk.index = index;
      }
      m_done.notify_all();
    }
  }

  const Drivers& m_drivers;
  const std::size_t m_chunks;
  std::vector<Chunk> m_ring;
  std::mutex m_mutex;
  std::condition_variable m_free;  // a chunk was written, or the batch ends
  std::condition_variable m_done;  // a chunk was computed
  std::size_t m_next = 0;          // the next chunk to take
  std::size_t m_written = 0;       // the chunks written
  bool m_closing = false;
  std::vector<std::thread> m_threads;
};

// The entries of a folder's files, read in file-name order.
std::vector<Entry> FolderEntries(const std::vector<std::string>& files) {
  std::vector<Entry> entries(files.size());
  for (std::size_t i = 0; i < files.size(); ++i) {
    entries[i].line = i + 1;
    try {
      entries[i].driver = ReadLibraryFile(files[i]);
    } catch (const InputError& error) {
      entries[i].name = std::filesystem::path(files[i]).filename().string();
      entries[i].fault = error.what();
    }
  }
  return entries;
}

}  // namespace

BatchCounts RunDriverBatch(BatchInput input, const std::string& path, const InputLayer& commandLine,
                           const BatchSettings& settings,
                           const std::function<void(std::string_view)>& write) {
  // Every row in one unit system: the command line's, else the metric units of the driver
  // files (a design file's own units give way).
  InputLayer overDrivers = commandLine;
  if (!overDrivers.units) overDrivers.units = UnitSystem::kMetric;
  const RunInputs defaults = ResolveInputs({}, {}, false);

  std::optional<DriverDatabase> database;
  std::vector<Entry> entries;
  Drivers drivers;
  if (input == BatchInput::kDatabase) {
    database.emplace(ReadWholeFile(path, kMaxDriverDatabaseBytes, "--batch"), path);
    drivers.count = database->Size();
    drivers.at = [&database](std::size_t i, Entry& entry) {
      if (!entry.driver) entry.driver.emplace();
      database->At(i, *entry.driver, false);
      entry.line = database->LineOf(i);
    };
  } else {
    if (input == BatchInput::kWdr) {
      entries.resize(1);
      entries[0].driver = ParseWdr(ReadWholeFile(path, kMaxWdrFileBytes, "--batch"), path);
      if (entries[0].driver->Name().empty()) {
        entries[0].driver->model = std::filesystem::path(path).stem().string();
      }
      entries[0].line = 1;
    } else {
      entries = FolderEntries(LibraryFiles(path));
    }
    drivers.count = entries.size();
    drivers.at = [&entries](std::size_t i, Entry& entry) { entry = entries[i]; };
  }

  // The analysis's columns follow when the command line asks for it; a design file's analysis
  // values alone do not add them.
  const bool analysis = overDrivers.analysis.Any();
  if (!settings.json) {
    write(DriverBatchCsvHeader(*overDrivers.units, settings.box.has_value(), analysis));
  }
  BatchCounts counts;
  const std::size_t chunks = (drivers.count + kChunkDrivers - 1) / kChunkDrivers;
  const unsigned threads =
      static_cast<unsigned>(std::min<std::size_t>(std::max(settings.threads, 1u), chunks));
  if (threads <= 1) {
    DriverRowMaker maker(defaults, overDrivers, settings, analysis);
    Entry entry;
    Chunk chunk;
    for (std::size_t index = 0; index < chunks; ++index) {
      ComputeChunk(drivers, index, maker, entry, chunk);
      write(chunk.out);
      AddCounts(counts, chunk.counts);
    }
    return counts;
  }
  OrderedChunks ordered(drivers, threads, defaults, overDrivers, settings, analysis);
  for (std::size_t index = 0; index < ordered.Count(); ++index) {
    const Chunk& chunk = ordered.WaitFor(index);
    write(chunk.out);
    AddCounts(counts, chunk.counts);
    ordered.Release(index);
  }
  return counts;
}

}  // namespace orvanto::calc
