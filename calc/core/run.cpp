// The run: inverse step, Calculate and the box calculator, each as the window does it.

#include "calc/core/run.h"

#include <cmath>
#include <limits>
#include <string>

#include "design/narrow_float.h"
#include "design/number_text.h"

namespace orvanto::calc {

namespace {

std::string VolumeText(double vb, UnitSystem units) {
  return FormatDouble(vb) + std::string(VbUnit(units));
}

// The box calculator. It opens on the record's volume and proposes proportions; with a
// dimension fixed, the user ticks its "Constrain" box, types it and presses Calculate, which
// reads the volume back from its 6-digit text. A given volume is typed into its field first.
BoxDimensions SolveBox(const DesignRecord& record, const std::optional<GivenValue>& givenVb,
                       const BoxRequest& request, const PanelRequest& panels,
                       const std::string& thicknessOrigin) {
  const bool english = record.m_bEnglish == 1;
  BoxDimensions box;
  box.lengthFixed = request.length.has_value();
  box.widthFixed = request.width.has_value();
  box.depthFixed = request.depth.has_value();
  const bool anyFixed = box.lengthFixed || box.widthFixed || box.depthFixed;
  if (givenVb) {
    box.volume = NarrowToFloat(givenVb->value);
  } else if (anyFixed) {
    box.volume = ParseFloat(FormatFloat(record.m_fVb)).value_or(record.m_fVb);
  } else {
    box.volume = record.m_fVb;
  }
  box.length = request.length.value_or(0);
  box.width = request.width.value_or(0);
  box.depth = request.depth.value_or(0);
  box.innerVolume = InnerVolume(box.volume, panels);
  // The solver's own fields and flags, on the volume the dimensions enclose.
  orvanto::BoxDimensions solved{box.innerVolume, box.length,     box.width,     box.depth,
                                box.lengthFixed, box.widthFixed, box.depthFixed};
  SolveBoxDimensions(english, solved);
  box.length = solved.length;
  box.width = solved.width;
  box.depth = solved.depth;
  if (const auto thickness = panels.thickness) {
    for (const float dimension : {box.length, box.width, box.depth}) {
      // NaN compares false, so it is refused too.
      if (!(dimension > 0) || !std::isfinite(dimension)) {
        throw InputError(thicknessOrigin +
                         ": the box calculator gives no box to build panels around (" +
                         FormatFloat(box.length) + " x " + FormatFloat(box.width) + " x " +
                         FormatFloat(box.depth) + ")");
      }
    }
    box.panels = BuildPanelBox(english, box.length, box.width, box.depth, *thickness);
    box.panels->drivers = panels.drivers;
    box.panels->cutout = panels.cutout;
    if (!std::isfinite(box.panels->outerVolume)) {
      throw InputError(thicknessOrigin + ": a thickness of " + FormatDouble(*thickness) +
                       " gives no finite box");
    }
  }
  return box;
}

}  // namespace

PanelRequest CheckedPanels(const PanelValues& values) {
  PanelRequest request;
  for (const PanelKey& key : kPanelKeys) {
    const auto& given = values.*key.member;
    if (!given) continue;
    const double value = given->value;
    if (!std::isfinite(value) || value < 0 || (!key.zeroAllowed && value == 0)) {
      throw InputError(
          given->origin + ": " + std::string(key.meaning) + " must be a finite number " +
          (key.zeroAllowed ? "of 0 or more" : "above 0") + ", found " + FormatDouble(value));
    }
  }
  request.thickness = values.thickness ? std::optional(values.thickness->value) : std::nullopt;
  request.driverVolume = values.driverVolume ? values.driverVolume->value : 0;
  request.bracing = values.bracing ? values.bracing->value : 0;
  request.cutout = values.cutout ? std::optional(values.cutout->value) : std::nullopt;
  // One driver; a run with the analysis's --drivers gives its number.
  return request;
}

double QtcForBox(const DesignRecord& record, const GivenValue& vb) {
  const UnitSystem units = UnitsOf(record);
  if (!std::isfinite(vb.value)) {
    throw InputError(vb.origin + ": a box volume of " + FormatDouble(vb.value) +
                     " gives no Qtc; give a finite volume");
  }
  if (vb.value == 0) {
    throw InputError(vb.origin + ": a box volume of 0 gives no finite Qtc");
  }
  const double vasLiters = units == UnitSystem::kEnglish
                               ? record.m_dVas * unit_factor::kLitersPerCubicFoot
                               : record.m_dVas;
  const double radicand = vasLiters / VbInLiters(vb.value, units) + 1;
  // NaN compares false, so it is refused here too (a Vas that is not a number).
  if (!(radicand >= 0)) {
    throw InputError(vb.origin + ": Vb " + VolumeText(vb.value, units) +
                     " gives no real Qtc with Vas " + FormatDouble(record.m_dVas) +
                     std::string(UnitOf(kParameters[kVasIndex], units)) + ": Vas / Vb + 1 is " +
                     FormatDouble(radicand) + ", below 0");
  }
  const double qtc = ParseDouble(FormatDouble(record.m_dQts * std::sqrt(radicand)))
                         .value_or(std::numeric_limits<double>::quiet_NaN());
  if (!std::isfinite(qtc)) {
    throw InputError(vb.origin + ": Vb " + VolumeText(vb.value, units) + " gives Qtc " +
                     FormatDouble(qtc) + ", which is no finite number");
  }
  return qtc;
}

RunOutcome RunDesign(const RunInputs& inputs, const std::optional<BoxRequest>& box) {
  RunOutcome outcome;
  outcome.inputs = inputs;
  RunDesignInto(outcome, box, CurveWork::kComputed);
  return outcome;
}

namespace {

// Where the panel thickness came from, for the messages of a box it cannot be built around;
// not copied, since a batch asks for it on every row.
const std::string& ThicknessOrigin(const RunOutcome& outcome) {
  static const std::string kNone;
  const auto& thickness = outcome.inputs.panels.thickness;
  return thickness ? thickness->origin : kNone;
}

// The run with the analysis: the window's Calculate for the equivalent driver, then the model.
void RunAnalysisInto(RunOutcome& outcome, const std::optional<BoxRequest>& box, CurveWork curves,
                     SummaryWork summary) {
  const AnalysisSettings settings = ResolveAnalysis(outcome.inputs.analysis);
  PanelRequest panels = box ? CheckedPanels(outcome.inputs.panels) : PanelRequest{};
  // Every driver's body takes its room in the box, and each has its cut-out.
  panels.drivers = static_cast<unsigned>(settings.drivers);
  DesignRecord& inputs = outcome.inputs.record;
  DesignRecord& record = outcome.record;
  if (curves == CurveWork::kComputed) {
    record = inputs;
  } else {
    CopyAllButCurves(inputs, record);
  }
  const std::optional<double> qms = ToEquivalentDriver(record, settings);
  // The box holds every driver: its Qtc is the equivalent driver's.
  if (outcome.inputs.vb) {
    outcome.qtcFromVb = QtcForBox(record, *outcome.inputs.vb);
    inputs.m_dQtc = record.m_dQtc = *outcome.qtcFromVb;
  }
  if (const auto stop = FindCalculationStop(record)) {
    outcome.stop = *stop;
    return;
  }
  RunCalculation(record, curves);
  AnalysisOutcome& analysis = outcome.analysis.emplace();
  analysis.settings = settings;
  analysis.model = BuildAnalysisModel(record, settings, qms);
  analysis.summary = SummariseAnalysis(
      analysis.model, curves == CurveWork::kComputed ? SummaryWork::kFull : summary);
  if (box)
    outcome.box = SolveBox(record, outcome.inputs.vb, *box, panels, ThicknessOrigin(outcome));
}

}  // namespace

void RunDesignInto(RunOutcome& outcome, const std::optional<BoxRequest>& box, CurveWork curves,
                   SummaryWork summary) {
  outcome.qtcFromVb.reset();
  outcome.stop.reset();
  outcome.box.reset();
  outcome.analysis.reset();
  if (outcome.inputs.analysis.Any()) {
    RunAnalysisInto(outcome, box, curves, summary);
    return;
  }
  DesignRecord& inputs = outcome.inputs.record;
  if (outcome.inputs.vb) {
    outcome.qtcFromVb = QtcForBox(inputs, *outcome.inputs.vb);
    inputs.m_dQtc = *outcome.qtcFromVb;
  }
  const PanelRequest panels = box ? CheckedPanels(outcome.inputs.panels) : PanelRequest{};
  // The window's Calculate: it saved the fields before reading them, and a stop puts back
  // what was saved; here nothing was typed before, so the saved values are the read ones.
  DesignRecord& record = outcome.record;
  if (curves == CurveWork::kComputed) {
    record = inputs;
  } else {
    CopyAllButCurves(inputs, record);
  }
  if (const auto stop = FindCalculationStop(record)) {
    outcome.stop = *stop;
    return;
  }
  RunCalculation(record, curves);
  if (box)
    outcome.box = SolveBox(record, outcome.inputs.vb, *box, panels, ThicknessOrigin(outcome));
}

}  // namespace orvanto::calc
