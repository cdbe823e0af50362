// From the run's sources to the window's record, step by step as a user would type them.

#include "calc/core/run_inputs.h"

#include "design/number_text.h"

namespace orvanto::calc {

namespace {

// A field that was not typed shows its value at 15 digits, and the next command reads that
// text back. Every text formatting writes reads back, so the fallback never applies.
double ShownAndReadBack(double value) { return ParseDouble(FormatDouble(value)).value_or(value); }

void ShowAndReadBack(DesignRecord& record) {
  for (const ParameterInfo& parameter : kParameters) {
    record.*parameter.member = ShownAndReadBack(record.*parameter.member);
  }
}

// The Units command, when it changes the system: the fields are converted and shown again.
// Choosing the active system again changes no value, and here it is not run at all.
void SelectUnits(RunInputs& inputs, UnitSystem units) {
  DesignRecord& record = inputs.record;
  if (UnitsOf(record) == units) return;
  const bool english = units == UnitSystem::kEnglish;
  const double volumeFactor =
      english ? unit_factor::kCubicInchesPerLiter : unit_factor::kLitersPerCubicInch;
  if (english) {
    record.SelectEnglishUnits();
  } else {
    record.SelectMetricUnits();
  }
  if (inputs.vb) inputs.vb->value *= volumeFactor;
  for (const PanelKey& key : kPanelKeys) {
    if (auto& given = inputs.panels.*key.member) {
      if (key.length) {
        given->value *=
            english ? unit_factor::kInchesPerCentimetre : unit_factor::kCentimetresPerInch;
      } else {
        given->value *= volumeFactor;
      }
    }
  }
  ShowAndReadBack(record);
}

void ApplyAnalysisLayer(const AnalysisLayer& layer, AnalysisLayer& into) {
  if (layer.watts) into.volts.reset();
  if (layer.volts) into.watts.reset();
  for (auto member :
       {&AnalysisLayer::re, &AnalysisLayer::le, &AnalysisLayer::rg, &AnalysisLayer::drivers,
        &AnalysisLayer::qb, &AnalysisLayer::watts, &AnalysisLayer::volts, &AnalysisLayer::ltF0,
        &AnalysisLayer::ltQ, &AnalysisLayer::sampleRate}) {
    if (layer.*member) into.*member = layer.*member;
  }
  if (layer.isobaric) into.isobaric = layer.isobaric;
  if (layer.wiring) into.wiring = layer.wiring;
  into.requested = into.requested || layer.requested;
}

}  // namespace

bool AnalysisLayer::Any() const {
  return requested || re || le || rg || drivers || qb || watts || volts || ltF0 || ltQ ||
         sampleRate || isobaric || wiring;
}

void ApplyLayer(const InputLayer& layer, RunInputs& inputs) {
  if (layer.units) SelectUnits(inputs, *layer.units);
  for (std::size_t i = 0; i < kParameterCount; ++i) {
    if (const auto& given = layer.parameters[i]) {
      inputs.record.*kParameters[i].member = given->value;
    }
  }
  if (layer.vb) inputs.vb = layer.vb;
  for (const PanelKey& key : kPanelKeys) {
    if (const auto& given = layer.panels.*key.member) inputs.panels.*key.member = given;
  }
  if (layer.parameters[kQtcIndex]) inputs.vb.reset();
  ApplyAnalysisLayer(layer.analysis, inputs.analysis);
}

RunInputs ResolveInputs(const InputLayer& file, const InputLayer& commandLine, bool power) {
  RunInputs inputs;
  inputs.record.SetDefaults();
  ShowAndReadBack(inputs.record);
  ApplyLayer(file, inputs);
  ApplyLayer(commandLine, inputs);
  if (power) {
    inputs.record.m_bShowOutput = 0;
    inputs.record.m_bShowPower = 1;
  }
  return inputs;
}

void ResolveInputsOver(const RunInputs& defaults, const InputLayer& file,
                       const InputLayer& commandLine, RunInputs& inputs) {
  CopyAllButCurves(defaults.record, inputs.record);
  inputs.vb = defaults.vb;
  inputs.analysis = defaults.analysis;
  inputs.panels = defaults.panels;
  ApplyLayer(file, inputs);
  ApplyLayer(commandLine, inputs);
}

double VbInLiters(double vb, UnitSystem units) {
  return units == UnitSystem::kEnglish ? vb * unit_factor::kLitersPerCubicInch : vb;
}

}  // namespace orvanto::calc
