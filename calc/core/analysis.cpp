// The analysis at the amplifier; the model and its formulas are in analysis.h.
//
// Sections: inputs - the equivalent driver - the model - the curves - the summary - CSV.

#include "calc/core/analysis.h"

#include <algorithm>
#include <bitset>
#include <cmath>
#include <complex>
#include <initializer_list>
#include <limits>
#include <numbers>
#include <utility>
#include <vector>

#include "calc/core/report.h"
#include "design/calculation.h"
#include "design/narrow_float.h"
#include "design/number_text.h"

namespace orvanto::calc {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kPi = std::numbers::pi;
constexpr int kMaxDrivers = 1000;
constexpr double kLastCurveHz = kFirstCurveHz + kCurvePoints - 1;

[[noreturn]] void Refuse(const GivenValue& given, const std::string& rule) {
  throw InputError(given.origin + ": " + rule + " (found " + FormatDouble(given.value) + ")");
}

// The value of `given`, refused unless finite and above `floor` (or at it, when `orEqual`).
double Checked(const GivenValue& given, double floor, bool orEqual, const std::string& rule) {
  const double value = given.value;
  const bool inRange = orEqual ? value >= floor : value > floor;
  if (!std::isfinite(value) || !inRange) Refuse(given, rule);
  return value;
}

std::string NeedsRe(const GivenValue& given, const std::string& what) {
  return given.origin + ": " + what + " needs the voice coil's resistance Re (--re, key re)";
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Inputs

std::string_view WiringName(Wiring wiring) {
  return wiring == Wiring::kSeries ? "series" : "parallel";
}

std::optional<Wiring> ParseWiring(std::string_view text) {
  if (text == "parallel") return Wiring::kParallel;
  if (text == "series") return Wiring::kSeries;
  return std::nullopt;
}

AnalysisSettings ResolveAnalysis(const AnalysisLayer& layer) {
  AnalysisSettings settings;
  if (layer.re) {
    settings.reOrigin = layer.re->origin;
    settings.reOhms = Checked(*layer.re, 0, false, "Re must be a finite resistance above 0 ohms");
  }
  if (layer.le) {
    settings.leMh = Checked(*layer.le, 0, true, "Le must be a finite inductance of 0 mH or more");
  }
  if (layer.rg) {
    settings.rgOhms =
        Checked(*layer.rg, 0, true, "Rg must be a finite resistance of 0 ohms or more");
    if (settings.rgOhms > 0 && !settings.reOhms) {
      throw InputError(NeedsRe(*layer.rg, "a series resistance"));
    }
  }
  if (layer.drivers) {
    const double n = layer.drivers->value;
    if (!(n >= 1 && n <= kMaxDrivers && n == std::floor(n))) {
      Refuse(*layer.drivers, "the number of drivers must be a whole number from 1 to " +
                                 std::to_string(kMaxDrivers));
    }
    settings.drivers = static_cast<int>(n);
  }
  settings.isobaric = layer.isobaric.value_or(false);
  settings.wiring = layer.wiring.value_or(Wiring::kParallel);
  if (layer.qb) settings.qb = Checked(*layer.qb, 0, false, "Qb must be a finite Q above 0");
  if (layer.watts) {
    settings.watts = Checked(*layer.watts, 0, false, "the drive must be finite watts above 0");
  }
  if (layer.volts && layer.watts) {
    throw InputError(layer.volts->origin + ": the drive is given in volts and in watts (" +
                     layer.watts->origin + "); give one of them");
  }
  if (layer.volts) {
    settings.volts = Checked(*layer.volts, 0, false, "the drive must be finite volts above 0");
    if (!settings.reOhms) throw InputError(NeedsRe(*layer.volts, "a drive in volts"));
  }
  if (layer.ltF0) {
    settings.sampleRateOrigin = layer.ltF0->origin;
    settings.ltF0Hz =
        Checked(*layer.ltF0, 0, false, "the transform's F0 must be a finite frequency above 0 Hz");
  }
  if (layer.ltQ) {
    settings.ltQ = Checked(*layer.ltQ, 0, false, "the transform's Q0 must be a finite Q above 0");
  }
  if (layer.ltF0 && !layer.ltQ) {
    throw InputError(layer.ltF0->origin +
                     ": the transform's target needs its Q0 as well "
                     "(--lt-q, key lt_q)");
  }
  if (layer.ltQ && !layer.ltF0) {
    throw InputError(layer.ltQ->origin +
                     ": the transform's target needs its F0 as well "
                     "(--lt-f0, key lt_f0)");
  }
  if (layer.sampleRate) {
    settings.sampleRateOrigin = layer.sampleRate->origin;
    settings.sampleRateGiven = true;
    settings.sampleRateHz =
        Checked(*layer.sampleRate, 2 * kLastCurveHz, false,
                "the sample rate must be finite and above " + FormatDouble(2 * kLastCurveHz) +
                    " Hz, twice the highest frequency of the curves");
  }
  return settings;
}

// ---------------------------------------------------------------------------------------------
// The equivalent driver

namespace {

// Re_e (or Le_e) of one coil's `value`: M coils in parallel or in series.
double CombinedCoils(double value, const AnalysisSettings& settings) {
  const double coils = settings.VoiceCoils();
  return settings.wiring == Wiring::kParallel ? value / coils : value * coils;
}

// Qms, refused unless Qes > Qts > 0 (else it is infinite or negative).
double MechanicalQ(const DesignRecord& record, const std::string& origin) {
  const double qts = record.m_dQts;
  const double qes = record.m_dQes;
  if (!(qts > 0 && qes > qts && std::isfinite(qes))) {
    throw InputError(origin +
                     ": Qms = 1 / (1/Qts - 1/Qes), which the impedance and Rg need, is "
                     "positive and finite only for Qes above Qts above 0 (Qts " +
                     FormatDouble(qts) + ", Qes " + FormatDouble(qes) + ")");
  }
  return 1 / (1 / qts - 1 / qes);
}

}  // namespace

std::optional<double> ToEquivalentDriver(DesignRecord& record, const AnalysisSettings& settings) {
  std::optional<double> qms;
  if (settings.reOhms) qms = MechanicalQ(record, settings.reOrigin);
  const double n = settings.drivers;
  if (settings.drivers != 1 || settings.isobaric) {
    record.m_dVas *= settings.isobaric ? n / 2 : n;
    record.m_dDiameter *= std::sqrt(n);
    record.m_dPmax *= settings.VoiceCoils();
  }
  // With Rg = 0, Qts' is Qts itself and the window's own numbers follow.
  if (settings.rgOhms > 0) {
    const double reE = CombinedCoils(*settings.reOhms, settings);
    const double qesLoaded = record.m_dQes * (reE + settings.rgOhms) / reE;
    record.m_dQts = 1 / (1 / *qms + 1 / qesLoaded);
  }
  return qms;
}

// ---------------------------------------------------------------------------------------------
// The model

Biquad LinkwitzBiquad(double fcHz, double q, double f0Hz, double q0, double sampleRateHz) {
  const double wc = 2 * kPi * fcHz;
  const double w0 = 2 * kPi * f0Hz;
  const double fp = std::sqrt(fcHz * f0Hz);
  const double k = 2 * kPi * fp / std::tan(kPi * fp / sampleRateHz);
  // s = K (1 - 1/z) / (1 + 1/z) in s^2 + s w / Q + w^2, times (1 + 1/z)^2.
  const double kk = k * k;
  const double b0 = kk + k * wc / q + wc * wc;
  const double b1 = 2 * (wc * wc - kk);
  const double b2 = kk - k * wc / q + wc * wc;
  const double a0 = kk + k * w0 / q0 + w0 * w0;
  const double a1 = 2 * (w0 * w0 - kk);
  const double a2 = kk - k * w0 / q0 + w0 * w0;
  return Biquad{.b0 = b0 / a0, .b1 = b1 / a0, .b2 = b2 / a0, .a1 = a1 / a0, .a2 = a2 / a0};
}

AnalysisModel BuildAnalysisModel(const DesignRecord& equivalent, const AnalysisSettings& settings,
                                 std::optional<double> qms) {
  AnalysisModel model;
  model.units = UnitsOf(equivalent);
  const bool english = model.units == UnitSystem::kEnglish;
  const double vasLiters =
      english ? equivalent.m_dVas * unit_factor::kLitersPerCubicFoot : equivalent.m_dVas;
  const double diameterCm =
      english ? equivalent.m_dDiameter * unit_factor::kCentimetresPerInch : equivalent.m_dDiameter;
  const double xmaxMm =
      english ? equivalent.m_dXmax * unit_factor::kMillimetresPerInch : equivalent.m_dXmax;

  model.fsHz = equivalent.m_dFs;
  // Values the window lets pass (a negative Qtc, Fs or Vas) give a negative Fc or logarithms
  // of negative numbers; the curves are plain IEEE arithmetic then, NaN and infinities shown.
  model.fcHz = equivalent.m_fFb;
  model.qtc = equivalent.m_dQtc;
  if (settings.qb) {
    model.qtcActual = 1 / (1 / model.qtc + 1 / *settings.qb);
    model.f3Actual = F3ForQtc(equivalent.m_fFb, model.qtcActual);
  } else {
    model.qtcActual = model.qtc;
    model.f3Actual = equivalent.m_fF3;
  }
  model.pmaxE = equivalent.m_dPmax;
  model.xmax = equivalent.m_dXmax;
  model.displacedM3 = RadiatingAreaM2(diameterCm) * xmaxMm * 0.001;
  model.referenceDb = ReferenceLevelDb(model.fsHz, vasLiters, equivalent.m_dQes);

  if (settings.reOhms) {
    model.reEOhms = CombinedCoils(*settings.reOhms, settings);
    model.leEHenry = CombinedCoils(settings.leMh, settings) * 0.001;
  }
  model.driveWatts =
      settings.volts ? *settings.volts * *settings.volts / model.reEOhms : settings.watts;
  model.rg = settings.rgOhms > 0;
  if (model.rg) model.rgTermDb = 20 * std::log10(model.reEOhms / (model.reEOhms + settings.rgOhms));
  model.levelAtDriveDb = 10 * std::log10(model.driveWatts) + model.referenceDb;

  if (settings.reOhms && qms) {
    // sqrt(alpha + 1) = Fc / Fs = Qtc / Qts'; the record's Qes is the driver's own.
    const double root = model.qtc / equivalent.m_dQts;
    const double qmc = *qms * root;
    model.qmcLoaded = settings.qb ? 1 / (1 / qmc + 1 / *settings.qb) : qmc;
    model.resOhms = model.reEOhms * model.qmcLoaded / (equivalent.m_dQes * root);
    model.impedance = true;
  }

  model.sampleRateHz = settings.sampleRateHz;
  if (settings.ltF0Hz) {
    model.transform = true;
    model.ltF0Hz = *settings.ltF0Hz;
    model.ltQ = *settings.ltQ;
  }
  // A sample rate given without a transform is held to Fc alone.
  if (model.transform || settings.sampleRateGiven) {
    const double highest = model.transform ? std::max(model.fcHz, model.ltF0Hz) : model.fcHz;
    if (!(model.sampleRateHz > 2 * highest)) {
      // Named after the sample rate when it was given, else after F0.
      throw InputError(settings.sampleRateOrigin + ": the sample rate " +
                       FormatDouble(model.sampleRateHz) + " Hz is not above twice " +
                       (model.transform ? "the larger of Fc and F0 (" : "Fc (") +
                       FormatDouble(highest) + " Hz)");
    }
  }
  if (model.transform) {
    model.biquad =
        LinkwitzBiquad(model.fcHz, model.qtcActual, model.ltF0Hz, model.ltQ, model.sampleRateHz);
  }
  return model;
}

// ---------------------------------------------------------------------------------------------
// The curves

namespace {

// The impedance and the transform's boost at f, written once so that the curves and the
// summary's searches compute the very same bits.
std::complex<double> ImpedanceAt(const AnalysisModel& model, double frequencyHz) {
  using Complex = std::complex<double>;
  const double w = frequencyHz / model.fcHz;
  const Complex motional = model.resOhms / Complex(1, model.qmcLoaded * (w - 1 / w));
  return Complex(model.reEOhms, 2 * kPi * frequencyHz * model.leEHenry) + motional;
}

double BoostDbAt(const AnalysisModel& model, double frequencyHz) {
  const double w = frequencyHz / model.fcHz;
  const double wt = frequencyHz / model.ltF0Hz;
  const double q = model.qtcActual;
  return ResponseDb(wt * wt, model.ltQ * model.ltQ) - ResponseDb(w * w, q * q);
}

}  // namespace

double ExcursionRatioAt(const AnalysisModel& model, double frequencyHz) {
  const double ratio = frequencyHz / model.fcHz;
  // In the window's order: its thermal curve is (10 log10 Pmax + L0) + response.
  double spl = model.levelAtDriveDb + ResponseDb(ratio * ratio, model.qtcActual * model.qtcActual);
  if (model.rg) spl += model.rgTermDb;
  return std::pow(10, (spl - DisplacementLevelDb(model.displacedM3, frequencyHz)) / 20);
}

AnalysisPoint EvaluateAnalysis(const AnalysisModel& model, double frequencyHz) {
  AnalysisPoint point;
  point.frequencyHz = frequencyHz;
  const double w = frequencyHz / model.fcHz;
  const double wSq = w * w;
  const double q = model.qtcActual;
  point.splDb = model.levelAtDriveDb + ResponseDb(wSq, q * q);
  if (model.rg) point.splDb += model.rgTermDb;
  point.excursionRatio =
      std::pow(10, (point.splDb - DisplacementLevelDb(model.displacedM3, frequencyHz)) / 20);
  point.excursion = model.xmax * point.excursionRatio;

  constexpr double kDegrees = 180 / kPi;
  point.responsePhaseDeg = 180 - std::atan2(w / q, 1 - wSq) * kDegrees;
  const double denominator = (1 - wSq) * (1 - wSq) + wSq / (q * q);
  point.groupDelayMs = 1000 / (2 * kPi * model.fcHz) / q * (1 + wSq) / denominator;

  if (model.impedance) {
    const std::complex<double> z = ImpedanceAt(model, frequencyHz);
    point.impedanceOhm = std::abs(z);
    point.impedancePhaseDeg = std::arg(z) * kDegrees;
  } else {
    point.impedanceOhm = point.impedancePhaseDeg = kNaN;
  }

  if (model.transform) {
    point.ltBoostDb = BoostDbAt(model, frequencyHz);
    point.ltSplDb = point.splDb + point.ltBoostDb;
    point.ltExcursion = point.excursion * std::pow(10, point.ltBoostDb / 20);
  } else {
    point.ltBoostDb = point.ltSplDb = point.ltExcursion = kNaN;
  }
  return point;
}

// ---------------------------------------------------------------------------------------------
// The summary
//
// The full scan evaluates the 990 grid points and keeps the first of the largest (smallest)
// values. The batch gets the same answer from fewer points: a search splits the grid into runs
// and drops a run when every value in it is shown to be beaten by the best value found so far;
// short runs are evaluated point by point. Each value is computed from quantities that the
// rounded arithmetic keeps monotone along the grid (x = (f / Fc)^2, the motional part's
// u = Qmc' (W - 1/W), 2 pi f Le, f^4), so a run's values lie within what the formulas give over
// the range of those quantities at the run's two ends. The comparisons leave a margin of kSlack
// times the size of the terms, hundreds of times what the rounding of the formulas and of the
// logarithms can move a value: a dropped run holds no value equal to the best either, and the
// first of the best is among the points evaluated, as in the scan. When a value is not finite
// (a model the window lets through with no positive Fc or Q, say), the batch scans the whole
// grid as kFull does.

namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();
constexpr double kSlack = 1e-11;
constexpr int kLeafPoints = 2;  // runs this short are evaluated point by point

double FrequencyAt(int k) { return k + kFirstCurveHz; }

enum class Seek { kLargest, kSmallest };

// The first index in [first, last] of the largest (smallest) value(k). beaten(lo, hi, best)
// tells when every value at the indices lo to hi is beaten by the value at index best; the
// seeds are evaluated first, so that runs can be dropped from the start. Nullopt when a value
// is not finite.
template <typename Value, typename Beaten>
std::optional<int> FirstExtreme(int first, int last, Seek seek, std::initializer_list<int> seeds,
                                Value value, Beaten beaten) {
  std::array<double, kCurvePoints> values;
  std::bitset<kCurvePoints> known;
  const bool largest = seek == Seek::kLargest;
  int best = -1;
  bool finite = true;
  const auto visit = [&](int k) {
    if (known[k]) return;
    const double v = value(k);
    finite = finite && std::isfinite(v);
    values[k] = v;
    known[k] = true;
    if (best < 0 || (largest ? v > values[best] : v < values[best])) best = k;
  };
  for (const int k : seeds) {
    if (k >= first && k <= last) visit(k);
  }
  // Depth first, the lower half first; the depth is at most log2(990) + 1.
  std::array<std::pair<int, int>, 32> runs;
  std::size_t pending = 0;
  runs[pending++] = {first, last};
  while (pending > 0 && finite) {
    const auto [lo, hi] = runs[--pending];
    if (hi - lo < kLeafPoints || best < 0) {
      for (int k = lo; k <= hi; ++k) visit(k);
      continue;
    }
    if (beaten(lo, hi, best, values[best])) continue;
    const int mid = lo + (hi - lo) / 2;
    runs[pending++] = {mid + 1, hi};
    runs[pending++] = {lo, mid};
  }
  if (!finite) return std::nullopt;
  int found = -1;
  for (int k = first; k <= last; ++k) {
    if (!known[k]) continue;
    if (found < 0 || (largest ? values[k] > values[found] : values[k] < values[found])) found = k;
  }
  return found;
}

// The grid index nearest f, kept on the grid.
int IndexNear(double f) {
  return static_cast<int>(std::clamp(std::round(f - kFirstCurveHz), 0.0, double{kCurvePoints - 1}));
}

// The excursion is Xmax 10^((SPL - Ld) / 20), proportional to |H| / f^2 = 1 / (Fc^2 |D|) with
// D = 1 - x + j sqrt(x) / Q and x = (f / Fc)^2: the closed box's low-pass. |D|^2 =
// (1 - x)^2 + x / Q^2 is a convex quadratic in x, smallest at x = 1 - 1 / (2 Q^2) (or at the
// lowest frequency when that is not above 0): the grid index nearest that point, where the
// peak is, to start the search with.
int ExcursionPeakNear(double fcHz, double q) {
  const double x = 1 - 1 / (2 * q * q);
  return x > 0 ? IndexNear(fcHz * std::sqrt(x)) : 0;
}

// |D|^2 = x / Q^2 + (x - 1)^2, as ResponseDb computes it, and its range for x from a to b
// (either order): largest at an end, smallest at the vertex or the nearer end.
double Denominator(double x, double qSq) { return x / qSq + (x - 1) * (x - 1); }

struct Interval {
  double low = 0, high = 0;
};

Interval DenominatorRange(double a, double b, double qSq) {
  const double lo = std::min(a, b);
  const double hi = std::max(a, b);
  const double vertex = std::clamp(1 - 1 / (2 * qSq), lo, hi);
  return {Denominator(vertex, qSq), std::max(Denominator(lo, qSq), Denominator(hi, qSq))};
}

double AbsDb(double power) { return std::abs(10 * std::log10(power)); }

// What decides the order of the values, run by run. In dB the excursion is L + Rg term +
// 20 log10 x - 10 log10 |D|^2 - Ld(f), and Ld(f) = Ld(Fc) + 40 log10(f / Fc) cancels 20 log10 x:
// only |D|^2 varies, and a smaller |D|^2 is a larger excursion. Likewise the boost is
// 40 log10(Fc / F0) + 10 log10 |D|^2 - 10 log10 |Dt|^2, larger with |D|^2 / |Dt|^2, and the
// transform's excursion, their sum, is larger with a smaller |Dt|^2. A value beats another by
// more than rounding when its |D|^2 (or ratio) does so by the factor 1 + m_margin, m_margin
// being kSlack times the sizes of the dB terms anywhere on the grid.
class RunOrder {
 public:
  explicit RunOrder(const AnalysisModel& model)
      : m_model(model), m_qSq(model.qtcActual * model.qtcActual), m_q0Sq(model.ltQ * model.ltQ) {
    constexpr int kLast = kCurvePoints - 1;
    double size = 1 + std::abs(model.levelAtDriveDb) + std::abs(model.rgTermDb);
    for (const int k : {0, kLast}) {
      size += std::abs(DisplacementLevelDb(model.displacedM3, FrequencyAt(k)));
      size += 2 * AbsDb(X(k));
      if (model.transform) size += 2 * AbsDb(Xt(k)) + AbsDb(model.fcHz / model.ltF0Hz);
    }
    const Interval d = DenominatorRange(X(0), X(kLast), m_qSq);
    size += AbsDb(d.low) + AbsDb(d.high);
    if (model.transform) {
      const Interval dt = DenominatorRange(Xt(0), Xt(kLast), m_q0Sq);
      size += AbsDb(dt.low) + AbsDb(dt.high);
    }
    m_margin = kSlack * size;
  }

  // Whether the sizes are all finite, for the margin to mean anything.
  bool Sound() const { return std::isfinite(m_margin); }

  double X(int k) const {
    const double w = FrequencyAt(k) / m_model.fcHz;
    return w * w;
  }
  double Xt(int k) const {
    const double w = FrequencyAt(k) / m_model.ltF0Hz;
    return w * w;
  }

  bool ExcursionBeaten(int lo, int hi, int best) const {
    const double atBest = Denominator(X(best), m_qSq);
    return DenominatorRange(X(lo), X(hi), m_qSq).low > atBest * (1 + m_margin);
  }

  bool BoostBeaten(int lo, int hi, int best) const {
    const double atBest = Denominator(X(best), m_qSq) / Denominator(Xt(best), m_q0Sq);
    const double most =
        DenominatorRange(X(lo), X(hi), m_qSq).high / DenominatorRange(Xt(lo), Xt(hi), m_q0Sq).low;
    return most < atBest * (1 - m_margin);
  }

  bool LtExcursionBeaten(int lo, int hi, int best) const {
    const double atBest = Denominator(Xt(best), m_q0Sq);
    return DenominatorRange(Xt(lo), Xt(hi), m_q0Sq).low > atBest * (1 + m_margin);
  }

 private:
  const AnalysisModel& m_model;
  double m_qSq, m_q0Sq;
  double m_margin = kInfinity;
};

// The impedance's largest value and the smallest above it. |Z| is flat over wide stretches (a
// broad minimum between the motional part and Le), where bounds over runs separate few points,
// so every grid point gets a cheap |Z|^2 instead: from the same u and 2 pi f Le as ImpedanceAt,
// Re_e + Res h and X - Res u h squared and added in real arithmetic, within kSlack times the
// terms' size squared of the square of ImpedanceAt's |Z|. Only the points that those margins
// leave in the running get ImpedanceAt's own |Z|, in grid order, the first of equal values
// winning as in the scan.
struct ImpedanceExtremes {
  GridExtreme top;
  std::optional<GridExtreme> bottomAbove;
};

std::optional<ImpedanceExtremes> FindImpedanceExtremes(const AnalysisModel& model) {
  std::array<double, kCurvePoints> squared, slack;
  const double res = model.resOhms, re = model.reEOhms;
  for (int k = 0; k < kCurvePoints; ++k) {
    const double f = FrequencyAt(k);
    const double w = f / model.fcHz;
    const double u = model.qmcLoaded * (w - 1 / w);
    const double reactance = 2 * kPi * f * model.leEHenry;
    const double h = 1 / (1 + u * u);
    const double real = re + res * h;
    const double imag = reactance - res * u * h;
    squared[k] = real * real + imag * imag;
    const double size = re + reactance + res;  // |Res h (1 - j u)| is at most Res
    slack[k] = kSlack * size * size;
  }
  // Apart, so that the loop above stays free of branches.
  for (int k = 0; k < kCurvePoints; ++k) {
    if (!(std::isfinite(squared[k]) && std::isfinite(slack[k]))) return std::nullopt;
  }
  const auto ohms = [&](int k) { return std::abs(ImpedanceAt(model, FrequencyAt(k))); };
  constexpr int kLast = kCurvePoints - 1;

  // At least this large: the largest value is, and no point whose sketch stays below it.
  double floor = -kInfinity;
  for (int k = 0; k <= kLast; ++k) floor = std::max(floor, squared[k] - slack[k]);
  int top = -1;
  double topOhms = 0;
  for (int k = 0; k <= kLast; ++k) {
    if (squared[k] + slack[k] < floor) continue;
    const double v = ohms(k);
    if (!std::isfinite(v)) return std::nullopt;
    if (top < 0 || v > topOhms) top = k, topOhms = v;
  }
  ImpedanceExtremes found{.top = {topOhms, FrequencyAt(top)}, .bottomAbove = std::nullopt};
  if (top == kLast) return found;

  double ceiling = kInfinity;
  for (int k = top + 1; k <= kLast; ++k) ceiling = std::min(ceiling, squared[k] + slack[k]);
  int bottom = -1;
  double bottomOhms = 0;
  for (int k = top + 1; k <= kLast; ++k) {
    if (squared[k] - slack[k] > ceiling) continue;
    const double v = ohms(k);
    if (!std::isfinite(v)) return std::nullopt;
    if (bottom < 0 || v < bottomOhms) bottom = k, bottomOhms = v;
  }
  found.bottomAbove = GridExtreme{bottomOhms, FrequencyAt(bottom)};
  return found;
}

// The batch's summary values, or nullopt where only the full scan gives them.
struct Searched {
  GridExtreme excursionPeakRatio;
  std::optional<GridExtreme> impedanceMax, impedanceMinAbove, ltBoostMax;
  std::optional<double> ltPeakRatio;
};

std::optional<Searched> SearchGrid(const AnalysisModel& model, bool columnsOnly) {
  const bool positive = std::isfinite(model.fcHz) && model.fcHz > 0 &&
                        std::isfinite(model.qtcActual) && model.qtcActual > 0;
  if (!positive) return std::nullopt;
  const bool transform = model.transform && std::isfinite(model.ltF0Hz) && model.ltF0Hz > 0 &&
                         std::isfinite(model.ltQ) && model.ltQ > 0;
  if (model.transform && !transform) return std::nullopt;
  const bool impedance = model.impedance && std::isfinite(model.reEOhms) && model.reEOhms > 0 &&
                         std::isfinite(model.resOhms) && model.resOhms > 0 &&
                         std::isfinite(model.qmcLoaded) && model.qmcLoaded > 0 &&
                         std::isfinite(model.leEHenry) && model.leEHenry >= 0;
  if (model.impedance && !impedance) return std::nullopt;

  constexpr int kLast = kCurvePoints - 1;
  const RunOrder order(model);
  if (!order.Sound()) return std::nullopt;
  Searched found;
  const int peakNear = ExcursionPeakNear(model.fcHz, model.qtcActual);
  const auto excursion = [&](int k) { return ExcursionRatioAt(model, FrequencyAt(k)); };
  const std::optional<int> peak = FirstExtreme(
      0, kLast, Seek::kLargest, {peakNear, peakNear + 1}, excursion,
      [&](int lo, int hi, int best, double) { return order.ExcursionBeaten(lo, hi, best); });
  if (!peak) return std::nullopt;
  found.excursionPeakRatio = {excursion(*peak), FrequencyAt(*peak)};

  if (columnsOnly) return found;

  if (impedance) {
    const std::optional<ImpedanceExtremes> extremes = FindImpedanceExtremes(model);
    if (!extremes) return std::nullopt;
    found.impedanceMax = extremes->top;
    found.impedanceMinAbove = extremes->bottomAbove;
  }

  if (transform) {
    const auto boost = [&](int k) { return BoostDbAt(model, FrequencyAt(k)); };
    const std::optional<int> most = FirstExtreme(
        0, kLast, Seek::kLargest, {0, kLast}, boost,
        [&](int lo, int hi, int best, double) { return order.BoostBeaten(lo, hi, best); });
    if (!most) return std::nullopt;
    found.ltBoostMax = GridExtreme{boost(*most), FrequencyAt(*most)};
    // As the full scan computes it: the excursion ratio times the boost as a ratio.
    const auto ltExcursion = [&](int k) { return excursion(k) * std::pow(10, boost(k) / 20); };
    const int ltNear = ExcursionPeakNear(model.ltF0Hz, model.ltQ);
    const std::optional<int> ltPeak = FirstExtreme(
        0, kLast, Seek::kLargest, {ltNear, ltNear + 1, 0}, ltExcursion,
        [&](int lo, int hi, int best, double) { return order.LtExcursionBeaten(lo, hi, best); });
    if (!ltPeak) return std::nullopt;
    found.ltPeakRatio = ltExcursion(*ltPeak);
  }
  return found;
}

}  // namespace

AnalysisSummary SummariseAnalysis(const AnalysisModel& model, SummaryWork work) {
  AnalysisSummary summary;
  summary.sensitivityDb = model.referenceDb;
  if (model.rg) summary.sensitivityDb += model.rgTermDb;
  summary.splDb = summary.sensitivityDb + 10 * std::log10(model.driveWatts);
  summary.driveAbovePmax = model.driveWatts > model.pmaxE;
  // The excursion grows with the square root of the power.
  const auto powerAtXmax = [&](double peak) { return model.driveWatts / (peak * peak); };

  if (work != SummaryWork::kFull) {
    if (const std::optional<Searched> found =
            SearchGrid(model, work == SummaryWork::kBatchColumns)) {
      summary.excursionPeakRatio = found->excursionPeakRatio;
      summary.powerAtXmaxWatts = powerAtXmax(found->excursionPeakRatio.value);
      summary.impedanceMax = found->impedanceMax;
      summary.impedanceMinAbove = found->impedanceMinAbove;
      summary.ltBoostMax = found->ltBoostMax;
      if (found->ltPeakRatio) summary.ltPowerAtXmaxWatts = powerAtXmax(*found->ltPeakRatio);
      return summary;
    }
  }

  std::vector<AnalysisPoint> points(kCurvePoints);
  for (int k = 0; k < kCurvePoints; ++k) points[k] = EvaluateAnalysis(model, FrequencyAt(k));
  // The first of equal values wins; NaN never does, unless it is all there is.
  GridExtreme peak{-kInfinity, kNaN};
  for (const AnalysisPoint& point : points) {
    const double v = ExcursionRatioAt(model, point.frequencyHz);
    if (v > peak.value || std::isnan(peak.frequencyHz)) peak = {v, point.frequencyHz};
  }
  summary.excursionPeakRatio = peak;
  summary.powerAtXmaxWatts = powerAtXmax(peak.value);
  if (work == SummaryWork::kBatchColumns) return summary;
  if (model.impedance) {
    std::size_t top = 0;
    for (std::size_t k = 1; k < points.size(); ++k) {
      if (points[k].impedanceOhm > points[top].impedanceOhm) top = k;
    }
    summary.impedanceMax = GridExtreme{points[top].impedanceOhm, points[top].frequencyHz};
    if (top + 1 < points.size()) {
      std::size_t bottom = top + 1;
      for (std::size_t k = bottom + 1; k < points.size(); ++k) {
        if (points[k].impedanceOhm < points[bottom].impedanceOhm) bottom = k;
      }
      summary.impedanceMinAbove =
          GridExtreme{points[bottom].impedanceOhm, points[bottom].frequencyHz};
    }
  }
  if (model.transform) {
    GridExtreme boost{points[0].ltBoostDb, points[0].frequencyHz};
    double ltPeak = 0;
    for (const AnalysisPoint& point : points) {
      if (point.ltBoostDb > boost.value) boost = {point.ltBoostDb, point.frequencyHz};
      ltPeak = std::max(ltPeak, point.excursionRatio * std::pow(10, point.ltBoostDb / 20));
    }
    summary.ltBoostMax = boost;
    summary.ltPowerAtXmaxWatts = powerAtXmax(ltPeak);
  }
  return summary;
}

// ---------------------------------------------------------------------------------------------
// CSV

std::string AnalysisCsv(const AnalysisModel& model) {
  const std::string_view lengthUnit = model.units == UnitSystem::kEnglish ? "in" : "mm";
  std::string out = "frequency_hz,spl_db,excursion_";
  out.append(lengthUnit).append(",excursion_ratio,response_phase_deg,group_delay_ms");
  if (model.impedance) out.append(",impedance_ohm,impedance_phase_deg");
  if (model.transform) out.append(",lt_boost_db,lt_spl_db,lt_excursion_").append(lengthUnit);
  out.push_back('\n');
  out.reserve(out.size() + std::size_t{kCurvePoints} * 200);
  const auto field = [&out](double value) {
    out.push_back(',');
    out.append(ShortestText(value));
  };
  for (int k = 0; k < kCurvePoints; ++k) {
    const AnalysisPoint point = EvaluateAnalysis(model, k + kFirstCurveHz);
    out.append(std::to_string(k + kFirstCurveHz));
    for (const double value : {point.splDb, point.excursion, point.excursionRatio,
                               point.responsePhaseDeg, point.groupDelayMs}) {
      field(value);
    }
    if (model.impedance) {
      field(point.impedanceOhm);
      field(point.impedancePhaseDeg);
    }
    if (model.transform) {
      field(point.ltBoostDb);
      field(point.ltSplDb);
      field(point.ltExcursion);
    }
    out.push_back('\n');
  }
  return out;
}

}  // namespace orvanto::calc
