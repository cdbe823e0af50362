#pragma once
// The Calculate operation without the window: what it saves, the nine checks, the alignment
// and the four response curves. The window's handler is the sequence
//   saved = SaveInputs(); read; stop = FindCalculationStop();
//   on a stop: message, RestoreInputs(), show;  otherwise RunCalculation(), repaint, show.

#include <optional>
#include <string_view>

#include "design/design_record.h"

namespace orvanto {

// The eight driver parameters and the two display toggles, copied before the window is read.
struct SavedInputs {
  double qes, qtc, qts, vas, fs, pmax, diameter, xmax;
  int showOutput, showPower;
};

SavedInputs SaveInputs(const DesignRecord& record);

// The first check that fails: its message, and whether Qtc goes back too.
struct CalculationStop {
  std::string_view message;
  bool restoresQtc;
};

// Runs the nine checks in their order on the values as read; nullopt when all pass.
std::optional<CalculationStop> FindCalculationStop(const DesignRecord& record);

// Puts back what the stop names (all eight parameters, or all but Qtc) and both toggles.
void RestoreInputs(DesignRecord& record, const SavedInputs& saved, const CalculationStop& stop);

// Whether a calculation fills the four curves. The window always does; a batch of many drivers,
// which prints no curve, may leave them alone: the alignment's results do not depend on them.
enum class CurveWork { kComputed, kSkipped };

// Sets m_bCalculated, converts an English record to metric, computes the alignment and (unless
// skipped) the curves, and converts back. Call only after FindCalculationStop found nothing.
void RunCalculation(DesignRecord& record, CurveWork curves = CurveWork::kComputed);

// Vb, Fb (Fc), F3 and the peak from a metric record.
void ComputeAlignment(DesignRecord& record);

// The three levels of the curves, in dB, from a metric record whose m_fFb holds Fc.
struct ResponseLevels {
  double reference;     // L0: 1 W sensitivity
  double displacement;  // Ld
  double thermal;       // Lt
};
ResponseLevels ComputeResponseLevels(const DesignRecord& record);

// Fills the four curves from a metric record whose m_fFb holds Fc. Allocates nothing.
void ComputeResponseCurves(DesignRecord& record);

}  // namespace orvanto
