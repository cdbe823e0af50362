// orvanto-calc: the main window's Calculate, its inverse and the box calculator for scripts.
// This file holds the options and the order of the steps; the rules are in calc/core.
//
// Exit status: 0 success, 1 the calculation stopped at one of its checks (with --batch: some
// rows stopped or were bad), 2 usage or input.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "calc/core/atomic_file.h"
#include "calc/core/batch.h"
#include "calc/core/chart_image.h"
#include "calc/core/design_file.h"
#include "calc/core/report.h"
#include "calc/core/run.h"
#include "design/number_text.h"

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

constexpr std::string_view kStandardOutput = "-";
constexpr std::string_view kStandardInput = "-";

void Complain(std::string_view message) {
  // One prefix per line, so that every line of a multi-line message says who speaks.
  std::size_t start = 0;
  // With <= an empty message still prints one prefixed line, and a message ending in a newline
  // prints a last empty one. For "a\nb" start goes 0, 2, 4 and the loop ends, since 4 is past the
  // size of 3.
  while (start <= message.size()) {
    const std::size_t end = std::min(message.find('\n', start), message.size());
    // The view is not null-terminated at the line's end, so the length goes in as the precision,
    // which printf takes as an int.
    std::fprintf(stderr, "orvanto-calc: %.*s\n", static_cast<int>(end - start),
                 message.data() + start);
    start = end + 1;
  }
}

// The options as typed; numbers stay text until the window's reading rules read them.
struct Options {
  // Indexed like kParameters, as is parameterOptions: entry i of both belongs to the same
  // parameter.
  std::array<std::string, kParameterCount> parameters;
  // Kept beside the text because an empty string does not tell an option left out from one given
  // as ""; count() on the option does.
  std::array<CLI::Option*, kParameterCount> parameterOptions{};
  std::string units;
  CLI::Option* unitsOption = nullptr;
  std::string vb;
  CLI::Option* vbOption = nullptr;
  bool box = false;
  std::string length, width, depth;
  CLI::Option *lengthOption = nullptr, *widthOption = nullptr, *depthOption = nullptr;
  bool json = false;
  std::string curves;
  std::string design;
  std::string save;
  std::string chart;
  bool power = false;
  std::string batch;
  unsigned threads = 0;  // 0: every processor the process may use
};

constexpr const char* kFooter = R"(How the values combine:
  A run does what a user does in the main window: it starts from the window's start-up
  defaults, then, for the design file and then for the command line in turn, chooses the Units
  command when that source names the other unit system (which converts what the fields hold,
  as the menu does) and types that source's values. So --units english alone converts the
  defaults (Vas 186.16 liters becomes 6.574178352872 ft3), and every value given with it is
  taken in English units; options on the command line override the design file. A field not
  typed since a Units command is read back from its 15-digit text, as the window reads it.
  Numbers follow the window's reading rules: at most 31 characters, a decimal number with
  blanks around it, a zero only when written with a leading 0, inf and nan allowed.

Inverse run:
  --vb gives the box instead of Qtc: Qtc = Qts * sqrt(Vas / Vb + 1), with Vas and Vb in the
  chosen units (Vb in liters, or cubic inches in English units). Its 15-digit text is printed
  and then used as if typed into the Qtc field, checks included (Vb = -Vas gives Qtc 0, which
  the first check stops). A Vb of 0, one that is not finite, and one between -Vas and 0 (no
  real root) are refused. --qtc overrides a design file's vb, and --vb its qtc.

Box dimensions:
  --box shows the box calculator for the calculated Vb, or for --vb when that is given. With
  nothing fixed it proposes its proportions as it does when it opens; --length, --width and
  --depth fix those dimensions (its "Constrain" boxes) and the others are solved for, with the
  volume read from its 6-digit text as the box calculator's Calculate reads it.

Output:
  Results go to standard output in the window's texts (6 significant digits, the peak at 15),
  or as one JSON object with --json, where each number has its value and its text; a value
  that is not finite has "value": null and its text says inf, -inf or nan. A stop prints its
  message on standard error, and with --json the object carries it too. With --curves - the
  CSV is all that goes to standard output. Files are written only by a run that succeeds, each
  to a temporary file beside it that is then renamed over it: a failed run leaves any file
  that was there untouched.

Design files:
  A design file is TOML: key = value lines, each key optional (left out, the value takes its
  default) and no other key allowed; values in the file's unit system:
    units = "english"     # "metric" (the default) or "english"
    qtc = 0.7             # or vb = 3000, the box volume of an inverse run; never both
    qts = 0.342
    vas = 6.5             # ft3 (liters in metric units)
    fs = 24.0             # Hz
    qes = 0.353
    pmax = 500.0          # watts
    diameter = 12.0       # in (cm in metric units)
    xmax = 0.25           # in (mm in metric units)
  Numbers are TOML integers or floats, inf and nan included. --save writes every key, each
  number so that it reads back as the same value, so --design gives the same run again.

Many drivers (--batch):
  The file is CSV: a header row naming its columns, then one driver a row. The columns, in any
  order and letter case, blanks around them ignored: name (copied to the result row), and any
  of qtc, qts, vas, fs, qes, pmax, diameter, xmax and vb (qtc or vb, never both), in the run's
  unit system. Every column left out takes its value from the options, the design file or the
  default, and a row's values are typed last, so they override both. An unknown, unnamed or
  repeated column is an error (status 2). Each row must have one field per column, and each
  number follows the window's reading rules (an empty field is no number). Fields may be quoted
  ("12"" woofer, sealed"), but a quoted field ends on its line; blank lines are skipped, CRLF
  line ends and a UTF-8 byte-order mark are read as well; a line over 65536 bytes is a bad row
  and is skipped. - reads standard input.
  Each row gives one result row, in the order of the file, as CSV with the columns
    line,name,status,qtc,vb,fb,f3,peak,message
  (with --box box_vb,box_length,box_width,box_depth before message), or with --json as one
  JSON object a line: line, name, status and message, then what --json prints for one run.
  status is ok, stopped (one of the nine checks; message holds its text) or bad (the row could
  not be read or its box gives no Qtc; message says why). The other rows go on; the first
  failed row and the count go to standard error. A progress bar shows on standard error when
  it is a terminal and the file has 64 MiB or more. No colour is used, so NO_COLOR has nothing
  to turn off.

Exit status:
  0  success (with --batch: every row ran through)
  1  the calculation stopped at one of its nine checks (the message says which); with --batch:
     at least one row stopped or was bad, each with its message in its result row
  2  usage or input error (a bad option, number, file or box volume; with --batch a file that
     cannot be read, or whose header row is missing or names an unknown or repeated column)

Examples:
  orvanto-calc --qtc 0.8 --fs 30
  orvanto-calc --units english --vas 7 --diameter 12
  orvanto-calc --vb 50 --box --depth 20
  orvanto-calc --design woofer.toml --json --curves curves.csv
  orvanto-calc --qts 0.4 --save woofer.toml --chart response.png --power
  orvanto-calc --batch drivers.csv --units english --qtc 0.8 > results.csv)";

// --help: each option on a line of its own with its description wrapped beneath or beside
// it, at most kHelpWidth columns, and no CLI11 annotations ("Needs:", "Excludes:").
constexpr std::size_t kHelpWidth = 100;
// Column where descriptions start. A name of up to 22 characters shares the line with its
// description, which leaves at least two blanks between them; a longer one gets a line of its own.
constexpr std::size_t kHelpIndent = 24;

// Breaks text into words at single blanks and newlines and continues each new line at `indent`.
// `firstColumn` is where the caller's line already stands. A word is never split, so one too long
// for the width runs past it.
std::string Wrap(std::string_view text, std::size_t indent, std::size_t firstColumn) {
  std::string out;
  std::size_t column = firstColumn;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = std::min(text.find_first_of(" \n", start), text.size());
    const std::string_view word = text.substr(start, end - start);
    // The newline itself is not copied: it ended the previous word, and it is noticed here, one
    // step later, as a forced break. A newline at the very end of the text therefore has no
    // effect.
    const bool breakBefore = start > 0 && text[start - 1] == '\n';
    // The column > indent test keeps the first word of a line from breaking again. At column 90 a
    // word of 9 letters still fits, since 90 + 1 + 9 is 100, and one of 10 moves to the next line.
    if (breakBefore || (column > indent && column + 1 + word.size() > kHelpWidth)) {
      out += "\n" + std::string(indent, ' ');
      column = indent;
    } else if (column > indent) {
      out += ' ';
      ++column;
    }
    out += word;
    column += word.size();
    // Steps over the one separator. A second blank in a row gives an empty word, so double blanks
    // within a line are kept.
    start = end + 1;
  }
  return out;
}

class HelpFormatter : public CLI::Formatter {
 public:
  std::string make_usage(const CLI::App* app, std::string name) const override {
    return CLI::Formatter::make_usage(app, std::move(name)) + "\n";
  }
  std::string make_group(std::string group, bool isPositional,
                         std::vector<const CLI::Option*> options) const override {
    std::string out = group + ":\n";
    for (const CLI::Option* option : options) out += make_option(option, isPositional);
    return out;
  }
  // Builds the whole entry itself instead of calling the base class, which is what keeps CLI11's
  // annotations out of the help.
  std::string make_option(const CLI::Option* option, bool /*isPositional*/) const override {
    std::string name = "  " + option->get_name(false, true);
    // An option with type size 0 takes no value, so it shows its names alone.
    if (option->get_type_size() != 0) name += " " + option->get_type_name();
    // "  --vb NUMBER" has 13 characters and is padded to 24; "  --units metric|english" has 24,
    // and 24 + 2 is over the indent, so its description starts on the next line. Either way Wrap
    // begins at column kHelpIndent.
    if (name.size() + 2 > kHelpIndent) {
      name += "\n" + std::string(kHelpIndent, ' ');
    } else {
      name.resize(kHelpIndent, ' ');
    }
    return name + Wrap(option->get_description(), kHelpIndent, kHelpIndent) + "\n";
  }
};

// Binds each option to its field in `options`. The order of the definitions matters: an option
// must exist before another names it in needs or excludes, so the parameters come before --vb,
// --box before the dimensions, --chart before --power, and --curves and --save before --batch.
void DefineOptions(CLI::App& app, Options& options) {
  app.formatter(std::make_shared<HelpFormatter>());
  app.set_help_flag("-h,--help", "Print this help and exit.");
  app.set_version_flag("--version", std::string("orvanto-calc ") + ORVANTO_VERSION,
                       "Print the version and exit.");
  app.get_help_ptr()->group("Help");
  app.get_version_ptr()->group("Help");
  app.footer(kFooter);

  const char* designGroup = "Design: the main window's fields; each left out takes its default";
  options.unitsOption =
      app.add_option("--units", options.units,
                     "Unit system, as the Units menu chooses it (default metric).\n"
                     "Example: --units english")
          ->type_name("metric|english")
          ->group(designGroup);
  // The defaults in the help come from the same SetDefaults that ResolveInputs starts from, so the
  // two cannot drift apart.
  DesignRecord defaults;
  defaults.SetDefaults();
  for (std::size_t i = 0; i < kParameterCount; ++i) {
    const ParameterInfo& parameter = kParameters[i];
    // Units that differ between the systems are listed as metric, then English; a shared unit
    // appears once, and a parameter without a unit gets no comma for it.
    std::string unit = std::string(UnitOf(parameter, UnitSystem::kMetric));
    if (parameter.metricUnit != parameter.englishUnit) {
      unit += " |" + std::string(UnitOf(parameter, UnitSystem::kEnglish));
    }
    if (!unit.empty()) unit = "," + unit;
    // The label is cut at its colon; one without a colon is taken whole, because find then returns
    // npos.
    const std::string description =
        std::string(parameter.label.substr(0, parameter.label.find(':'))) + ", " +
        std::string(parameter.meaning) + unit + " (default " +
        FormatDouble(defaults.*parameter.member) + ").\nExample: --" + std::string(parameter.key) +
        " " + std::string(parameter.example);
    options.parameterOptions[i] =
        app.add_option("--" + std::string(parameter.key), options.parameters[i], description)
            ->type_name("NUMBER")
            ->group(designGroup);
  }

  const char* inverseGroup = "Inverse run";
  // The exclusion covers the command line alone. --vb with a qtc in the design file is allowed:
  // ApplyLayer stores the volume, and the inverse step then replaces the record's Qtc.
  options.vbOption = app.add_option("--vb", options.vb,
                                    "Box volume Vb instead of Qtc, liters | in3: prints the Qtc "
                                    "this box gives, then the results for it.\nExample: --vb 50")
                         ->type_name("NUMBER")
                         ->group(inverseGroup)
                         ->excludes(options.parameterOptions[kQtcIndex]);

  const char* boxGroup = "Box dimensions: the box calculator";
  auto* box = app.add_flag("--box", options.box,
                           "Length, width and depth of a box of the volume, cm | in.\n"
                           "Example: --box")
                  ->group(boxGroup);
  // Without --box, a dimension is refused while parsing, so BoxOptions can return early without
  // dropping a value the user typed.
  options.lengthOption =
      app.add_option("--length", options.length,
                     "Fix the length and solve for the others.\nExample: --box --length 60")
          ->type_name("NUMBER")
          ->group(boxGroup)
          ->needs(box);
  options.widthOption =
      app.add_option("--width", options.width, "Fix the width.\nExample: --box --width 40")
          ->type_name("NUMBER")
          ->group(boxGroup)
          ->needs(box);
  options.depthOption =
      app.add_option("--depth", options.depth, "Fix the depth.\nExample: --box --depth 25")
          ->type_name("NUMBER")
          ->group(boxGroup)
          ->needs(box);

  const char* outputGroup = "Output";
  app.add_flag("--json", options.json,
               "Print the inputs, the results and any stop as JSON.\nExample: --json")
      ->group(outputGroup);
  app.add_option("--curves", options.curves,
                 "Write the four curves, 10 to 999 Hz, as CSV; - is standard output.\n"
                 "Example: --curves curves.csv")
      ->type_name("FILE")
      ->group(outputGroup);

  const char* filesGroup = "Design files (TOML)";
  app.add_option("--design", options.design,
                 "Read the unit system and values from a design file; options given as well "
                 "override it.\nExample: --design woofer.toml")
      ->type_name("FILE")
      ->group(filesGroup);
  app.add_option("--save", options.save,
                 "Write this run's unit system and values as a design file.\n"
                 "Example: --save woofer.toml")
      ->type_name("FILE")
      ->group(filesGroup);

  const char* chartGroup = "Chart";
  auto* chart = app.add_option("--chart", options.chart,
                               "Paint the main window's response chart into a PNG file.\n"
                               "Example: --chart response.png")
                    ->type_name("FILE")
                    ->group(chartGroup);
  app.add_flag("--power", options.power,
               "Paint the power response, as the \"Power Response\" box shows it.\n"
               "Example: --chart power.png --power")
      ->group(chartGroup)
      ->needs(chart);

  const char* batchGroup = "Many drivers";
  // The excluded options each describe a single run. --power needs --chart, so it is ruled out
  // along with it.
  auto* batch =
      app.add_option("--batch", options.batch,
                     "Read drivers from a CSV file, one a row under a header row naming the "
                     "columns, and print one result row each; - is standard input.\n"
                     "Example: --batch drivers.csv")
          ->type_name("FILE")
          ->group(batchGroup)
          ->excludes("--curves")
          ->excludes("--save")
          ->excludes(chart);
  // The range check refuses a typed 0, which leaves 0 in Options::threads free to mean that the
  // option was not given. The empty description keeps the check's range out of the help.
  app.add_option("--threads", options.threads,
                 "Threads that compute the rows, 1 to 1024 (default: every processor this "
                 "process may use).\nExample: --batch drivers.csv --threads 4")
      ->type_name("N")
      ->check(CLI::Range(1u, 1024u).description(""))
      ->group(batchGroup)
      ->needs(batch);
}

// Reads an option's text with the window's reading rules; a refusal is the window's message.
template <typename Parse>
auto ReadNumber(const CLI::Option* option, const std::string& text, Parse parse,
                std::vector<std::string>& errors) -> decltype(parse(text)) {
  // An empty result has two meanings: the option was not given, or its text was refused. Only a
  // refusal adds to `errors`, so a caller must look there before it relies on the value.
  if (option->count() == 0) return std::nullopt;
  auto value = parse(text);
  // Collected rather than thrown, so one run reports all unreadable numbers together.
  if (!value) errors.push_back(option->get_name() + ": Please enter a number.");
  return value;
}

// Builds the layer that ResolveInputs applies last. Each value carries its option's name as its
// origin: --fs 30 becomes {30, "--fs"}, and a later InputError can say where the number came from.
InputLayer CommandLineLayer(const Options& options, std::vector<std::string>& errors) {
  InputLayer layer;
  // Without --units the layer names no system, so ApplyLayer converts nothing and the design
  // file's choice stands. The count test further down makes --units "" an error instead of
  // treating it as left out.
  if (options.units == "metric") {
    layer.units = UnitSystem::kMetric;
  } else if (options.units == "english") {
    layer.units = UnitSystem::kEnglish;
  } else if (options.unitsOption->count() != 0) {
    errors.push_back("--units: expected metric or english, found \"" + options.units + "\"");
  }
  const auto parseDouble = [](const std::string& text) { return ParseDouble(text); };
  for (std::size_t i = 0; i < kParameterCount; ++i) {
    const CLI::Option* option = options.parameterOptions[i];
    if (const auto value = ReadNumber(option, options.parameters[i], parseDouble, errors)) {
      layer.parameters[i] = GivenValue{*value, option->get_name()};
    }
  }
  if (const auto value = ReadNumber(options.vbOption, options.vb, parseDouble, errors)) {
    layer.vb = GivenValue{*value, options.vbOption->get_name()};
  }
  return layer;
}

// The box calculator's fields are floats, read as it reads them.
std::optional<BoxRequest> BoxOptions(const Options& options, std::vector<std::string>& errors) {
  // No request and an empty request differ: nullopt skips the box calculator, while --box alone
  // gives a request with nothing fixed, for which the solver proposes the proportions.
  if (!options.box) return std::nullopt;
  const auto parseFloat = [](const std::string& text) { return ParseFloat(text); };
  // Braced initialisers are evaluated in order, so refusals are listed as length, width, depth.
  return BoxRequest{
      .length = ReadNumber(options.lengthOption, options.length, parseFloat, errors),
      .width = ReadNumber(options.widthOption, options.width, parseFloat, errors),
      .depth = ReadNumber(options.depthOption, options.depth, parseFloat, errors),
  };
}

// Checks of the options among themselves that CLI11 does not make.
void CheckFiles(const CLI::App& app, const Options& options) {
  // Both would write to standard output, and the CSV mixed with the JSON object could be read as
  // neither.
  if (options.curves == kStandardOutput && options.json) {
    throw InputError("--curves -: standard output carries the --json report; give a file");
  }
  for (const auto& [name, path] :
       {std::pair{"--curves", &options.curves}, std::pair{"--design", &options.design},
        std::pair{"--save", &options.save}, std::pair{"--chart", &options.chart},
        std::pair{"--batch", &options.batch}}) {
    // "-" means standard output for --curves and standard input for --batch. For the other options
    // it is refused, not taken as a file name. The names are compared as string_view because == on
    // the literals would compare addresses.
    const bool standardOutput = *path == kStandardOutput && std::string_view(name) != "--curves" &&
                                std::string_view(name) != "--batch";
    // An empty path has to be refused here, because later steps take an empty string to mean that
    // the option was not given: --save "" would otherwise be ignored without a word.
    if (app.count(name) != 0 && (path->empty() || standardOutput)) {
      throw InputError(std::string(name) + ": give a file name");
    }
  }
}

// Writes every requested file beside its target, then renames them all; the first failure
// ends the run with nothing renamed and every temporary file removed.
void WriteFiles(const Options& options, const RunOutcome& outcome) {
  struct Output {
    const char* option;
    std::unique_ptr<PendingFile> file;
  };
  // The files are held by pointer so that the reference `start` returns stays valid when the
  // vector grows and moves its elements.
  std::vector<Output> outputs;
  const auto start = [&](const char* option, const std::string& target) -> PendingFile& {
    outputs.push_back({option, std::make_unique<PendingFile>(target)});
    return *outputs.back().file;
  };
  // For "-" no file is started; RunCompanion prints the CSV itself.
  if (!options.curves.empty() && options.curves != kStandardOutput) {
    start("--curves", options.curves).Write(CurvesCsv(outcome.record));
  }
  if (!options.save.empty()) start("--save", options.save).Write(FormatDesignFile(outcome.inputs));
  if (!options.chart.empty()) {
    PendingFile& chart = start("--chart", options.chart);
    // The chart is painted straight to the temporary path, not through Write, so its failure is
    // handed to the PendingFile with Fail and the loop below finds it like any other. When the
    // temporary file already has an error, painting is skipped and that error is kept.
    if (chart.Error().empty()) {
      const std::string failure = WriteChartImage(outcome.record, chart.TemporaryPath());
      if (!failure.empty()) chart.Fail(failure);
    }
  }
  // Errors are looked at only after all the outputs are written and before the first rename. When
  // several failed, the one reported is the first in the order curves, save, chart.
  for (const Output& output : outputs) {
    if (!output.file->Error().empty()) {
      throw InputError(std::string(output.option) + ": " + output.file->Error());
    }
  }
  for (const Output& output : outputs) {
    if (!output.file->Commit()) {
      throw InputError(std::string(output.option) + ": " + output.file->Error());
    }
  }
}

// The result of fwrite is not checked here: a failure leaves the stream's error flag set, and main
// tests that flag at the end.
void Print(const std::string& text) { std::fwrite(text.data(), 1, text.size(), stdout); }

// The progress bar of a batch on standard error, redrawn at most ten times a second and erased
// when the batch ends, however it ends.
class ProgressLine {
 public:
  explicit ProgressLine(std::uint64_t totalBytes) : m_total(totalBytes) {}
  ~ProgressLine() {
    // Nothing was drawn, so there is nothing to erase, and standard error stays untouched.
    if (m_width == 0) return;
    // Returns to the line's start, covers the widest text drawn with blanks and returns again, so
    // the next message starts at column 0.
    std::fprintf(stderr, "\r%*s\r", static_cast<int>(m_width), "");
    std::fflush(stderr);
  }
  // A copy would erase the line a second time when it is destroyed.
  ProgressLine(const ProgressLine&) = delete;
  ProgressLine& operator=(const ProgressLine&) = delete;

  void Show(std::uint64_t bytesRead) {
    const auto now = std::chrono::steady_clock::now();
    // The first call draws at once, since m_width is still 0; m_shown has no meaning until then. A
    // call 40 ms after the last drawing returns without output.
    if (m_width != 0 && now - m_shown < std::chrono::milliseconds(100)) return;
    m_shown = now;
    const std::string text = ProgressBarText(bytesRead, m_total);
    m_width = std::max(m_width, text.size());
    std::fprintf(stderr, "\r%s", text.c_str());
    std::fflush(stderr);
  }

 private:
  std::uint64_t m_total;
  std::size_t m_width = 0;  // of the widest text drawn; 0 before the first
  std::chrono::steady_clock::time_point m_shown;
};

// --batch: the rows of the file run on top of the options' inputs, results to standard output.
int RunBatchFile(const Options& options, const RunInputs& base,
                 const std::optional<BoxRequest>& box) {
  // The choice made here runs through the function: standard input is neither opened nor closed,
  // and messages name it in words.
  const bool standardInput = options.batch == kStandardInput;
  const std::string name = standardInput ? "standard input" : options.batch;
  const int fd = standardInput ? STDIN_FILENO : open(options.batch.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw InputError("--batch: cannot read " + name + ": " + std::strerror(errno));
  // Closes the descriptor on each way out, exceptions included. For standard input the pointer is
  // null, and unique_ptr does not call its deleter on null. It points at `fd`, which must
  // therefore be declared first.
  const std::unique_ptr<const int, void (*)(const int*)> closer(
      standardInput ? nullptr : &fd, [](const int* open) { close(*open); });

  // Stays empty for a pipe or a terminal, whose length is not known beforehand.
  std::optional<std::uint64_t> size;
  struct stat status {};
  if (fstat(fd, &status) == 0 && S_ISREG(status.st_mode)) {
    // Standard input redirected from a file may already be partly read: at offset 40 of 100 bytes,
    // 60 remain. A failed lseek returns -1, which the max turns into 0, so the full size counts.
    const off_t at = lseek(fd, 0, SEEK_CUR);
    size = static_cast<std::uint64_t>(status.st_size - std::max<off_t>(at, 0));
  }
  std::optional<ProgressLine> progress;
  // Dereferencing `size` relies on ShowsProgress being false when there is none.
  if (ShowsProgress(isatty(STDERR_FILENO) == 1, size)) progress.emplace(*size);

  // Hands on whatever one read returns, which may be less than `capacity`; 0 marks the end of the
  // input.
  const auto read = [&](char* buffer, std::size_t capacity) -> std::size_t {
    while (true) {
      const ssize_t got = ::read(fd, buffer, capacity);
      if (got >= 0) return static_cast<std::size_t>(got);
      // A read interrupted by a signal before it got any data is tried again; any other error ends
      // the batch.
      if (errno != EINTR) {
        throw InputError("--batch: cannot read " + name + ": " + std::strerror(errno));
      }
    }
  };
  const auto write = [](std::string_view text) {
    // Checked at each write, unlike in Print, so that a long batch ends when its output can no
    // longer be written instead of computing the remaining rows for nothing.
    if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size()) {
      throw InputError(std::string("standard output: ") + std::strerror(errno));
    }
  };
  BatchSettings settings;
  settings.json = options.json;
  settings.box = box;
  settings.threads = options.threads != 0 ? options.threads : AvailableProcessors();
  // Without --json the chunk size keeps the default of BatchSettings.
  if (options.json) settings.chunkRows = kBatchJsonChunkRows;
  const BatchCounts counts =
      RunBatch(read, name, base, settings, write, [&](std::uint64_t bytesRead) {
        if (progress) progress->Show(bytesRead);
      });
  // Erases the bar before the messages below; otherwise they would be written onto its line.
  progress.reset();
  // A line number of 0 stands for no failed row.
  if (counts.firstFailedLine == 0) return kSuccess;
  Complain(name + ":" + std::to_string(counts.firstFailedLine) + ": " + counts.firstFailure);
  // With 2 stopped and 1 bad among 100 rows this reads "3 of 100 rows failed (2 stopped, 1 bad)".
  Complain(name + ": " + std::to_string(counts.stopped + counts.bad) + " of " +
           std::to_string(counts.rows) + " rows failed (" + std::to_string(counts.stopped) +
           " stopped, " + std::to_string(counts.bad) +
           " bad); each has its message in its result row");
  return kStopped;
}

int RunCompanion(int argc, char** argv) {
  CLI::App app(
      "orvanto-calc: the sealed-box design of Orvanto's main window without the "
      "window.\nPrints Vb, Fb, F3 and the peak for a driver and a target Qtc, or the "
      "Qtc of a given box.",
      "orvanto-calc");
  Options options;
  DefineOptions(app, options);
  try {
    // CLI11 reports --help and --version by throwing types derived from ParseError, so their
    // handlers have to come before the general one, or both would end as usage errors.
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp&) {
    Print(app.help());
    return kSuccess;
  } catch (const CLI::CallForVersion& version) {
    Print(std::string(version.what()) + "\n");
    return kSuccess;
  } catch (const CLI::ParseError& error) {
    Complain(error.what());
    Complain("see orvanto-calc --help");
    return kUsage;
  }

  // Runs before anything is read or computed, so a clash between options costs no work.
  CheckFiles(app, options);
  std::vector<std::string> errors;
  const InputLayer commandLine = CommandLineLayer(options, errors);
  const std::optional<BoxRequest> box = BoxOptions(options, errors);
  // The layer and the box request may lack refused values, so neither is used until the list is
  // known to be empty.
  if (!errors.empty()) {
    for (const std::string& error : errors) Complain(error);
    return kUsage;
  }
  // An empty layer changes nothing in ApplyLayer, so a run without a design file takes the same
  // path as one with it.
  const InputLayer file = options.design.empty() ? InputLayer{} : ReadDesignFile(options.design);
  if (app.count("--batch") != 0) {
    // The power display is off because --power cannot be given together with --batch.
    return RunBatchFile(options, ResolveInputs(file, commandLine, false), box);
  }
  // A volume that gives no Qtc throws from here, before any output file has been started.
  const RunOutcome outcome = RunDesign(ResolveInputs(file, commandLine, options.power), box);

  if (outcome.stop) {
    // Goes to standard error in each output mode. With --curves - standard output then stays
    // empty, so a script expecting CSV does not get the text report.
    Complain(outcome.stop->message);
    if (options.json) {
      Print(JsonReport(outcome));
    } else if (options.curves != kStandardOutput) {
      Print(TextReport(outcome));
    }
    return kStopped;
  }
  // Comes before the printing, so when a file cannot be written the run ends with status 2 and no
  // results on standard output.
  WriteFiles(options, outcome);
  // --json and --curves - cannot both hold here, because CheckFiles refused that pair.
  if (options.json) {
    Print(JsonReport(outcome));
  } else if (options.curves == kStandardOutput) {
    Print(CurvesCsv(outcome.record));
  } else {
    Print(TextReport(outcome));
  }
  return kSuccess;
}

}  // namespace

int main(int argc, char** argv) {
  int status = kUsage;
  try {
    // The handlers go from specific to general: InputError and bad_alloc both derive from
    // std::exception and would be caught by its handler if that came first.
    status = RunCompanion(argc, argv);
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
  // Standard output is buffered, so a full disk may show up only at this flush; ferror also
  // catches a write that failed earlier in Print. Either one replaces the run's own status, even a
  // 1, since a script must not rely on results that did not arrive.
  if (std::fflush(stdout) != 0 || std::ferror(stdout) != 0) {
    Complain(std::string("standard output: ") + std::strerror(errno));
    return kUsage;
  }
  return status;
}
