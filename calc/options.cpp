// orvanto-calc's options: their table, the layout of --help and its closing lines, and their
// reading into the command line's inputs. Sections: the help text; the table; reading the options.

#include "calc/options.h"

#include <algorithm>
#include <cstddef>
#include <memory>
#include <string_view>
#include <utility>

#include "calc/core/html_report.h"
#include "calc/core/parameters.h"
#include "calc/core/printable_text.h"
#include "design/design_record.h"
#include "design/number_text.h"

namespace orvanto::calc {

namespace {

// ---------------------------------------------------------------------------------------------
// The help text

// After the options: the exit statuses, a few examples and where the rest is told. The rules
// themselves (how the values combine, the design and batch files) are the manual page's.
constexpr const char* kFooter = R"(Exit status:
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
  orvanto-calc --batch drivers.csv --units english --qtc 0.8 > results.csv
  orvanto-calc --batch /usr/share/qspeakers/qspeakers_db.xml --qtc 0.707
  orvanto-calc --find acme --where 'fs<30' --where 'xmax>=10'
  orvanto-calc --re 5.6 --watts 100 --analysis curves.csv

How the values combine, the inverse run, the box calculator, the outputs, the design, batch and
driver files, libraries and their search, the analysis at the amplifier: see orvanto-calc(1).)";

// --help: each option on a line of its own with its description wrapped beneath or beside
// it, at most kHelpWidth columns, and no CLI11 annotations ("Needs:", "Excludes:").
constexpr std::size_t kHelpWidth = 100;
// Column where descriptions start. A name with its type stays beside its description up to 22
// characters, since make_option keeps at least two blanks between them.
constexpr std::size_t kHelpIndent = 24;

// Greedy word wrap. `indent` is the blank margin written before each continued line, and
// `firstColumn` is where the cursor already stands, so the caller writes the first margin itself.
// The result has no line break at its end.
std::string Wrap(std::string_view text, std::size_t indent, std::size_t firstColumn) {
  std::string out;
  std::size_t column = firstColumn;
  std::size_t start = 0;
  while (start < text.size()) {
    // The last word has no delimiter after it: find_first_of then gives npos, and the minimum
    // turns that into the end of the text.
    const std::size_t end = std::min(text.find_first_of(" \n", start), text.size());
    const std::string_view word = text.substr(start, end - start);
    // The delimiter was skipped when the previous word was taken, so a line break asked for by the
    // text is found by looking back one character. This is how the "Example:" lines get a line of
    // their own.
    const bool breakBefore = start > 0 && text[start - 1] == '\n';
    // The 1 is the blank before the word. At column 90 a word of 9 characters still fits (90 + 1 +
    // 9 = 100), and one of 10 goes to the next line. Asking for column > indent keeps a word that
    // is too long for any line from leaving an empty line above it.
    if (breakBefore || (column > indent && column + 1 + word.size() > kHelpWidth)) {
      out += "\n" + std::string(indent, ' ');
      column = indent;
    } else if (column > indent) {
      out += ' ';
      ++column;
    }
    out += word;
    column += word.size();
    // Steps over the one delimiter. After the last word `start` is one past the size, which ends
    // the loop before another substr could be asked for.
    start = end + 1;
  }
  return out;
}

// Replaces the parts of CLI11's formatter that lay out the usage, a group and an option; CLI11
// still assembles the whole help and calls these overrides. Each entry is built from the option's
// names, type name and description alone, so whatever else the stock formatter would add to it
// does not appear.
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
  // Both branches below leave the cursor at column kHelpIndent, by padding the name or by starting
  // a new line, which is why Wrap gets the same number for its margin and its first column.
  std::string make_option(const CLI::Option* option, bool /*isPositional*/) const override {
    // The second argument asks for all the names, so the help flag shows as "-h,--help" and not by
    // its long name alone.
    std::string name = "  " + option->get_name(false, true);
    // A type size of 0 marks an option that takes no value, so no type name follows.
    if (option->get_type_size() != 0) name += " " + option->get_type_name();
    // "  --qtc NUMBER" has 14 characters and is padded to 24. "  --driver-volume NUMBER" already
    // has 24, so its description begins on the next line.
    if (name.size() + 2 > kHelpIndent) {
      name += "\n" + std::string(kHelpIndent, ' ');
    } else {
      name.resize(kHelpIndent, ' ');
    }
    return name + Wrap(option->get_description(), kHelpIndent, kHelpIndent) + "\n";
  }
};

}  // namespace

// ---------------------------------------------------------------------------------------------
// The table

void DefineOptions(CLI::App& app, Options& options) {
  // The app shares ownership of the formatter, so it lives on after this function returns.
  app.formatter(std::make_shared<HelpFormatter>());
  app.set_help_flag("-h,--help", "Print this help and exit.");
  app.set_version_flag("--version", std::string("orvanto-calc ") + ORVANTO_VERSION,
                       "Print the version and exit.");
  // The two pointers exist only once the flags above have been set, so the groups have to come
  // after them.
  app.get_help_ptr()->group("Help");
  app.get_version_ptr()->group("Help");
  app.footer(kFooter);

  // A group's name is also the heading that make_group prints, so it may hold a whole phrase.
  // Options belong together when these texts are equal, wherever in this function they are added.
  const char* designGroup = "Design: the main window's fields; each left out takes its default";
  // CLI11 keeps a reference to each bound variable and writes to it during the parse, so `options`
  // must stay alive at the same address until the parse is over.
  app.add_option("--units", options.units,
                 "Unit system, as the Units menu chooses it (default metric).\n"
                 "Example: --units english")
      ->type_name("metric|english")
      ->group(designGroup);
  // Serves only to quote the default values in the help. Nothing is stored in `options`, so a
  // field left out on the command line still holds no value and can be told from one typed with
  // its default.
  DesignRecord defaults;
  defaults.SetDefaults();
  // Picked up in the loop by its index, because --vb has to name it in excludes. The loop
  // therefore has to run before --vb is added.
  CLI::Option* qtc = nullptr;
  for (std::size_t i = 0; i < kParameterCount; ++i) {
    const ParameterInfo& parameter = kParameters[i];
    std::string unit = std::string(UnitOf(parameter, UnitSystem::kMetric));
    // A unit that is the same in both systems is shown once. The pieces are joined as they come:
    // units " cm" and " in" would give ", cm | in", and an empty unit adds nothing, not even the
    // comma.
    if (UnitOf(parameter, UnitSystem::kMetric) != UnitOf(parameter, UnitSystem::kEnglish)) {
      unit.append(" |").append(UnitOf(parameter, UnitSystem::kEnglish));
    }
    if (!unit.empty()) unit.insert(0, ",");
    // The label is cut at its first colon; one without a colon is used whole, as find then gives
    // npos.
    const std::string description =
        std::string(parameter.label.substr(0, parameter.label.find(':'))) + ", " +
        std::string(parameter.meaning) + unit + " (default " +
        FormatDouble(defaults.*parameter.member) + ").\nExample: --" + std::string(parameter.key) +
        " " + std::string(parameter.example);
    // The target is text, not a number, so CLI11 converts nothing and "NUMBER" is only what the
    // help shows. Entry i belongs to kParameters[i], and CommandLineLayer reads the array back by
    // the same index.
    CLI::Option* option =
        app.add_option("--" + std::string(parameter.key), options.parameters[i], description)
            ->type_name("NUMBER")
            ->group(designGroup);
    if (i == kQtcIndex) qtc = option;
  }

  const char* inverseGroup = "Inverse run";
  // Excluding works in both directions in CLI11, so --vb with --qtc is refused in either order,
  // and no later step has to choose between the two.
  app.add_option("--vb", options.vb,
                 "Box volume Vb instead of Qtc, liters | in3: prints the Qtc this box gives, "
                 "then the results for it.\nExample: --vb 50")
      ->type_name("NUMBER")
      ->group(inverseGroup)
      ->excludes(qtc);

  const char* boxGroup = "Box dimensions: the box calculator";
  // Kept for the needs() calls below. These work one way only: --length without --box is refused,
  // while --box alone is complete.
  auto* box = app.add_flag("--box", options.box,
                           "Length, width and depth of a box of the volume, cm | in.\n"
                           "Example: --box")
                  ->group(boxGroup);
  app.add_option("--length", options.length,
                 "Fix the length and solve for the others.\nExample: --box --length 60")
      ->type_name("NUMBER")
      ->group(boxGroup)
      ->needs(box);
  app.add_option("--width", options.width, "Fix the width.\nExample: --box --width 40")
      ->type_name("NUMBER")
      ->group(boxGroup)
      ->needs(box);
  app.add_option("--depth", options.depth, "Fix the depth.\nExample: --box --depth 25")
      ->type_name("NUMBER")
      ->group(boxGroup)
      ->needs(box);

  // This option and the next three are read as doubles by CommandLineLayer into the layer's
  // panels, whereas the three dimensions above are read as floats by BoxOptions.
  app.add_option("--panel", options.panel,
                 "Panel thickness: the outer size, the volumes and the cut list "
                 "around the inner box.\nExample: --box --panel 1.8")
      ->type_name("NUMBER")
      ->group(boxGroup)
      ->needs(box);
  app.add_option("--driver-volume", options.driverVolume,
                 "Volume the driver's body takes inside the box, liters | in3; the dimensions "
                 "enclose it as well (default 0).\nExample: --box --driver-volume 2")
      ->type_name("NUMBER")
      ->group(boxGroup)
      ->needs(box);
  app.add_option("--bracing", options.bracing,
                 "Volume the braces take, liters | in3, enclosed as well (default 0).\n"
                 "Example: --box --bracing 0.5")
      ->type_name("NUMBER")
      ->group(boxGroup)
      ->needs(box);
  app.add_option("--cutout", options.cutout,
                 "Diameter of each driver's cut-out in the front baffle, for the model.\n"
                 "Example: --box --panel 1.8 --cutout 28")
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
  app.add_option("--cut-list", options.cutList,
                 "Write the panels' cut list as CSV.\nExample: --box --panel 1.8 --cut-list "
                 "panels.csv")
      ->type_name("FILE")
      ->group(outputGroup)
      ->needs(box);
  app.add_option("--scad", options.scad,
                 "Write an OpenSCAD model of the assembled panels, with the cut-outs.\n"
                 "Example: --box --panel 1.8 --cutout 28 --scad box.scad")
      ->type_name("FILE")
      ->group(outputGroup)
      ->needs(box);

  const char* filesGroup = "Design files (TOML)";
  // Without allow_extra_args(false) an option bound to a vector would go on taking the arguments
  // after its first value. Here each --design takes one, so in "--design a.toml b.toml" the second
  // file is left over and refused as belonging to no option.
  app.add_option("--design", options.designs,
                 "Read the unit system and values from a design file; options given as well "
                 "override it. With --report it may be given again for each design compared."
                 "\nExample: --design woofer.toml")
      ->type_name("FILE")
      ->allow_extra_args(false)
      ->group(filesGroup);
  app.add_option("--save", options.save,
                 "Write this run's unit system and values as a design file.\n"
                 "Example: --save woofer.toml")
      ->type_name("FILE")
      ->group(filesGroup);

  const char* driversGroup = "Driver files";
  // An option excluded by name must already be defined, or CLI11 throws while the table is being
  // built. The order of the definitions in this function is therefore part of how it works.
  app.add_option("--driver", options.driver,
                 "Read the driver's values from a .wdr file, a driver database of one driver "
                 "(XML) or a design file, or take the driver of that name from the library; "
                 "options given as well override them.\n"
                 "Example: --driver woofer.wdr, --driver \"acme w12\"")
      ->type_name("FILE|NAME")
      ->group(driversGroup)
      ->excludes("--design");
  auto* saveDriver = app.add_option("--save-driver", options.saveDriver,
                                    "Write this run's driver as a .wdr file (SI units).\n"
                                    "Example: --save-driver woofer.wdr")
                         ->type_name("FILE")
                         ->group(driversGroup);
  app.add_option("--library", options.library,
                 "The driver library: a folder of .wdr and design files, or a driver database "
                 "(default $XDG_DATA_HOME/orvanto/drivers).\n"
                 "Example: --library ~/drivers")
      ->type_name("DIR|FILE")
      ->group(driversGroup);
  app.add_option("--add-driver", options.addDriver,
                 "Copy a driver file into the library as a .wdr named after its maker and model, "
                 "and exit; options given as well override its values.\n"
                 "Example: --add-driver woofer.wdr")
      ->type_name("FILE")
      ->group(driversGroup)
      ->excludes("--driver");
  auto* find =
      app.add_option("--find", options.find,
                     "List the library's drivers whose maker or model holds TEXT, in any letter "
                     "case (\"\" lists all), with their values in the run's units, as a table or "
                     "with --json as JSON, and exit.\n"
                     "Example: --find acme --units english")
          ->type_name("TEXT")
          ->group(driversGroup);
  // Like --design, it takes one expression each time it is given, so several conditions need
  // several --where.
  app.add_option("--where", options.where,
                 "With --find, only the drivers whose value passes NAME OP NUMBER, in the run's "
                 "units (OP one of < <= > >= = !=); each one given must pass.\n"
                 "Example: --find \"\" --where 'fs<30' --where 'xmax>=10'")
      ->type_name("EXPR")
      ->group(driversGroup)
      ->allow_extra_args(false)
      ->needs(find);

  const char* chartGroup = "Chart";
  auto* chart = app.add_option("--chart", options.chart,
                               "Paint the main window's response chart into a PNG file; - is "
                               "standard output.\n"
                               "Example: --chart response.png")
                    ->type_name("FILE")
                    ->group(chartGroup);
  app.add_flag("--power", options.power,
               "Paint the power response, as the \"Power Response\" box shows it.\n"
               "Example: --chart power.png --power")
      ->group(chartGroup)
      ->needs(chart);

  const char* batchGroup = "Many drivers";
  // The exclusions listed here name options defined above. Those added further down that cannot go
  // with --batch, such as --analysis and --report, name `batch` themselves.
  auto* batch =
      app.add_option("--batch", options.batch,
                     "Read drivers from a CSV file, one a row under a header row naming the "
                     "columns, or from a library folder, a driver database (XML) or a .wdr "
                     "file, and print one result row each; - is standard input.\n"
                     "Example: --batch drivers.csv, --batch qspeakers_db.xml --qtc 0.707")
          ->type_name("FILE")
          ->group(batchGroup)
          ->excludes("--curves")
          ->excludes("--save")
          ->excludes("--cut-list")
          ->excludes("--scad")
          ->excludes(saveDriver)
          ->excludes("--add-driver")
          ->excludes(chart);
  const char* analysisGroup = "At the amplifier";
  CLI::Option* watts = nullptr;
  // As with the parameters, the index ties kAnalysisNumbers[i] to options.analysisNumbers[i], and
  // CommandLineLayer depends on that.
  for (std::size_t i = 0; i < kAnalysisNumbers.size(); ++i) {
    const AnalysisNumberInfo& number = kAnalysisNumbers[i];
    CLI::Option* option =
        app.add_option(std::string(number.option), options.analysisNumbers[i],
                       std::string(number.help) + ".\nExample: " + std::string(number.option) +
                           " " + std::string(number.example))
            ->type_name("NUMBER")
            ->group(analysisGroup);
    if (number.member == &AnalysisLayer::watts) watts = option;
    // Uses the pointer found in an earlier round, so the watts entry must stand before the volts
    // entry in kAnalysisNumbers.
    if (number.member == &AnalysisLayer::volts) option->excludes(watts);
  }
  app.add_flag("--isobaric", options.isobaric,
               "Each driver is a compound (isobaric) pair.\nExample: --isobaric")
      ->group(analysisGroup);
  app.add_option("--wiring", options.wiring,
                 "How all the voice coils are wired (default parallel).\n"
                 "Example: --wiring series")
      ->type_name("parallel|series")
      ->group(analysisGroup);
  app.add_option("--analysis", options.analysis,
                 "Write the curves at the amplifier, 10 to 999 Hz, as CSV; - is standard "
                 "output.\nExample: --analysis analysis.csv")
      ->type_name("FILE")
      ->group(analysisGroup)
      ->excludes(batch);

  const char* reportGroup = "Report";
  app.add_option("--report", options.report,
                 "Write a self-contained HTML page of the design (or of each --design, compared "
                 "side by side): the inputs, the results, the box and six charts.\n"
                 "Example: --report woofer.html")
      ->type_name("FILE")
      ->group(reportGroup)
      ->excludes(batch);
  // With expected(2) and the Throw policy the vector holds either nothing or exactly a kind and a
  // file name after a successful parse. CheckFiles relies on that when it reads elements 0 and 1
  // after testing only for empty.
  app.add_option("--plot", options.plot,
                 "Write one chart as an SVG file; KIND is response, spl, max-spl, excursion, "
                 "impedance (needs --re) or group-delay.\nExample: --plot excursion excursion.svg")
      ->type_name("KIND FILE")
      ->expected(2)
      ->multi_option_policy(CLI::MultiOptionPolicy::Throw)
      ->group(reportGroup)
      ->excludes(batch);

  // Read as text, and then as a plain decimal number by ThreadCount: CLI11 would take 0x10
  // for 16.
  app.add_option("--threads", options.threads,
                 "Threads that compute the rows, 1 to 1024 (default: every processor this "
                 "process may use).\nExample: --batch drivers.csv --threads 4")
      ->type_name("N")
      ->group(batchGroup)
      ->needs(batch);

  // --find lists drivers and runs nothing: what a run takes has no place beside it.
  for (CLI::Option* option : app.get_options()) {
    // Without arguments get_name gives the long name, so the help flag compares as "--help" here.
    // The loop has to stay last: an option added after it would not be excluded by --find.
    const std::string name = option->get_name();
    // The names listed are the ones that may stand beside --find; a new option is excluded unless
    // it is added here. --where must be on the list because it needs --find, and excluding it
    // would make it unusable. `find` itself is skipped, as an option cannot exclude itself.
    if (option != find && name != "--units" && name != "--json" && name != "--library" &&
        name != "--where" && name != "--help" && name != "--version") {
      find->excludes(option);
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Reading the options

namespace {

// Reads an option's text with the window's reading rules; a refusal is the window's message.
template <typename Parse>
auto ReadNumber(const std::string& name, const std::optional<std::string>& text, Parse parse,
                std::vector<std::string>& errors) -> decltype(parse(*text)) {
  // The decltype above does not evaluate *text, so an absent text is first looked at here. An
  // empty result stands for both an option left out and one refused; only the new entry in
  // `errors` tells them apart.
  if (!text.has_value()) return std::nullopt;
  auto value = parse(*text);
  if (!value) errors.push_back(name + ": Please enter a number.");
  return value;
}

}  // namespace

// Goes through all the options instead of stopping at the first bad one, so a single run can
// report every refusal. A refused value leaves its field unset, and the layer is returned all the
// same, so it is complete only if `errors` gained nothing.
InputLayer CommandLineLayer(const Options& options, std::vector<std::string>& errors) {
  InputLayer layer;
  // An optional without a value is unequal to both words and then fails has_value(), so leaving
  // out --units keeps the layer's initial state and is no error.
  if (options.units == "metric") {
    layer.units = UnitSystem::kMetric;
  } else if (options.units == "english") {
    layer.units = UnitSystem::kEnglish;
  } else if (options.units.has_value()) {
    errors.push_back("--units: expected metric or english, found " + QuotedText(*options.units));
  }
  const auto parseDouble = [](const std::string& text) { return ParseDouble(text); };
  for (std::size_t i = 0; i < kParameterCount; ++i) {
    const std::string name = "--" + std::string(kParameters[i].key);
    if (const auto value = ReadNumber(name, options.parameters[i], parseDouble, errors)) {
      // The option's name travels with the number: "--fs 30" is stored as 30 together with "--fs".
      layer.parameters[i] = GivenValue{*value, name};
    }
  }
  if (const auto value = ReadNumber("--vb", options.vb, parseDouble, errors)) {
    layer.vb = GivenValue{*value, "--vb"};
  }
  for (std::size_t i = 0; i < kAnalysisNumbers.size(); ++i) {
    const std::string name(kAnalysisNumbers[i].option);
    if (const auto value = ReadNumber(name, options.analysisNumbers[i], parseDouble, errors)) {
      // The subscript and .member bind tighter than .*, so the table's entry supplies the pointer
      // to member and that picks the field of layer.analysis to fill.
      layer.analysis.*kAnalysisNumbers[i].member = GivenValue{*value, name};
    }
  }
  // Only ever sets the field; without the flag it keeps its initial state and is not written as
  // false.
  if (options.isobaric) layer.analysis.isobaric = true;
  if (options.wiring) {
    layer.analysis.wiring = ParseWiring(*options.wiring);
    if (!layer.analysis.wiring) {
      errors.push_back("--wiring: expected parallel or series, found \"" + *options.wiring + "\"");
    }
  }
  // The report's and the plots' charts take the analysis's curves.
  layer.analysis.requested =
      !options.analysis.empty() || !options.report.empty() || !options.plot.empty();
  // One row for each panel option: its name, where its text is, and the field of the layer's
  // panels that takes the number. The text is held by pointer into `options`, and the rows last
  // only for the loop.
  struct PanelOption {
    const char* name;
    const std::optional<std::string>* text;
    PanelValue member;
  };
  for (const PanelOption& option :
       {PanelOption{"--panel", &options.panel, &PanelValues::thickness},
        PanelOption{"--driver-volume", &options.driverVolume, &PanelValues::driverVolume},
        PanelOption{"--bracing", &options.bracing, &PanelValues::bracing},
        PanelOption{"--cutout", &options.cutout, &PanelValues::cutout}}) {
    if (const auto value = ReadNumber(option.name, *option.text, parseDouble, errors)) {
      layer.panels.*option.member = GivenValue{*value, option.name};
    }
  }
  return layer;
}

// The box calculator's fields are floats, read as it reads them.
std::optional<BoxRequest> BoxOptions(const Options& options, std::vector<std::string>& errors) {
  // Without --box nothing is read, so the dimensions add no messages.
  if (!options.box) return std::nullopt;
  const auto parseFloat = [](const std::string& text) { return ParseFloat(text); };
  // The initializers in braces are evaluated from left to right, so the messages for bad
  // dimensions come in the order length, width, depth.
  return BoxRequest{
      .length = ReadNumber("--length", options.length, parseFloat, errors),
      .width = ReadNumber("--width", options.width, parseFloat, errors),
      .depth = ReadNumber("--depth", options.depth, parseFloat, errors),
  };
}

// A result of 0 stands for both "not given" and "refused", so the caller has to look at `errors`
// to tell them apart.
unsigned ThreadCount(const Options& options, std::vector<std::string>& errors) {
  if (!options.threads) return 0;
  constexpr unsigned kMostThreads = 1024;
  const std::string& text = *options.threads;
  unsigned count = 0;
  // Starts as false for an empty text, which is thereby refused. Once it turns false it stays so:
  // "2.5" stops counting at the point and is refused, although count holds 2.
  bool digits = !text.empty();
  for (const char c : text) {
    digits = digits && c >= '0' && c <= '9';
    // Capping at 1025 after each digit keeps the next step at 10259 or less, so no length of text
    // can overflow. "4096" runs 4, 40, 409, 1025 and is refused as too large; "007" gives 7 and is
    // accepted.
    if (digits) count = std::min(count * 10 + static_cast<unsigned>(c - '0'), kMostThreads + 1);
  }
  if (!digits || count < 1 || count > kMostThreads) {
    errors.push_back("--threads: expected a whole number from 1 to 1024, found " +
                     QuotedText(text));
    return 0;
  }
  return count;
}

// Checks of the options among themselves that CLI11 does not make.
void CheckFiles(const CLI::App& app, const Options& options) {
  // Standard output can carry one thing only. This test and the two after it go through the claims
  // in turn, each output being checked against those before it, and the first conflict throws.
  if (options.curves == kStandardOutput && options.json) {
    throw InputError("--curves -: standard output carries the --json report; give a file");
  }
  if (options.chart == kStandardOutput && (options.json || options.curves == kStandardOutput)) {
    throw InputError(std::string("--chart -: standard output carries the ") +
                     (options.json ? "--json report" : "curves") + "; give a file");
  }
  // At most one of the three can hold here, since the tests above have already thrown for any two
  // of them together. The choice in the message therefore names the one that is in the way.
  if (options.analysis == kStandardOutput &&
      (options.json || options.curves == kStandardOutput || options.chart == kStandardOutput)) {
    throw InputError(std::string("--analysis -: standard output carries the ") +
                     (options.json                        ? "--json report"
                      : options.curves == kStandardOutput ? "--curves CSV"
                                                          : "--chart image") +
                     "; give a file");
  }
  for (const auto& [name, path] :
       {std::pair{"--curves", &options.curves}, std::pair{"--report", &options.report},
        std::pair{"--save", &options.save}, std::pair{"--chart", &options.chart},
        std::pair{"--batch", &options.batch}, std::pair{"--analysis", &options.analysis},
        std::pair{"--cut-list", &options.cutList}, std::pair{"--scad", &options.scad},
        std::pair{"--driver", &options.driver}, std::pair{"--save-driver", &options.saveDriver},
        std::pair{"--library", &options.library}, std::pair{"--add-driver", &options.addDriver}}) {
    const std::string_view option = name;
    // "-" is accepted for the four options named here, with --batch reading from standard input.
    // For the others in the table it counts as a missing file name.
    const bool standardOutput = *path == kStandardOutput && option != "--curves" &&
                                option != "--chart" && option != "--batch" &&
                                option != "--analysis";
    // The count tells an option given as an empty text from one left out, as both leave an empty
    // string: --save "" is refused, no --save passes. CLI11 throws for a name it does not know, so
    // the names in the table must match those in DefineOptions.
    if (app.count(name) != 0 && (path->empty() || standardOutput)) {
      throw InputError(std::string(name) + ": give a file name");
    }
  }
  for (const std::string& design : options.designs) {
    // The designs are a vector and so have no place in the table above; each one is checked by the
    // same rule.
    if (design.empty() || design == kStandardInput) throw InputError("--design: give a file name");
  }
  if (!options.plot.empty()) {
    if (!IsChartKind(options.plot[0])) {
      throw InputError(
          "--plot: expected response, spl, max-spl, excursion, impedance or "
          "group-delay, found " +
          QuotedText(options.plot[0]));
    }
    if (options.plot[1].empty() || options.plot[1] == kStandardOutput) {
      throw InputError("--plot: give a file name");
    }
  }
  if (options.designs.size() > 1) {
    // Several designs make one report; each other output is of one design.
    for (const auto& [name, given] :
         {std::pair{"--json", options.json}, std::pair{"--curves", !options.curves.empty()},
          std::pair{"--save", !options.save.empty()}, std::pair{"--chart", !options.chart.empty()},
          std::pair{"--analysis", !options.analysis.empty()},
          std::pair{"--cut-list", !options.cutList.empty()},
          std::pair{"--scad", !options.scad.empty()},
          std::pair{"--save-driver", !options.saveDriver.empty()},
          std::pair{"--plot", !options.plot.empty()}}) {
      // The error names the first output in the table's order, not in the order typed.
      if (given) {
        throw InputError(std::string(name) +
                         ": of one design; with several --design give "
                         "only --report");
      }
    }
  }
}

namespace {

// "-24" and "-.5" are values, as CLI11 takes them; "-x" and "--qt" are options.
bool LooksLikeAnOption(std::string_view argument) {
  // The size is tested first because argument[1] is read afterwards. A lone "-" is no option,
  // since it stands for standard input or output.
  return argument.size() > 1 && argument[0] == '-' && argument != "--" &&
         !(argument[1] >= '0' && argument[1] <= '9') && argument[1] != '.';
}

}  // namespace

// Picks its words by the class of the error. A case that finds nothing to say falls through to the
// next and at last to CLI11's own text, so every refusal gets a message.
std::string UsageMessage(const CLI::App& app, const CLI::ParseError& error) {
  if (dynamic_cast<const CLI::ExtrasError*>(&error) != nullptr) {
    // The arguments left over, in the order given; the first one says what went wrong (the
    // values after an unknown option are its own).
    const std::vector<std::string> extras = app.remaining();
    if (!extras.empty()) {
      const std::string& first = extras.front();
      if (LooksLikeAnOption(first)) {
        // Only the part before "=" is the name: "--qt=5" is reported as --qt. Without "=" find
        // gives npos and the whole argument is shown.
        return ShownText(first.substr(0, first.find('='))) + ": unknown option";
      }
      return QuotedText(first) + ": not an option, nor the value of one";
    }
  }
  if (dynamic_cast<const CLI::ArgumentMismatch*>(&error) != nullptr) {
    // Looks for an option given more than once before assuming that a value is missing, as CLI11
    // reports both with the same class. "--qtc 0.7 --qtc 0.8" counts 2 values at one each, so it
    // was given twice; two --plot count 4 at two each, also twice. The max(1, ...) avoids dividing
    // by zero for an option that expects no values.
    for (const CLI::Option* option : app.get_options()) {
      // CLI11 counts values; an option of two values (--plot) takes two each time.
      const std::size_t given =
          option->count() / static_cast<std::size_t>(std::max(1, option->get_expected_min()));
      // An option with the TakeAll policy may be repeated, so its count is no sign of a mistake.
      if (option->get_type_size() != 0 && given > 1 &&
          option->get_multi_option_policy() != CLI::MultiOptionPolicy::TakeAll) {
        return option->get_name() + ": given " + std::to_string(given) + " times; give it once";
      }
    }
    // Otherwise a value is missing; CLI11 names the option before its colon.
    const std::string what = error.what();
    // If the text before the colon is not an option's name, the lookup gives null and CLI11's
    // message is used below.
    const CLI::Option* option = app.get_option_no_throw(what.substr(0, what.find(':')));
    if (option != nullptr && option->get_type_size() != 0) {
      // For a bare --qtc this reads "--qtc: the value is missing (--qtc NUMBER)".
      return option->get_name() + ": the value is missing (" + option->get_name() + " " +
             option->get_type_name() + ")";
    }
  }
  // Also reached by the conflicts set up with needs and excludes in DefineOptions, which keep
  // CLI11's wording.
  return ShownText(error.what());
}

}  // namespace orvanto::calc
