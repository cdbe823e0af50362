#pragma once
// The inputs of a run, and how they become the window's record: the window's model gets the
// defaults, then each layer in turn (the design file's, then the command line's) as a user's
// steps, its Units command first and its values typed after; a field left untyped goes through
// its 15-digit text, as the window reads it at the next command. The rules as the user meets
// them are in orvanto-calc(1), under "HOW THE VALUES COMBINE".

#include <array>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "calc/core/parameters.h"
#include "design/design_record.h"

namespace orvanto::calc {

// Bad input: an option's or a design file's value, or a box that gives no Qtc. The message
// names where the value came from; the program reports it and exits with status 2.
class InputError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A number given to the run, with where it came from for messages: "--fs", "my.toml:4: fs".
struct GivenValue {
  double value = 0;
  std::string origin;
};

// How all the voice coils of the box are wired to the amplifier.
enum class Wiring { kParallel, kSeries };

// The inputs of the analysis at the amplifier (analysis.h says what each means) from one
// source; anything may be left out. A source that gives watts drops volts given before it,
// and the other way round: they name the same drive.
struct AnalysisLayer {
  std::optional<GivenValue> re, le, rg, drivers, qb, watts, volts, ltF0, ltQ, sampleRate;
  std::optional<bool> isobaric;
  std::optional<Wiring> wiring;
  bool requested = false;  // an analysis output is asked for, whatever else is given

  bool Any() const;
};

// The panels' values (panels.h): option --panel, design-file key and batch column panel, and so
// on. Lengths are in the box calculator's unit (cm | in), volumes in Vb's; a Units command
// converts them as it converts the fields.
struct PanelValues {
  std::optional<GivenValue> thickness{}, driverVolume{}, bracing{}, cutout{};
};
// One of the panel values, as the member it is.
using PanelValue = std::optional<GivenValue> PanelValues::*;
struct PanelKey {
  std::string_view key;  // design-file key and batch column; the option is "--" + it, _ as -
  PanelValue member;
  bool length;               // a length, else a volume
  bool zeroAllowed;          // 0 allowed, else only above 0
  std::string_view meaning;  // in messages: "the panel thickness must be ..."
  std::string_view label;    // in the report's table
};
inline constexpr std::array<PanelKey, 4> kPanelKeys = {{
    {"panel", &PanelValues::thickness, true, false, "the panel thickness", "Panel thickness"},
    {"driver_volume", &PanelValues::driverVolume, false, true, "the driver's volume",
     "Driver volume"},
    {"bracing", &PanelValues::bracing, false, true, "the bracing's volume", "Bracing volume"},
    {"cutout", &PanelValues::cutout, true, false, "the cut-out's diameter", "Cut-out diameter"},
}};

// What one source, a design file or the command line, gives; anything may be left out.
struct InputLayer {
  std::optional<UnitSystem> units;
  std::array<std::optional<GivenValue>, kParameterCount> parameters;  // kParameters' order
  std::optional<GivenValue> vb;  // the box volume of an inverse run, given instead of Qtc
  AnalysisLayer analysis;
  PanelValues panels;
};

// The run as the window holds it at the moment of Calculate.
struct RunInputs {
  DesignRecord record;           // parameters as read, unit system, display toggles
  std::optional<GivenValue> vb;  // an inverse run's box volume, in the record's unit system
  AnalysisLayer analysis;        // every source's, later ones over earlier ones
  PanelValues panels;            // in the record's unit system
};

// The defaults, then the file's layer, then the command line's (see the head of this file).
// A Qtc on the command line makes the run a forward one whatever the file says, and a vb
// there an inverse one. `power` selects the power-response display, as the window's "Power
// Response" box does.
RunInputs ResolveInputs(const InputLayer& file, const InputLayer& commandLine, bool power);

// The same, in place over `defaults` (ResolveInputs({}, {}, false)) without `power`: for many
// runs, which neither read nor write the record's curves, so that they are not copied.
void ResolveInputsOver(const RunInputs& defaults, const InputLayer& file,
                       const InputLayer& commandLine, RunInputs& inputs);

// One more source on top of those, as ResolveInputs applies each: its Units command, then its
// values typed. A batch row is such a source, without units of its own.
void ApplyLayer(const InputLayer& layer, RunInputs& inputs);

inline UnitSystem UnitsOf(const DesignRecord& record) {
  return record.m_bEnglish == 1 ? UnitSystem::kEnglish : UnitSystem::kMetric;
}

// A box volume in liters from one in the given unit system (cubic inches in English units).
double VbInLiters(double vb, UnitSystem units);

}  // namespace orvanto::calc
