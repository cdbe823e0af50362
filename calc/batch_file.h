#pragma once
// --batch: the rows of a CSV file of drivers, or of standard input, run on top of the options'
// inputs, with the results on standard output and, for a large file on a terminal, a progress
// bar on standard error (progress_line.h).

#include <optional>
#include <string>

#include "calc/core/batch.h"
#include "calc/core/driver_batch.h"
#include "calc/core/run.h"
#include "calc/options.h"

namespace orvanto::calc {

// The name of the --batch file in messages: its path, or "standard input" for -.
std::string BatchFileName(const Options& options);
// Runs the rows on `threads` threads (0: every processor); a file that cannot be read throws
// InputError, as a write to standard output that fails does. From a pipe or a terminal, each
// result goes out (standard output flushed) as soon as it is computed.
BatchCounts RunBatchFile(const Options& options, unsigned threads, const RunInputs& base,
                         const std::optional<BoxRequest>& box);

// What the --batch file is: standard input and anything but a regular file or a folder are
// CSV; a regular file is told by its name and its first bytes (driver_batch.h).
BatchInput InputOfBatchFile(const Options& options);
// The batch over the drivers of a folder, database or .wdr file, the results on standard
// output as RunBatchFile writes them.
BatchCounts RunDriverBatchFile(const Options& options, BatchInput input, unsigned threads,
                               const InputLayer& commandLine, const std::optional<BoxRequest>& box);

}  // namespace orvanto::calc
