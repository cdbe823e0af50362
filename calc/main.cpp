// orvanto-calc: the main window's Calculate, its inverse and the box calculator for scripts.
// This file holds the order of the steps: parse the options (options.h), resolve the inputs,
// run and print; the rules are in calc/core.
//
// Exit status: 0 success, 1 the calculation stopped at one of its checks (with --batch: some
// rows stopped or were bad), 2 usage or input.

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "calc/batch_file.h"
#include "calc/core/atomic_file.h"
#include "calc/core/batch.h"
#include "calc/core/chart_image.h"
#include "calc/core/design_file.h"
#include "calc/core/driver_files.h"
#include "calc/core/driver_library.h"
#include "calc/core/driver_search.h"
#include "calc/core/html_report.h"
#include "calc/core/panels.h"
#include "calc/core/printable_text.h"
#include "calc/core/report.h"
#include "calc/core/run.h"
#include "calc/core/svg_chart.h"
#include "calc/options.h"

namespace {

using namespace orvanto;
using namespace orvanto::calc;

// Turns the command line into one run or one batch. CLI11 fills Options with text,
// CommandLineLayer and BoxOptions read the numbers out of it and collect refusals in one list, and
// ResolveInputs lays the result over the design file before RunDesign or RunBatchFile computes.
// CLI11 keeps references to the strings in Options, and Options keeps pointers to options the
// CLI::App owns, so the two must live together and stay in place. Failures travel up as exceptions
// to main, which gives them status 2, while a stopped calculation or failed rows come back as a
// return value. A single run commits its files before it prints its results.
constexpr int kSuccess = 0;
constexpr int kStopped = 1;
// Also the status for running out of memory, for an unexpected exception and for standard output
// that cannot be written.
constexpr int kUsage = 2;

void Complain(std::string_view message) {
  // One prefix per line, so that every line of a multi-line message says who speaks. Text from
  // outside is escaped where a message takes it in (and shortened there); escaping each line
  // once more changes nothing then, and keeps any text that was missed from the terminal.
  std::size_t start = 0;
  while (start <= message.size()) {
    const std::size_t end = std::min(message.find('\n', start), message.size());
    const std::string line = PrintableText(message.substr(start, end - start));
    std::fprintf(stderr, "orvanto-calc: %s\n", line.c_str());
    start = end + 1;
  }
}

// The report's page and the plot's SVG, made before the outputs are prepared.
struct Pages {
  std::optional<std::string> report;
  std::optional<std::string> plot;
};

// Prepares every requested output, then commits them together: a failure ends the run with
// every target as it was and every temporary file removed.
void WriteFiles(const Options& options, const RunOutcome& outcome, const Driver* driver,
                const Pages& pages) {
  const UnitSystem units = UnitsOf(outcome.record);
  const PanelBox* panels = outcome.box && outcome.box->panels ? &*outcome.box->panels : nullptr;
  if (!options.cutList.empty() || !options.scad.empty()) {
    if (panels == nullptr) {
      throw InputError(std::string(options.scad.empty() ? "--cut-list" : "--scad") +
                       ": no panel thickness: give --panel, or panel in the design file");
    }
    const std::string fit = CutoutFit(*panels, LengthUnitName(units));
    if (!options.scad.empty() && !fit.empty()) {
      // Only a cut-out can fail to fit.
      // NOLINTNEXTLINE(bugprone-unchecked-optional-access)
      throw InputError(outcome.inputs.panels.cutout->origin + ": " + fit);
    }
  }
  struct Output {
    const char* option;
    std::unique_ptr<PendingFile> file;
  };
  std::vector<Output> outputs;
  const auto start = [&](const char* option, const std::string& target) -> PendingFile& {
    outputs.push_back({option, target == kStandardOutput
                                   ? PendingFile::StandardOutput("standard output")
                                   : std::make_unique<PendingFile>(target)});
    return *outputs.back().file;
  };
  if (!options.curves.empty() && options.curves != kStandardOutput) {
    start("--curves", options.curves).Write(CurvesCsv(outcome.record));
  }
  if (!options.analysis.empty() && options.analysis != kStandardOutput && outcome.analysis) {
    start("--analysis", options.analysis).Write(AnalysisCsv(outcome.analysis->model));
  }
  if (!options.save.empty()) start("--save", options.save).Write(FormatDesignFile(outcome.inputs));
  if (panels != nullptr && !options.cutList.empty()) {
    start("--cut-list", options.cutList).Write(CutListCsv(*panels, units));
  }
  if (panels != nullptr && !options.scad.empty()) {
    start("--scad", options.scad).Write(ScadModel(*panels, units));
  }
  if (!options.saveDriver.empty()) {
    start("--save-driver", options.saveDriver).Write(FormatWdr(outcome.inputs, driver));
  }
  if (pages.report) start("--report", options.report).Write(*pages.report);
  if (pages.plot) start("--plot", options.plot[1]).Write(*pages.plot);
  if (!options.chart.empty()) {
    PendingFile& chart = start("--chart", options.chart);
    if (chart.Error().empty()) {
      const std::string failure = WriteChartImage(outcome.record, chart.StagingPath());
      if (!failure.empty()) chart.Fail(failure);
    }
  }
  std::vector<PendingFile*> files;
  files.reserve(outputs.size());
  for (const Output& output : outputs) files.push_back(output.file.get());
  if (const PendingFile* failed = CommitTogether(files)) {
    const auto output = std::find_if(outputs.begin(), outputs.end(),
                                     [&](const Output& o) { return o.file.get() == failed; });
    throw InputError(std::string(output->option) + ": " + failed->Error());
  }
}

// The result of fwrite is not checked here: a failure leaves the stream's error flag set, and main
// tests that flag at the end.
void Print(const std::string& text) { std::fwrite(text.data(), 1, text.size(), stdout); }

// How the report's columns and legends name the design: its file as given, the driver's file or
// name, or the command line when it has neither.
std::string DesignName(const Options& options, const std::string& design) {
  if (!design.empty()) return design;
  if (!options.driver.empty()) return options.driver;
  return "command line";
}

// The report's box: the box calculator's, as asked for, else the cube it gives by itself.
std::optional<BoxRequest> RunBox(const Options& options, const std::optional<BoxRequest>& box) {
  if (box || options.report.empty()) return box;
  return BoxRequest{};
}

// What the text output and --json show: the run without the box and the analysis that only the
// report and the plot asked for.
RunOutcome AsAskedFor(const RunOutcome& outcome, const Options& options,
                      const std::optional<BoxRequest>& box) {
  RunOutcome shown = outcome;
  if (!box) shown.box.reset();
  AnalysisLayer asked = outcome.inputs.analysis;
  asked.requested = !options.analysis.empty();
  if (!asked.Any()) shown.analysis.reset();
  return shown;
}

// The page of `designs`, each one that ran through with the main window's chart.
std::string ReportPage(std::vector<ReportDesign>& designs, const std::string& command) {
  for (ReportDesign& design : designs) {
    if (design.outcome->stop) continue;
    const std::string failure = ChartImageBytes(design.outcome->record, design.chartPng);
    if (!failure.empty()) throw InputError("--report: " + failure);
  }
  return HtmlReport(designs, ORVANTO_VERSION, command);
}

void WriteReport(const Options& options, const std::string& page) {
  PendingFile file(options.report);
  file.Write(page);
  if (!file.Commit()) throw InputError("--report: " + file.Error());
}

// --report with several --design: each one run with the command line's values on top, one page
// of them all; each stop is told on standard error, its file named.
int CompareDesigns(const Options& options, const InputLayer& commandLine,
                   const std::optional<BoxRequest>& box, const std::string& command) {
  std::vector<RunOutcome> outcomes;
  outcomes.reserve(options.designs.size());
  for (const std::string& name : options.designs) {
    outcomes.push_back(RunDesign(ResolveInputs(ReadDesignFile(name), commandLine, options.power),
                                 RunBox(options, box)));
  }
  std::vector<ReportDesign> designs;
  for (std::size_t i = 0; i < outcomes.size(); ++i) {
    designs.push_back({DesignName(options, options.designs[i]), &outcomes[i], ""});
  }
  WriteReport(options, ReportPage(designs, command));
  bool stopped = false;
  for (const ReportDesign& design : designs) {
    if (!design.outcome->stop) continue;
    Complain(ShownText(design.name) + ": " + std::string(design.outcome->stop->message));
    stopped = true;
  }
  return stopped ? kStopped : kSuccess;
}

std::string LibraryPath(const Options& options, std::string_view option = "--driver") {
  if (!options.library.empty()) return options.library;
  std::string folder = DefaultLibraryFolder(std::getenv("XDG_DATA_HOME"), std::getenv("HOME"));
  if (folder.empty()) {
    throw InputError(std::string(option) + ": no library: set HOME or give --library DIR");
  }
  return folder;
}

// --find: the library's drivers that hold the text and pass every --where, in the run's units;
// the files of the library that cannot be read are told on standard error.
int Find(const Options& options, const InputLayer& commandLine) {
  std::vector<DriverFilter> filters;
  std::vector<std::string> errors;
  for (const std::string& expression : options.where) {
    try {
      filters.push_back(ParseDriverFilter(expression));
    } catch (const InputError& error) {
      errors.emplace_back(error.what());
    }
  }
  if (!errors.empty()) {
    for (const std::string& error : errors) Complain(error);
    return kUsage;
  }
  const std::string path = LibraryPath(options, "--find");
  const Library library = ReadLibrary(path);
  for (const std::string& fault : library.faults) Complain(fault);
  const UnitSystem units = commandLine.units.value_or(UnitSystem::kMetric);
  // NOLINTNEXTLINE(bugprone-unchecked-optional-access): Find runs only with --find
  const std::vector<FoundDriver> found =
      FindDrivers(library.drivers, *options.find, filters, units);
  if (options.json) {
    Print(DriverListJson(found, units));
  } else if (!found.empty()) {
    Print(DriverTable(found, units));
  }
  if (found.empty()) {
    Complain("--find: none of the " + std::to_string(library.drivers.size()) + " drivers in " +
             ShownText(path) + " matches");
  }
  return kSuccess;
}

// --driver: a file when one of that name exists (or the name has a '/'), else a name from the
// library.
Driver ChosenDriver(const Options& options) {
  std::error_code error;
  if (options.driver.find('/') != std::string::npos ||
      std::filesystem::exists(options.driver, error)) {
    return ReadDriverFile(options.driver);
  }
  const std::string library = LibraryPath(options);
  return FindDriver(ReadLibrary(library), options.driver, library);
}

// --add-driver: the driver, with the options' values over its own, written into the library
// folder as a .wdr named after it; a file of that name holding another driver is left alone.
int AddDriver(const Options& options, const InputLayer& commandLine) {
  Driver driver = ReadDriverFile(options.addDriver);
  if (driver.Name().empty())
    driver.model = std::filesystem::path(options.addDriver).stem().string();
  CheckDriverIsUsable(driver, commandLine);
  const std::string fileName = SafeFileName(driver.Name());
  if (fileName.empty()) {
    throw InputError("--add-driver: " + QuotedText(driver.Name()) +
                     " gives no file name; give the file a maker and a model");
  }
  const std::string folder = LibraryPath(options);
  const std::string target = folder + "/" + fileName;
  const std::string text = FormatWdr(ResolveInputs(driver.layer, commandLine, false), &driver);
  std::error_code error;
  if (std::filesystem::exists(target, error)) {
    if (ReadWholeFile(target, kMaxWdrFileBytes, "--add-driver") == text) {
      Print("\"" + PrintableText(driver.Name()) +
            "\" is in the library already: " + PrintableText(target) + "\n");
      return kSuccess;
    }
    throw InputError("--add-driver: " + ShownText(target) +
                     " holds a different driver of that name; remove it or rename the driver");
  }
  std::filesystem::create_directories(folder, error);
  if (error) {
    throw InputError("--add-driver: cannot make " + ShownText(folder) + ": " + error.message());
  }
  PendingFile file(target);
  file.Write(text);
  if (!file.Commit()) throw InputError("--add-driver: " + file.Error());
  Print("Added \"" + PrintableText(driver.Name()) + "\": " + PrintableText(target) + "\n");
  return kSuccess;
}

// --batch: the rows run through, each failed row in its result row; the first and the count
// of them on standard error.
int BatchStatus(const std::string& fileName, const BatchCounts& counts) {
  if (counts.firstFailedLine == 0) return kSuccess;
  const std::string name = ShownText(fileName);
  Complain(name + ":" + std::to_string(counts.firstFailedLine) + ": " + counts.firstFailure);
  Complain(name + ": " + std::to_string(counts.stopped + counts.bad) + " of " +
           std::to_string(counts.rows) + " rows failed (" + std::to_string(counts.stopped) +
           " stopped, " + std::to_string(counts.bad) +
           " bad); each has its message in its result row");
  return kStopped;
}

// --batch over the drivers of a folder or database: each failed row in its result row; the first
// (named by its file or line) and the count of them on standard error.
int DriverBatchStatus(const std::string& fileName, const BatchCounts& counts) {
  if (counts.firstFailedLine == 0) return kSuccess;
  Complain(counts.firstFailure);
  Complain(ShownText(fileName) + ": " + std::to_string(counts.stopped + counts.bad) + " of " +
           std::to_string(counts.rows) + " drivers failed (" + std::to_string(counts.stopped) +
           " stopped, " + std::to_string(counts.bad) +
           " bad); each has its message in its result row");
  return kStopped;
}

int RunOrvantoCalc(int argc, char** argv) {
  CLI::App app(
      "orvanto-calc: the sealed-box design of Orvanto's main window without the "
      "window.\nPrints Vb, Fb, F3 and the peak for a driver and a target Qtc, or the "
      "Qtc of a given box.",
      "orvanto-calc");
  Options options;
  DefineOptions(app, options);
  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp&) {
    Print(app.help());
    return kSuccess;
  } catch (const CLI::CallForVersion& version) {
    Print(std::string(version.what()) + "\n");
    return kSuccess;
  } catch (const CLI::ParseError& error) {
    Complain(UsageMessage(app, error));
    Complain("see orvanto-calc --help");
    return kUsage;
  }

  if (options.designs.size() > 1 && options.report.empty()) {
    // Only a report compares designs; otherwise --design is given once, as any option.
    Complain("--design: given " + std::to_string(options.designs.size()) + " times; give it once");
    Complain("see orvanto-calc --help");
    return kUsage;
  }
  CheckFiles(app, options);
  std::vector<std::string> errors;
  const InputLayer commandLine = CommandLineLayer(options, errors);
  const std::optional<BoxRequest> box = BoxOptions(options, errors);
  const unsigned threads = ThreadCount(options, errors);
  if (!errors.empty()) {
    for (const std::string& error : errors) Complain(error);
    return kUsage;
  }
  if (!options.addDriver.empty()) return AddDriver(options, commandLine);
  if (options.find) return Find(options, commandLine);
  if (app.count("--batch") != 0) {
    if (const BatchInput input = InputOfBatchFile(options); input != BatchInput::kCsv) {
      if (!options.driver.empty() || !options.designs.empty()) {
        throw InputError(std::string(options.driver.empty() ? "--design" : "--driver") +
                         ": --batch over a library or database takes each driver from it; give "
                         "the values as options");
      }
      return DriverBatchStatus(options.batch,
                               RunDriverBatchFile(options, input, threads, commandLine, box));
    }
  }
  std::optional<Driver> driver;
  if (!options.driver.empty()) {
    driver = ChosenDriver(options);
    CheckDriverIsUsable(*driver, commandLine);
  }
  const std::string command = ShellCommand(std::vector<std::string>(argv, argv + argc));
  if (options.designs.size() > 1) return CompareDesigns(options, commandLine, box, command);
  const std::string design = options.designs.empty() ? "" : options.designs.front();
  const InputLayer file = driver           ? driver->layer
                          : design.empty() ? InputLayer{}
                                           : ReadDesignFile(design);
  if (app.count("--batch") != 0) {
    return BatchStatus(
        BatchFileName(options),
        RunBatchFile(options, threads, ResolveInputs(file, commandLine, false), box));
  }
  const RunOutcome run =
      RunDesign(ResolveInputs(file, commandLine, options.power), RunBox(options, box));
  const RunOutcome outcome = AsAskedFor(run, options, box);
  Pages pages;
  if (!options.report.empty()) {
    std::vector<ReportDesign> designs = {{DesignName(options, design), &run, ""}};
    pages.report = ReportPage(designs, command);
  }

  if (outcome.stop) {
    Complain(outcome.stop->message);
    // The report shows the stop; no other output has anything to show.
    if (pages.report) WriteReport(options, *pages.report);
    if (options.json) {
      Print(JsonReport(outcome));
    } else if (options.curves != kStandardOutput && options.chart != kStandardOutput &&
               options.analysis != kStandardOutput) {
      Print(TextReport(outcome));
    }
    return kStopped;
  }
  if (!options.plot.empty()) {
    const std::optional<ChartSpec> chart =
        ReportChart(options.plot[0], {{DesignName(options, design), &run, ""}});
    if (!chart) {
      throw InputError("--plot " + options.plot[0] +
                       ": needs --re, the voice coil's resistance, for the impedance");
    }
    pages.plot = SvgChart(*chart, SvgUse::kStandalone);
  }
  WriteFiles(options, outcome, driver ? &*driver : nullptr, pages);
  if (options.json) {
    Print(JsonReport(outcome));
  } else if (options.curves == kStandardOutput) {
    Print(CurvesCsv(outcome.record));
  } else if (options.analysis == kStandardOutput && outcome.analysis) {
    Print(AnalysisCsv(outcome.analysis->model));
  } else if (options.chart != kStandardOutput) {
    Print(TextReport(outcome));
  }
  return kSuccess;
}

}  // namespace

int main(int argc, char** argv) {
  int status = kUsage;
  try {
    status = RunOrvantoCalc(argc, argv);
  } catch (const InputError& error) {
    Complain(error.what());
    return kUsage;
  } catch (const std::bad_alloc&) {
    Complain("out of memory");
    return kUsage;
  } catch (const std::exception& error) {
    Complain(error.what());
    return kUsage;
  } catch (...) {
    Complain("unexpected failure");
    return kUsage;
  }
  if (std::fflush(stdout) != 0 || std::ferror(stdout) != 0) {
    Complain(std::string("standard output: ") + std::strerror(errno));
    return kUsage;
  }
  return status;
}
