#pragma once
// What a run prints: the text a person reads, the JSON a script reads, and the curves as CSV.

#include <string>

#include "calc/core/run.h"

namespace orvanto::calc {

// The results in the window's texts, one "label value unit" line each: an inverse run's Qtc,
// then Vb, Fb, F3 and the peak, then with --box the box calculator's four fields.
// A run that stopped shows only an inverse run's Qtc (its message goes to standard error).
std::string TextReport(const RunOutcome& outcome);

// One JSON object: units, display, inputs, stop (null or the message), results (after a stop
// null, or only an inverse run's Qtc) and, with --box, box. Each number is {"value": v, "text": "as
// the window shows it"} with "unit" where it has one; JSON has no infinity or NaN, so such a value
// is null and its text ("inf", "-inf", "nan") says which.
std::string JsonReport(const RunOutcome& outcome);

// 990 rows, 10 to 999 Hz, under a header row: the frequency, the normalised response, the
// displacement-limited and the thermal-limited SPL, each in dB at full double precision.
std::string CurvesCsv(const DesignRecord& record);

// The shortest text that reads back as the same double; "inf", "-inf", "nan" otherwise.
std::string ShortestText(double value);

}  // namespace orvanto::calc
