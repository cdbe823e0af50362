#pragma once
// What the box does at the user's amplifier: SPL, cone excursion, impedance, group delay, the
// amplifier's and cable's resistance, box losses, several drivers or isobaric pairs in the one
// box, and a Linkwitz transform with its digital biquad. The closed-box model of R. H. Small,
// "Closed-Box Loudspeaker Systems" (JAES 20 (10), 1972, and 21 (1), 1973); metric inside.
//
// Names. Sd = pi/4 (D / 100 m)^2 from the diameter D in cm (pi/4 as the window takes it,
// 0.78539825). N drivers, each of them a compound (isobaric) pair or not; M voice coils: N,
// or 2N when isobaric.
//
// The equivalent driver: Fs, Qts, Qes and Xmax as given, and
//   Vas_e = N Vas, halved when isobaric     Sd_e = N Sd          Pmax_e = M Pmax
//   Re_e = Re / M in parallel, M Re in series, and Le_e by the same rule.
//
// The amplifier's resistance Rg:
//   Qms = 1 / (1/Qts - 1/Qes), positive and finite only for Qes > Qts > 0
//   Qes' = Qes (Re_e + Rg) / Re_e,  Qts' = 1 / (1/Qms + 1/Qes')    (Qts' = Qts when Rg = 0)
//
// The box. Vb is the window's alignment for Vas_e and Qts' (Vb = Vas_e / ((Qtc/Qts')^2 - 1)),
// or the given box, whose Qtc = Qts' sqrt(Vas_e / Vb + 1) the inverse run finds. With
// alpha = Vas_e / Vb:
//   Fc = Fs sqrt(alpha + 1)                  (the window's Fb: Fs Qtc / Qts', a float)
//   Qec = Qes' sqrt(alpha + 1), Qec0 = Qes sqrt(alpha + 1), Qmc = Qms sqrt(alpha + 1)
//   1/Qmc' = 1/Qmc + 1/Qb                    (Qmc' = Qmc when lossless)
//   Qtc_a = 1 / (1/Qec + 1/Qmc')             the Qtc the box really has
//   F3_a: the window's F3 at Qtc_a and Fc.
// Since sqrt(alpha + 1) = Qtc / Qts', 1/Qec + 1/Qmc = 1/Qtc: Qtc_a is the alignment's Qtc
// when lossless (so F3_a is the window's F3), and 1/Qtc_a = 1/Qtc + 1/Qb otherwise.
//
// At a frequency f, with W = f / Fc and Q = Qtc_a:
//   H = -W^2 / (1 - W^2 + jW/Q)
//   P = the given watts, or V^2 / Re_e for a voltage V
//   L0 = 112 + 10 log10(9.64e-10 Fs^3 Vas_e[l] / Qes)            the window's reference level
//   SPL = L0 + 10 log10 P + 20 log10(Re_e / (Re_e + Rg)) + 20 log10 |H|   (Rg term 0 at Rg 0)
//   excursion (peak, one way) = Xmax 10^((SPL - Ld) / 20), with
//     Ld = 112 + 10 log10(Vd^2 f^4 0.42419802898550724) and Vd = Sd_e Xmax[m]:
//   the excursion that the window's SPL and displacement-limited curves imply.
//   Z = Re_e + j 2 pi f Le_e + Res / (1 + j Qmc' (W - 1/W)), Res = Re_e Qmc' / Qec0
//   response phase = 180 deg - atan2(W/Q, 1 - W^2)
//   group delay = (1 / (2 pi Fc)) (1/Q) (1 + W^2) / ((1 - W^2)^2 + W^2/Q^2)
// A Linkwitz transform to F0 and Q0, with Ht the response H at F0 and Q0 in place of Fc and Q:
//   boost = 20 log10(|Ht| / |H|); its SPL is SPL + boost, its excursion excursion 10^(boost/20).
// Its biquad: the analogue filter (s^2 + s wc/Q + wc^2) / (s^2 + s w0/Q0 + w0^2), wc = 2 pi Fc,
// w0 = 2 pi F0, through the bilinear transform s = K (1 - 1/z) / (1 + 1/z) prewarped at
// fp = sqrt(Fc F0), K = 2 pi fp / tan(pi fp / fs), with a0 = 1.

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "calc/core/run_inputs.h"

namespace orvanto::calc {

// The analysis's numbers with the names they go by: the design-file key, batch column and JSON
// key ("lt_f0"), the option ("--lt-f0"), the unit, the text of --help, and the label a reader
// sees in the report's table ("Linkwitz F0").
// A number of the analysis layer, as the member it is.
using AnalysisNumber = std::optional<GivenValue> AnalysisLayer::*;

struct AnalysisNumberInfo {
  std::string_view key;
  std::string_view option;
  AnalysisNumber member;
  std::string_view unit;  // "" for none
  std::string_view help;  // with the unit
  std::string_view example;
  std::string_view label;
};

// clang-format off
inline constexpr std::array<AnalysisNumberInfo, 10> kAnalysisNumbers = {{
    {"re", "--re", &AnalysisLayer::re, "ohms", "Re, the voice coil's DC resistance in ohms, above 0; needed for the impedance, --volts and --rg", "6.2", "Re"},
    {"le", "--le", &AnalysisLayer::le, "mH", "Le, the voice coil's inductance in mH, 0 or more (default 0); used for the impedance only", "0.9", "Le"},
    {"rg", "--rg", &AnalysisLayer::rg, "ohms", "Rg, the series resistance of amplifier and cable in ohms, 0 or more (default 0)", "0.3", "Rg"},
    {"drivers", "--drivers", &AnalysisLayer::drivers, "", "The number of identical drivers in the one box, 1 to 1000 (default 1)", "2", "Drivers"},
    {"qb", "--qb", &AnalysisLayer::qb, "", "Qb, the box's loss Q at Fc, absorption and leakage together, above 0 (default: lossless)", "10", "Qb"},
    {"watts", "--watts", &AnalysisLayer::watts, "watts", "The drive as the watts it would put into the coils' resistance with no series resistance (default 1 W)", "100", "Drive"},
    {"volts", "--volts", &AnalysisLayer::volts, "V", "The drive as the amplifier's output voltage in V; needs --re", "20", "Drive"},
    {"lt_f0", "--lt-f0", &AnalysisLayer::ltF0, "Hz", "F0, the target resonance of a Linkwitz transform in Hz; needs --lt-q", "20", "Linkwitz F0"},
    {"lt_q", "--lt-q", &AnalysisLayer::ltQ, "", "Q0, the target Q of a Linkwitz transform; needs --lt-f0", "0.707", "Linkwitz Q0"},
    {"sample_rate", "--sample-rate", &AnalysisLayer::sampleRate, "Hz", "The sample rate of the transform's biquad in Hz, above 1998 and above twice Fc and F0 (default 48000)", "96000", "Sample rate"},
}};
// clang-format on

// "parallel" | "series", and back; nullopt for any other text.
std::string_view WiringName(Wiring wiring);
std::optional<Wiring> ParseWiring(std::string_view text);

// The analysis's inputs after every source, checked; see AnalysisLayer for where they come from.
struct AnalysisSettings {
  std::optional<double> reOhms;  // needed for impedance, --volts and --rg
  double leMh = 0;
  double rgOhms = 0;
  int drivers = 1;
  bool isobaric = false;
  Wiring wiring = Wiring::kParallel;
  std::optional<double> qb;     // nullopt: lossless
  std::optional<double> volts;  // the drive as a voltage, or else
  double watts = 1;             // as the watts into Re_e without series resistance
  std::optional<double> ltF0Hz, ltQ;
  double sampleRateHz = 48000;
  std::string reOrigin = "--re";  // for messages
  bool sampleRateGiven = false;
  std::string sampleRateOrigin = "--sample-rate";  // or F0's, when the rate is the default

  int VoiceCoils() const { return isobaric ? 2 * drivers : drivers; }
};

// Checks each input on its own and with the others; throws InputError naming the option (or
// the design file's key, or the batch's column) whose value is out of range.
AnalysisSettings ResolveAnalysis(const AnalysisLayer& layer);

// Turns the record that the window's Calculate is given into the equivalent driver's: Vas_e,
// Qts', Pmax_e and a diameter whose area is Sd_e, in the record's unit system. With one
// driver, no isobaric pair and no Rg it is left as it is. Returns Qms when Re is given (the
// impedance needs it), and throws InputError when Qms is needed and there is none (Qes not
// above Qts above 0).
std::optional<double> ToEquivalentDriver(DesignRecord& record, const AnalysisSettings& settings);

// Digital filter coefficients for y = b0 x + b1 x[-1] + b2 x[-2] - a1 y[-1] - a2 y[-2].
struct Biquad {
  double b0 = 0, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
};

// The Linkwitz transform from (fcHz, q) to (f0Hz, q0) at the sample rate, as above.
Biquad LinkwitzBiquad(double fcHz, double q, double f0Hz, double q0, double sampleRateHz);

// Everything the curves need, taken from the record after Calculate.
struct AnalysisModel {
  UnitSystem units = UnitSystem::kMetric;  // of the excursion: Xmax's unit
  double fsHz = 0;
  double fcHz = 0;  // the window's Fb
  double qtc = 0;   // the alignment's
  double qtcActual = 0;
  float f3Actual = 0;
  double pmaxE = 0;  // watts
  double driveWatts = 1;
  double referenceDb = 0;     // L0
  double rgTermDb = 0;        // 20 log10(Re_e / (Re_e + Rg)), 0 without Rg
  double levelAtDriveDb = 0;  // 10 log10 P + L0
  double displacedM3 = 0;     // Vd
  double xmax = 0;            // in the record's unit
  bool rg = false;
  bool impedance = false;  // with Re given
  double reEOhms = 0, leEHenry = 0, resOhms = 0, qmcLoaded = 0;
  bool transform = false;
  double ltF0Hz = 0, ltQ = 0;
  double sampleRateHz = 48000;
  Biquad biquad;
};

// The model of `equivalent`, the record after a successful Calculate of the equivalent
// driver, with ToEquivalentDriver's Qms. Throws InputError when the sample rate is not above
// twice the larger of Fc and F0 (of Fc, when it is given without a transform).
AnalysisModel BuildAnalysisModel(const DesignRecord& equivalent, const AnalysisSettings& settings,
                                 std::optional<double> qms);

// The curves at one frequency; the impedance and the transform's values are NaN without them.
struct AnalysisPoint {
  double frequencyHz = 0;
  double splDb = 0;
  double excursion = 0;  // mm, or in in English units
  double excursionRatio = 0;
  double responsePhaseDeg = 0;
  double groupDelayMs = 0;
  double impedanceOhm = 0;
  double impedancePhaseDeg = 0;
  double ltBoostDb = 0;
  double ltSplDb = 0;
  double ltExcursion = 0;
};
AnalysisPoint EvaluateAnalysis(const AnalysisModel& model, double frequencyHz);

// The excursion over Xmax at f, as EvaluateAnalysis gives it, without the other curves.
double ExcursionRatioAt(const AnalysisModel& model, double frequencyHz);

// A largest (or smallest) value on the grid and its frequency.
struct GridExtreme {
  double value = 0;
  double frequencyHz = 0;
};

// What the text output, --json and the batch say of the analysis.
struct AnalysisSummary {
  double sensitivityDb = 0;  // L0 + the Rg term: the passband's SPL at 1 W
  double splDb = 0;          // at the drive, in the passband
  GridExtreme excursionPeakRatio;
  double powerAtXmaxWatts = 0;  // the drive at which that peak reaches Xmax
  bool driveAbovePmax = false;
  std::optional<GridExtreme> impedanceMax, impedanceMinAbove;
  std::optional<GridExtreme> ltBoostMax;
  std::optional<double> ltPowerAtXmaxWatts;
};

// kFull scans the grid for every value; kBatch finds the same values, bit for bit, by looking
// only where each extreme can be (see the .cpp), and falls back to the scan where it cannot
// tell. kBatchColumns finds, as kBatch does, only what a CSV batch row's columns print (the
// sensitivity, the SPL, the excursion's peak and the power at Xmax), and leaves the impedance's
// extremes and the transform's summary out, which would cost such a row far more than the rest.
enum class SummaryWork { kFull, kBatch, kBatchColumns };
AnalysisSummary SummariseAnalysis(const AnalysisModel& model, SummaryWork work);

// The run's analysis: what went in, the model and its summary.
struct AnalysisOutcome {
  AnalysisSettings settings;
  AnalysisModel model;
  AnalysisSummary summary;
};

// The --analysis CSV: a header row and the 990 rows, 10 to 999 Hz, every value at shortest
// round-trip precision. Columns: frequency_hz, spl_db, excursion_mm (_in), excursion_ratio,
// response_phase_deg, group_delay_ms; with Re impedance_ohm, impedance_phase_deg; with a
// transform lt_boost_db, lt_spl_db, lt_excursion_mm (_in).
std::string AnalysisCsv(const AnalysisModel& model);

}  // namespace orvanto::calc
