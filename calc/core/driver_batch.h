#pragma once
// A batch over a driver library or database, orvanto-calc --batch DIR|DATABASE: one result row
// per driver, named "maker model", in the CSV batch's columns and formats (batch.h), each row
// the single run of that driver with the command line's values over its own (as --driver
// gives it), and one column more, sealed_box_possible. The rows come in the library's order:
// threads compute chunks of drivers, and the calling thread writes them in order. As the user
// meets it: orvanto-calc(1), under "BATCH FILES".

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "calc/core/batch.h"
#include "calc/core/run_inputs.h"

namespace orvanto::calc {

// What --batch reads.
enum class BatchInput {
  kCsv,       // a CSV file of drivers, one a row under a header row
  kFolder,    // a library folder of .wdr and design files
  kDatabase,  // an XML driver database
  kWdr,       // one .wdr file
};

// The kind of the --batch file at `path`, whose first bytes are `head` (a folder has none): a
// database or a .wdr file as --driver tells them apart, except that a text without a .wdr name
// must start as an INI file does ('[', ';' or '#'), so that a CSV file that holds "[Driver]"
// stays CSV.
BatchInput BatchInputOf(const std::string& path, std::string_view head, bool folder);

// Rows of the batch that have drivers of their own (not kCsv) at `path`, named `sourceName` in
// messages, with `commandLine` over each driver's values, written through `write` in order:
// the CSV header row first. A driver that lacks a value the command line does not give, or
// whose run is refused, is a bad row with its message; a file of a folder that cannot be read
// is a bad row named after the file. counts.firstFailure names the driver (its file or line)
// and counts.firstFailedLine is its row's line. Throws InputError when the folder or database
// cannot be read, and whatever `write` throws; rows written before stay written.
BatchCounts RunDriverBatch(BatchInput input, const std::string& path, const InputLayer& commandLine,
                           const BatchSettings& settings,
                           const std::function<void(std::string_view)>& write);

// The CSV header row of such a batch: the CSV batch's, then sealed_box_possible.
std::string DriverBatchCsvHeader(UnitSystem units, bool box, bool analysis);

// Whether a sealed box can give the run's Qtc: Qts below it. At or above it, the window's
// Vb = Vas / ((Qtc / Qts)^2 - 1) is infinite or negative.
bool SealedBoxPossible(const RunOutcome& outcome);

}  // namespace orvanto::calc
