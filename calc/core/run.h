#pragma once
// One run of orvanto-calc: the inverse step when a box volume is given, the window's
// Calculate (the nine checks, the alignment and the curves) and the box calculator.

#include <optional>

#include "boxcalc/box_solver.h"
#include "calc/core/analysis.h"
#include "calc/core/panels.h"
#include "calc/core/run_inputs.h"
#include "design/calculation.h"

namespace orvanto::calc {

// --box: the dimensions the user fixes (its "Constrain" boxes), each as read from its text.
struct BoxRequest {
  std::optional<float> length{}, width{}, depth{};
};

// The box calculator's four fields after the solve, in the record's unit system.
struct BoxDimensions {
  float volume = 0;
  float length = 0, width = 0, depth = 0;
  bool lengthFixed = false, widthFixed = false, depthFixed = false;
  // The volume the dimensions enclose: `volume` plus the drivers' bodies and the braces.
  float innerVolume = 0;
  std::optional<PanelBox> panels;  // with a panel thickness
};

struct RunOutcome {
  RunInputs inputs;                         // as read at Calculate; an inverse run's Qtc included
  std::optional<double> qtcFromVb;          // an inverse run's Qtc, as printed and then used
  DesignRecord record;                      // after Calculate; on a stop, what it put back
  std::optional<CalculationStop> stop;      // the first check that failed
  std::optional<BoxDimensions> box;         // with --box, when the calculation succeeded
  std::optional<AnalysisOutcome> analysis;  // with any analysis input, when it succeeded
};

// Qtc = Qts * sqrt(Vas / Vb + 1) from the record's Qts and Vas and the box volume, both
// volumes taken in the record's unit system; the closed-box relation Vb = Vas / ((Qtc / Qts)^2
// - 1) solved for Qtc. Returns the value of its 15-digit text, which is what the window reads
// when that text is typed into its Qtc field. Throws InputError when the box gives no finite
// real Qtc: Vb of 0, not finite, or between -Vas and 0.
double QtcForBox(const DesignRecord& record, const GivenValue& vb);

// The panels' values of the inputs checked: each a finite number above 0 (at least 0 for the
// volumes). Throws InputError naming where the value came from.
PanelRequest CheckedPanels(const PanelValues& values);

// Runs the inverse step (if any), Calculate and, with `box`, the box calculator. With any
// analysis input, Calculate is given the equivalent driver (analysis.h) and the analysis
// follows it. Throws InputError from the inverse step, from the analysis's checks, and when a
// panel thickness is given and the box calculator gives no finite box; a failed check of the
// window's is reported in `stop`.
RunOutcome RunDesign(const RunInputs& inputs, const std::optional<BoxRequest>& box);

// The same run on `outcome.inputs`, in place: everything else in `outcome` is replaced, except
// that with CurveWork::kSkipped neither record's curves are read or written, which spares a
// batch the copying and the computing of four 990-point curves per driver, and the analysis's
// summary is found as `summary` says (kBatch for a JSON row, kBatchColumns for a CSV row);
// with kComputed it is the full scan. Without analysis inputs it throws (from the inverse step
// or for a panel value) before the record is touched, with qtcFromVb, stop and box empty; for a
// box that panels cannot be built around, after it, with box empty.
void RunDesignInto(RunOutcome& outcome, const std::optional<BoxRequest>& box, CurveWork curves,
                   SummaryWork summary = SummaryWork::kBatch);

}  // namespace orvanto::calc
