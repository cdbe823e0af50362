#pragma once
// orvanto-calc's options: what they hold as typed, their table with --help (each option's text,
// the layout, the exit statuses and examples after the options), and their reading into the
// command line's inputs with the window's reading rules. The user's reference for all of it is
// the manual page, orvanto-calc(1) (orvanto-calc.1.in).

#include <CLI/CLI.hpp>
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "calc/core/analysis.h"
#include "calc/core/parameters.h"
#include "calc/core/run.h"
#include "calc/core/run_inputs.h"

namespace orvanto::calc {

// The file name that stands for standard output (--curves, --chart) or standard input
// (--batch).
inline constexpr std::string_view kStandardOutput = "-";
inline constexpr std::string_view kStandardInput = "-";

// The options as typed; numbers stay text until the window's reading rules read them. An option
// that may be left out holds no value then.
struct Options {
  std::array<std::optional<std::string>, kParameterCount> parameters;
  std::optional<std::string> units;
  std::optional<std::string> vb;
  bool box = false;
  std::optional<std::string> length, width, depth;
  std::optional<std::string> panel, driverVolume, bracing, cutout;
  bool json = false;
  std::string curves;
  // --design: one file, or with --report several, each a design of the report.
  std::vector<std::string> designs;
  std::string save;
  std::string chart;
  std::string cutList;
  std::string scad;
  bool power = false;
  std::string batch;
  std::optional<std::string> threads;  // none: every processor the process may use
  // The analysis at the amplifier: kAnalysisNumbers' order, then the rest.
  std::array<std::optional<std::string>, kAnalysisNumbers.size()> analysisNumbers;
  bool isobaric = false;
  std::optional<std::string> wiring;
  std::string analysis;             // --analysis: the curves' CSV file, or - for standard output
  std::string driver;               // --driver FILE|NAME
  std::string saveDriver;           // --save-driver FILE.wdr
  std::string library;              // --library DIR|DATABASE; "": the user's library
  std::string addDriver;            // --add-driver FILE
  std::optional<std::string> find;  // --find TEXT; "" lists every driver
  std::vector<std::string> where;   // --where EXPR, each one
  std::string report;               // --report FILE.html
  std::vector<std::string> plot;    // --plot KIND FILE.svg: the two, or none
};

// Gives `app` the options, bound to `options`, with --help and --version.
void DefineOptions(CLI::App& app, Options& options);

// The command line's unit system, driver values and box volume; each number that the window
// would refuse adds its message to `errors`, and so does an unknown unit system.
InputLayer CommandLineLayer(const Options& options, std::vector<std::string>& errors);
// The box calculator's request with --box, its fixed dimensions read as it reads them.
std::optional<BoxRequest> BoxOptions(const Options& options, std::vector<std::string>& errors);
// --threads as a plain decimal number from 1 to 1024; 0 when it is not given. Any other text
// (2.5, 0x10, 1e1) adds its message to `errors`.
unsigned ThreadCount(const Options& options, std::vector<std::string>& errors);
// Checks of the options among themselves that CLI11 does not make; throws InputError.
void CheckFiles(const CLI::App& app, const Options& options);

// What a command line that `app` refused with `error` gets told, in the program's words: the
// unknown option or the argument that belongs to no option, the option given twice, the value
// missing; any other refusal as CLI11 words it. Text from the command line is shown escaped
// and shortened (printable_text.h).
std::string UsageMessage(const CLI::App& app, const CLI::ParseError& error);

}  // namespace orvanto::calc
