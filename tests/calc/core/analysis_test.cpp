// The analysis at the amplifier, held to identities that any correct closed-box model obeys:
// several drivers and isobaric pairs against one driver, the window's own numbers when nothing
// is lost, the impedance peak, the group delay as the phase's derivative, the excursion below
// Fc, the biquad against its analogue filter, and each input's refusal.

#include "calc/core/analysis.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <complex>
#include <cstdint>
#include <initializer_list>
#include <numbers>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "calc/core/run.h"
#include "design/calculation.h"
#include "tests/support/case_name.h"

namespace orvanto::calc {
namespace {

constexpr double kPi = std::numbers::pi;

using test::PrintTo;

// Finds a parameter's slot by a linear search of kParameters. An unknown key is recorded as a
// failure, but the call still returns 0, a valid index: InputsOf can then go on without reading
// past the table, and the test is already marked as failed.
std::size_t IndexOf(std::string_view key) {
  for (std::size_t i = 0; i < kParameterCount; ++i) {
    if (kParameters[i].key == key) return i;
  }
  ADD_FAILURE() << "no parameter " << key;
  return 0;
}

// The inputs of one run: the window's values and the analysis's, each optional.
struct Given {
  // The case tables below use designated initializers, which C++ accepts only in declaration
  // order. Moving a field here means reordering each case that names it.
  UnitSystem units = UnitSystem::kMetric;
  // The keys are plain pointers, so they must outlive the case; the tables use string literals. If
  // a key appears twice, the later entry wins, because InputsOf writes both to the same slot.
  std::vector<std::pair<const char*, double>> window{};  // parameter keys and "vb"
  // Empty means "not given", which differs from 0: a case can give Rg as 0 and still have it reach
  // the run as an input. The driver count is a double like the rest, so that the refusal cases can
  // pass 2.5 or NaN.
  std::optional<double> re{}, le{}, rg{}, drivers{}, qb{}, watts{}, volts{}, ltF0{}, ltQ{},
      sampleRate{};
  bool isobaric = false;
  Wiring wiring = Wiring::kParallel;
};

// Builds the inputs as if they all came from the command line: one filled layer goes to
// ResolveInputs as its second argument, over an empty design-file layer. With analysis false the
// analysis part stays untouched, whatever the case holds there, which gives WindowNumbersTest its
// run without an analysis.
RunInputs InputsOf(const Given& given, bool analysis = true) {
  InputLayer layer;
  layer.units = given.units;
  for (const auto& [key, value] : given.window) {
    // The text stored with the value is where it came from. Refusal messages begin with it, so
    // RefusalTest's expected texts depend on this "--" and on the option names below.
    const GivenValue v{value, std::string("--") + key};
    // The box volume has a member of its own in the layer, so it must be caught before IndexOf.
    // The comparison goes through string_view because == on two char pointers would compare
    // addresses.
    if (std::string_view(key) == "vb") {
      layer.vb = v;
    } else {
      layer.parameters[IndexOf(key)] = v;
    }
  }
  if (analysis) {
    AnalysisLayer& a = layer.analysis;
    // Copies a value only if the case gives one. An absent input has to stay absent, since some
    // refusals are about exactly that, such as Rg without Re or F0 without Q0.
    const auto set = [](std::optional<GivenValue>& to, std::optional<double> value,
                        const char* option) {
      if (value) to = GivenValue{*value, option};
    };
    set(a.re, given.re, "--re");
    set(a.le, given.le, "--le");
    set(a.rg, given.rg, "--rg");
    set(a.drivers, given.drivers, "--drivers");
    set(a.qb, given.qb, "--qb");
    set(a.watts, given.watts, "--watts");
    set(a.volts, given.volts, "--volts");
    set(a.ltF0, given.ltF0, "--lt-f0");
    set(a.ltQ, given.ltQ, "--lt-q");
    set(a.sampleRate, given.sampleRate, "--sample-rate");
    if (given.isobaric) a.isobaric = true;
    // Set even when the case leaves the default. For a case with no analysis inputs, such as
    // "Defaults", this is the one analysis member written, and so what makes the run carry the
    // analysis that Analysed expects.
    a.wiring = given.wiring;
  }
  return ResolveInputs({}, layer, false);
}

// Runs a case that must succeed, and is the common entry of the tests that need a model. Inputs
// that are refused throw InputError from here, which fails the test.
RunOutcome Analysed(const Given& given) {
  RunOutcome outcome = RunDesign(InputsOf(given), {});
  // The message after << is evaluated only when the check fails, that is when there is a stop, so
  // the dereference doesn't touch an empty value.
  EXPECT_FALSE(outcome.stop) << outcome.stop->message;
  // Non-fatal, because the ASSERT macros return without a value and can't be used in a function
  // that returns one. A caller that wants to end its test here has to assert again, as DriversTest
  // does.
  EXPECT_TRUE(outcome.analysis);
  return outcome;
}

// A copy, so that it outlives the run it comes from.
AnalysisModel ModelOf(const RunOutcome& outcome) { return outcome.analysis->model; }

// The error of a relative to b, so the reference value goes second. The floor of 1e-300 avoids 0/0
// when both are zero, which then gives 0. A NaN on either side gives NaN, which fails each
// EXPECT_LT that uses it.
double Relative(double a, double b) { return std::abs(a - b) / std::max(std::abs(b), 1e-300); }

// Both ends of the curves' range, 10 and 999 Hz, two frequencies between the whole-hertz grid
// points, 23.5 and 50.5, and two close to the default Fc of about 49.12 Hz, where phase and
// excursion change quickly.
const double kProbeHz[] = {10, 23.5, 49, 50.5, 120, 999};

// ---------------------------------------------------------------------------------------------
// Several drivers

struct DriversCase {
  const char* name;
  Given one;  // one driver in a box of its own, given as vb
  int drivers;
  // The box of one driver, in the units of the case: liters, or cubic inches for the English one.
  // The test multiplies it by the driver count, so 2 drivers at 58.3698 share 116.7396 liters.
  double vb;
};

class DriversTest : public testing::TestWithParam<DriversCase> {};

// N drivers in N Vb: the same Fc, Qtc and response, 10 log10 N more SPL per watt, and at N
// times the power each cone moves as the one driver's does.
TEST_P(DriversTest, NDriversInNBoxesAreOneDriverInOne) {
  const DriversCase& c = GetParam();
  Given one = c.one;
  // Giving the volume makes Qtc a result of the run instead of an input. The equality of the two
  // Qtc values below therefore tests the equivalent driver; with a given Qtc it would hold by
  // construction.
  one.window.emplace_back("vb", c.vb);
  Given many = c.one;
  many.window.emplace_back("vb", c.drivers * c.vb);
  many.drivers = c.drivers;
  const RunOutcome single = Analysed(one);
  const RunOutcome several = Analysed(many);
  // Analysed only records a missing analysis and carries on, so this ends the test before the
  // summaries are dereferenced.
  ASSERT_TRUE(single.analysis && several.analysis);
  EXPECT_LT(Relative(several.record.m_fFb, single.record.m_fFb), 1e-6);
  EXPECT_LT(Relative(ModelOf(several).qtcActual, ModelOf(single).qtcActual), 1e-12);
  // 2 drivers give 3.01 dB and 4 give 6.02 dB. At equal total power each cone moves 1/sqrt(N) as
  // far, but N of them add up to sqrt(N) times the volume.
  const double gain = 10 * std::log10(c.drivers);
  EXPECT_NEAR(several.analysis->summary.sensitivityDb - single.analysis->summary.sensitivityDb,
              gain, 1e-9);
  Given manyAtNPower = many;
  // A case without watts counts as 1 W, so two default drivers get 2 W here, and four drivers at
  // 10 W get 40 W. Each driver then receives what the single one does.
  manyAtNPower.watts = c.drivers * c.one.watts.value_or(1);
  const RunOutcome loud = Analysed(manyAtNPower);
  for (const double f : kProbeHz) {
    SCOPED_TRACE(f);
    const AnalysisPoint a = EvaluateAnalysis(ModelOf(single), f);
    const AnalysisPoint b = EvaluateAnalysis(ModelOf(several), f);
    // Both runs have the same total power here, so the gain seen in the sensitivity must also
    // appear at each frequency; only the excursion check uses the louder run.
    EXPECT_NEAR(b.splDb - a.splDb, gain, 1e-6);
    EXPECT_NEAR(b.responsePhaseDeg, a.responsePhaseDeg, 1e-4);
    EXPECT_LT(Relative(EvaluateAnalysis(ModelOf(loud), f).excursion, a.excursion), 1e-6);
  }
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Cases, DriversTest, testing::Values(
    DriversCase{"TwoDefaultDrivers", {}, 2, 58.3698},
    DriversCase{"FourSmallDriversAt10W", {.window = {{"vas", 20}, {"fs", 45}, {"qts", 0.4},
        {"qes", 0.45}, {"diameter", 13}}, .watts = 10}, 4, 9},
    DriversCase{"ThreeInEnglishUnitsWithImpedance", {.units = UnitSystem::kEnglish,
        .window = {{"vas", 5}}, .re = 6.2, .le = 0.8}, 3, 2500}),
    [](const auto& info) { return std::string(info.param.name); });
// clang-format on

// ---------------------------------------------------------------------------------------------
// Isobaric pairs

struct IsobaricCase {
  const char* name;
  Given driver;
};

class IsobaricTest : public testing::TestWithParam<IsobaricCase> {};

// Runs the same case twice with only the isobaric flag changed, so a case with two drivers
// compares two single drivers with two pairs. Volume, Qtc and Fc are compared exactly: halving a
// binary floating-point number loses no digits, so any difference means the pair took another path
// through the arithmetic.
TEST_P(IsobaricTest, HalvesTheBoxAndLosesThreeDecibelsPerWatt) {
  const Given& plain = GetParam().driver;
  Given pair = plain;
  pair.isobaric = true;
  const RunOutcome a = Analysed(plain);
  const RunOutcome b = Analysed(pair);
  EXPECT_EQ(b.record.m_fVb, a.record.m_fVb / 2);
  EXPECT_EQ(ModelOf(b).qtcActual, ModelOf(a).qtcActual);
  EXPECT_EQ(b.record.m_fFb, a.record.m_fFb);
  EXPECT_NEAR(b.analysis->summary.sensitivityDb - a.analysis->summary.sensitivityDb,
              10 * std::log10(0.5), 1e-12);
  // Twice the coils to heat.
  EXPECT_EQ(ModelOf(b).pmaxE, 2 * ModelOf(a).pmaxE);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Cases, IsobaricTest, testing::Values(
    IsobaricCase{"Defaults", {}},
    IsobaricCase{"QtcOneTwoDrivers", {.window = {{"qtc", 1}}, .drivers = 2}},
    IsobaricCase{"English", {.units = UnitSystem::kEnglish, .window = {{"qtc", 0.6}}}}),
    [](const auto& info) { return std::string(info.param.name); });
// clang-format on

// ---------------------------------------------------------------------------------------------
// Nothing lost: the window's numbers

struct WindowCase {
  const char* name;
  Given given;  // no Rg (or Rg 0), no Qb, one driver
};

class WindowNumbersTest : public testing::TestWithParam<WindowCase> {};

// Runs the same window values with and without the analysis and requires equal results, not close
// ones. With no Rg, no Qb and one driver the analysis has nothing to change, so even a different
// order of operations that rounds differently counts as a failure.
TEST_P(WindowNumbersTest, AreTheWindowsBitForBit) {
  const Given& given = GetParam().given;
  // The analysis inputs of the case, such as Re or watts, are left out of this run, which sees
  // just the units and the window's values.
  const RunOutcome window = RunDesign(InputsOf(given, false), {});
  const RunOutcome analysed = Analysed(given);
  // Makes sure that the reference run really has no analysis; otherwise the comparisons below
  // would set the analysis against itself.
  ASSERT_FALSE(window.analysis);
  EXPECT_EQ(analysed.record.m_fVb, window.record.m_fVb);
  EXPECT_EQ(analysed.record.m_fFb, window.record.m_fFb);
  EXPECT_EQ(analysed.record.m_fF3, window.record.m_fF3);
  EXPECT_EQ(analysed.record.m_dPeak, window.record.m_dPeak);
  EXPECT_EQ(analysed.record.m_responseDb, window.record.m_responseDb);
  EXPECT_EQ(analysed.record.m_thermalSpl, window.record.m_thermalSpl);
  const AnalysisModel& model = ModelOf(analysed);
  EXPECT_EQ(model.qtcActual, window.record.m_dQtc);
  EXPECT_EQ(model.f3Actual, window.record.m_fF3);
  DesignRecord metric = window.record;
  // The model's reference level is compared in metric units, so an English record is converted
  // first. A metric one is left as it is.
  if (metric.m_bMetric != 1) metric.ConvertToMetric();
  EXPECT_EQ(model.referenceDb, ComputeResponseLevels(metric).reference);
  // The summary's sensitivity is the reference level plus the Rg term, as LossTest checks, and
  // that term is 0 dB without Rg.
  EXPECT_EQ(analysed.analysis->summary.sensitivityDb, model.referenceDb);
  // At Pmax, the SPL is the window's thermal limit at every point.
  Given atPmax = given;
  // Replaces any watts the case gives: "InverseRun" is driven at Pmax here, not at its 50 W.
  atPmax.watts = window.record.m_dPmax;
  // The reference binds to the copy that ModelOf returns and keeps it alive to the end of the
  // test, although the outcome itself is gone after this statement. If ModelOf returned a
  // reference, this would dangle.
  const AnalysisModel& loud = ModelOf(Analysed(atPmax));
  for (int k = 0; k < kCurvePoints; ++k) {
    // Fatal, so that a wrong level is reported once, with its index, and not for each point of the
    // grid.
    ASSERT_EQ(EvaluateAnalysis(loud, k + kFirstCurveHz).splDb, window.record.m_thermalSpl[k]) << k;
  }
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Cases, WindowNumbersTest, testing::Values(
    WindowCase{"Defaults", {}},
    WindowCase{"WithReAndNoRg", {.re = 5.6, .le = 1}},
    WindowCase{"RgZeroGiven", {.window = {{"qtc", 1}}, .re = 7, .rg = 0}},
    WindowCase{"InverseRun", {.window = {{"vb", 80}}, .watts = 50}},
    WindowCase{"English", {.units = UnitSystem::kEnglish, .window = {{"vas", 4.2}}}}),
    [](const auto& info) { return std::string(info.param.name); });
// clang-format on

// ---------------------------------------------------------------------------------------------
// Rg and box losses

struct LossCase {
  const char* name;
  Given given;
  // Has to repeat the window's "qtc", or the default 0.7 when the case doesn't give one, since the
  // test does not look it up in the inputs.
  double qtc;  // the target
};

class LossTest : public testing::TestWithParam<LossCase> {};

// Rg raises Qes and so Qts', and the alignment's box is the one for Qts'; Qb only lowers the Q
// the box really has: 1/Qtc_a = 1/Qtc + 1/Qb.
TEST_P(LossTest, QtcActualFollowsTheLosses) {
  const LossCase& c = GetParam();
  const RunOutcome outcome = Analysed(c.given);
  const AnalysisModel& model = ModelOf(outcome);
  // The program's default Qts and Qes. A case that set either of them, or Vas, would no longer fit
  // the expected values worked out here, which also use the default Vas of 186.16 liters.
  const double qts = 0.342, qes = 0.353;
  // The mechanical Q from 1/Qts = 1/Qms + 1/Qes; the defaults give 0.342 * 0.353 / 0.011, about
  // 10.975. A series resistance leaves it unchanged and acts on Qes alone.
  const double qms = 1 / (1 / qts - 1 / qes);
  const double rg = c.given.rg.value_or(0);
  // The 1 for a missing Re has no effect: without Rg the factor (re + rg) / re is 1 for any Re
  // above 0.
  const double re = c.given.re.value_or(1);
  // For 0.5 ohm on 6 ohms Qes grows by 6.5/6 from 0.353 to 0.3824, which raises Qts from 0.342 to
  // about 0.3695. The box for a Qtc of 0.7 then grows from 58.37 to about 71.93 liters.
  const double qtsLoaded = 1 / (1 / qms + 1 / (qes * (re + rg) / re));
  EXPECT_LT(Relative(outcome.record.m_dQts, qtsLoaded), 1e-14);
  EXPECT_LT(
      Relative(outcome.record.m_fVb, 186.16 / ((c.qtc / qtsLoaded) * (c.qtc / qtsLoaded) - 1)),
      1e-6);
  // Only Qb lowers the Q here, because the box was already sized for the Qts that includes Rg.
  // "LossyBox" gives 1 / (1/0.7 + 1/10) = 0.654, and "BothAndQtcOne" gives 1 / (1 + 1/5) = 0.833.
  const double expected = c.given.qb ? 1 / (1 / c.qtc + 1 / *c.given.qb) : c.qtc;
  EXPECT_LT(Relative(model.qtcActual, expected), 1e-14);
  // F3 at that Q: the response there is -3 dB (|H|^2 = 1/2) to a float's precision.
  const double w = model.f3Actual / model.fcHz;
  // ResponseDb takes the squares of the frequency ratio and of Q, not the values themselves.
  EXPECT_NEAR(ResponseDb(w * w, model.qtcActual * model.qtcActual), 10 * std::log10(0.5), 1e-5);
  // The Rg term: the voltage across the coils.
  EXPECT_NEAR(outcome.analysis->summary.sensitivityDb - model.referenceDb,
              20 * std::log10(re / (re + rg)), 1e-12);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Cases, LossTest, testing::Values(
    LossCase{"HalfAnOhmOnSixOhms", {.re = 6, .rg = 0.5}, 0.7},
    LossCase{"LossyBox", {.qb = 10}, 0.7},
    LossCase{"BothAndQtcOne", {.window = {{"qtc", 1}}, .re = 3.2, .rg = 1, .qb = 5}, 1}),
    [](const auto& info) { return std::string(info.param.name); });
// clang-format on

// ---------------------------------------------------------------------------------------------
// Impedance

struct ImpedanceCase {
  const char* name;
  Given given;  // with re, no le
};

class ImpedanceTest : public testing::TestWithParam<ImpedanceCase> {};

// Works out the impedance peak from the driver's Q values and compares it with the model at Fc.
// The cases leave out Le, because an inductance would add its own reactance: the peak would move
// away from Fc, the phase there would not be 0, and the impedance far above would not settle at
// the coils' resistance.
TEST_P(ImpedanceTest, PeaksAtReePlusResAtFc) {
  const Given& given = GetParam().given;
  const AnalysisModel& model = ModelOf(Analysed(given));
  // An isobaric pair has two coils per driver position, so the count doubles before the wiring is
  // applied.
  const int coils = static_cast<int>(given.drivers.value_or(1)) * (given.isobaric ? 2 : 1);
  // Two coils of 3.3 ohms in series make 6.6 ohms, and an isobaric pair of 4 ohm coils in parallel
  // makes 2 ohms.
  const double reE = given.wiring == Wiring::kParallel ? *given.re / coils : *given.re * coils;
  // Res = Re_e Qmc' / Qec0, and lossless Qmc / Qec0 = Qms / Qes.
  const double qts = 0.342, qes = 0.353;
  const double qms = 1 / (1 / qts - 1 / qes);
  // Fc over the default Fs of 24 Hz, so a case here may not set "fs". The box stiffens the
  // suspension, which raises the resonance and each Q by this same factor, about 2.047 for the
  // default box.
  const double root = model.fcHz / 24;
  const double qmc = qms * root;
  // Box losses add to the mechanical ones as reciprocals: with a Qb of 7, a Qmc of about 22.5
  // falls to about 5.34.
  const double qmcLoaded = given.qb ? 1 / (1 / qmc + 1 / *given.qb) : qmc;
  // For 8 ohms without losses the factor cancels, leaving 8 * 10.975 / 0.353, about 248.7 ohms, so
  // the peak is near 256.7 ohms.
  const double res = reE * qmcLoaded / (qes * root);
  const AnalysisPoint peak = EvaluateAnalysis(model, model.fcHz);
  EXPECT_LT(Relative(peak.impedanceOhm, reE + res), 1e-6);
  EXPECT_NEAR(peak.impedancePhaseDeg, 0, 1e-9);
  // The steps just beside Fc show that the maximum is exactly there; half and twice Fc show that
  // no higher value lies further out at those points.
  for (const double step : {0.999, 1.001, 0.5, 2.0}) {
    EXPECT_LT(EvaluateAnalysis(model, model.fcHz * step).impedanceOhm, peak.impedanceOhm);
  }
  // Far above Fc only Re_e is left.
  EXPECT_LT(Relative(EvaluateAnalysis(model, 1e7).impedanceOhm, reE), 1e-3);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Cases, ImpedanceTest, testing::Values(
    ImpedanceCase{"EightOhms", {.re = 8}},
    ImpedanceCase{"LossyBox", {.re = 6, .qb = 7}},
    ImpedanceCase{"TwoInSeries", {.re = 3.3, .drivers = 2, .wiring = Wiring::kSeries}},
    ImpedanceCase{"IsobaricInParallel", {.re = 4, .isobaric = true}}),
    [](const auto& info) { return std::string(info.param.name); });
// clang-format on

// ---------------------------------------------------------------------------------------------
// Group delay and excursion

struct CurveCase {
  const char* name;
  Given given;
};

class CurveTest : public testing::TestWithParam<CurveCase> {};

TEST_P(CurveTest, GroupDelayIsThePhasesDerivative) {
  const AnalysisModel& model = ModelOf(Analysed(GetParam().given));
  for (const double f : kProbeHz) {
    SCOPED_TRACE(f);
    // The step grows with the frequency, 0.0001 Hz at 10 Hz and about 0.01 Hz at 999 Hz. A much
    // smaller one would lose the phase difference in rounding, and a much larger one would let the
    // curvature of the phase into the result.
    const double h = f * 1e-5;
    const double phaseUp = EvaluateAnalysis(model, f + h).responsePhaseDeg;
    const double phaseDown = EvaluateAnalysis(model, f - h).responsePhaseDeg;
    // -d(phase in rad) / d(omega), in ms.
    const double derivativeMs = -(phaseUp - phaseDown) * kPi / 180 / (2 * kPi * 2 * h) * 1000;
    EXPECT_LT(Relative(EvaluateAnalysis(model, f).groupDelayMs, derivativeMs), 1e-6);
  }
}

// Well below Fc the air and the suspension hold the cone, so for a fixed drive its excursion no
// longer depends on frequency. The test computes that limit from the window's levels and checks
// that the model closes in on it at Fc/10, Fc/100 and Fc/1000.
TEST_P(CurveTest, ExcursionTendsToAConstantBelowFc) {
  const RunOutcome outcome = Analysed(GetParam().given);
  const AnalysisModel& model = ModelOf(outcome);
  // The limit: the drive's passband level over the window's displacement level at Fc.
  DesignRecord metric = outcome.record;
  if (metric.m_bMetric != 1) metric.ConvertToMetric();
  // The SPL at which the excursion reaches Xmax at Fc. A passband level 6 dB above it means a
  // limit of 10^(6/20), about twice Xmax.
  const double displacementAtFc = ComputeResponseLevels(metric).displacement;
  const double limit =
      std::pow(10, (outcome.analysis->summary.splDb - displacementAtFc) / 20) * model.xmax;
  double previous = EvaluateAnalysis(model, model.fcHz / 10).excursion;
  for (const double divisor : {100.0, 1000.0}) {
    const double excursion = EvaluateAnalysis(model, model.fcHz / divisor).excursion;
    // Each step down must not move away from the limit. The 1e-9 leaves room for rounding once the
    // remaining error is that small, where the order of two errors means nothing.
    EXPECT_LT(Relative(excursion, limit), Relative(previous, limit) + 1e-9);
    previous = excursion;
  }
  EXPECT_LT(Relative(previous, limit), 1e-5);
}

// The batch looks only where the peak can be; it finds what a scan of the whole grid finds.
TEST_P(CurveTest, BatchFindsTheExcursionPeakOfTheWholeGrid) {
  const AnalysisModel& model = ModelOf(Analysed(GetParam().given));
  // The two summaries must agree exactly, not nearly, because both report values at points of the
  // same grid; the batch may skip points but not change how one is computed.
  const AnalysisSummary full = SummariseAnalysis(model, SummaryWork::kFull);
  const AnalysisSummary quick = SummariseAnalysis(model, SummaryWork::kBatch);
  EXPECT_EQ(quick.excursionPeakRatio.value, full.excursionPeakRatio.value);
  EXPECT_EQ(quick.excursionPeakRatio.frequencyHz, full.excursionPeakRatio.frequencyHz);
  EXPECT_EQ(quick.powerAtXmaxWatts, full.powerAtXmaxWatts);
  // A scan of the test's own, so that the full summary is checked too and the two can't simply
  // agree on a wrong peak.
  double largest = 0;
  for (int k = 0; k < kCurvePoints; ++k) {
    largest = std::max(largest, EvaluateAnalysis(model, k + kFirstCurveHz).excursionRatio);
  }
  EXPECT_EQ(full.excursionPeakRatio.value, largest);
  // At the power found the peak is Xmax.
  Given atXmax = GetParam().given;
  // A drive in both volts and watts is refused, so the volts of a case such as
  // "LossyAtTwentyVolts" must go before the watts are set.
  atXmax.volts.reset();
  atXmax.watts = full.powerAtXmaxWatts;
  EXPECT_NEAR(
      SummariseAnalysis(ModelOf(Analysed(atXmax)), SummaryWork::kFull).excursionPeakRatio.value, 1,
      1e-12);
}

// ---------------------------------------------------------------------------------------------
// The batch's summary against the full scan

// Both summaries, field by field, as bits: a NaN equals a NaN of the same bits, and 0 is not -0.
void ExpectSameSummary(const AnalysisSummary& quick, const AnalysisSummary& full) {
  const auto same = [](double a, double b, const char* what) {
    EXPECT_EQ(std::bit_cast<std::uint64_t>(a), std::bit_cast<std::uint64_t>(b))
        << what << ": " << a << " against " << b;
  };
  const auto sameExtreme = [&](const std::optional<GridExtreme>& a,
                               const std::optional<GridExtreme>& b, const char* what) {
    // A failed ASSERT leaves just this lambda, so the remaining fields are still compared. It also
    // guards the dereferences below: past the next line both values are present.
    ASSERT_EQ(a.has_value(), b.has_value()) << what;
    if (!a) return;
    same(a->value, b->value, what);
    same(a->frequencyHz, b->frequencyHz, what);
  };
  same(quick.sensitivityDb, full.sensitivityDb, "sensitivity");
  same(quick.splDb, full.splDb, "SPL");
  sameExtreme(quick.excursionPeakRatio, full.excursionPeakRatio, "excursion peak");
  same(quick.powerAtXmaxWatts, full.powerAtXmaxWatts, "power at Xmax");
  EXPECT_EQ(quick.driveAbovePmax, full.driveAbovePmax);
  sameExtreme(quick.impedanceMax, full.impedanceMax, "impedance max");
  sameExtreme(quick.impedanceMinAbove, full.impedanceMinAbove, "impedance min above");
  sameExtreme(quick.ltBoostMax, full.ltBoostMax, "boost max");
  // Both have to be present or both absent; a mismatch returns from here, before either is
  // dereferenced.
  ASSERT_EQ(quick.ltPowerAtXmaxWatts.has_value(), full.ltPowerAtXmaxWatts.has_value());
  if (quick.ltPowerAtXmaxWatts) {
    same(*quick.ltPowerAtXmaxWatts, *full.ltPowerAtXmaxWatts, "transform's power at Xmax");
  }
}

// Text for the trace of a failing random model. With 17 significant digits each printed double
// reads back as the same value, which matters where a failure depends on the last bit.
std::string Described(const AnalysisModel& m) {
  std::ostringstream out;
  out.precision(17);
  out << "Fc " << m.fcHz << " Q " << m.qtcActual << " L " << m.levelAtDriveDb << " Vd "
      << m.displacedM3 << " Rg term " << m.rgTermDb;
  // The impedance and transform values are filled in only when their flag is set, so they are
  // printed under the same condition.
  if (m.impedance) {
    out << " Re " << m.reEOhms << " Le " << m.leEHenry << " Res " << m.resOhms << " Qmc' "
        << m.qmcLoaded;
  }
  if (m.transform) out << " F0 " << m.ltF0Hz << " Q0 " << m.ltQ;
  return out.str();
}

// Models drawn at random over wide ranges, with the awkward values mixed in: Fc beside 10 Hz
// and 999 Hz and off the grid, Q at 1/sqrt(2) (the flattest excursion), huge Le, tiny and huge
// Qmc', a very high Q0, a transform that undoes nothing (F0 = Fc, Q0 = Q).
class ModelDraw {
 public:
  // The same seed repeats the same models with a given standard library. The standard fixes the
  // engine's numbers but not how the distributions use them, so another library may draw different
  // models.
  explicit ModelDraw(unsigned seed) : m_random(seed) {}

  // Fills the model directly, without RunDesign, to reach combinations that ordinary inputs rarely
  // give. The draws come from one generator in sequence, so adding, removing or moving one changes
  // the models that follow.
  AnalysisModel Next() {
    AnalysisModel m;
    m.fcHz =
        Pick({10, 10.4, 9.6, 10.5, 999, 998.5, 999.4, 999.6, 1.5, 4000, 1e5}, LogUniform(2, 3000));
    m.qtcActual = Pick({0.7071067811865476, 0.70710678, 0.5, 0.05, 200, 1e4}, LogUniform(0.2, 20));
    m.levelAtDriveDb = Uniform(60, 140);
    m.rg = Chance(0.3);
    // Kept consistent with the flag: 0 dB without a series resistance, otherwise a loss of up to 6
    // dB.
    m.rgTermDb = m.rg ? -Uniform(0, 6) : 0;
    m.displacedM3 = LogUniform(1e-7, 1e-2);
    m.driveWatts = LogUniform(0.1, 1000);
    m.pmaxE = LogUniform(1, 1000);
    m.xmax = LogUniform(0.5, 30);
    m.impedance = Chance(0.7);
    if (m.impedance) {
      m.reEOhms = LogUniform(0.5, 32);
      // In henries: the usual range is 0.01 to 5 mH, and the awkward values go from no inductance
      // at all to 20 H.
      m.leEHenry = Pick({0, 1e-6, 0.5, 20}, LogUniform(1e-5, 5e-3));
      m.qmcLoaded = Pick({0.02, 0.3, 1e3, 1e6}, LogUniform(1, 30));
      // Keeps the relation that ImpedanceTest uses, Res = Re * Qmc' / Qec, with Qec drawn between
      // 0.1 and 2, so that the peak's height and width belong together.
      m.resOhms = m.reEOhms * m.qmcLoaded / LogUniform(0.1, 2);
    }
    m.transform = Chance(0.6);
    if (m.transform) {
      // The transform that changes nothing needs F0 and Q0 to match the box at the same time. The
      // separate draws below can't be relied on for that: F0 may pick Fc, but Q0 has no such
      // choice.
      if (Chance(0.05)) {
        m.ltF0Hz = m.fcHz;
        m.ltQ = m.qtcActual;
      } else {
        m.ltF0Hz = Pick({10, 999, 1, 5000, m.fcHz}, LogUniform(5, 300));
        m.ltQ = Pick({0.7071067811865476, 1e3, 1e5, 0.05}, LogUniform(0.3, 3));
      }
    }
    return m;
  }

 private:
  double Uniform(double lo, double hi) { return std::uniform_real_distribution(lo, hi)(m_random); }
  // Uniform in the logarithm, so each factor of ten is equally likely: from 1e-7 to 1e-2, a fifth
  // of the draws falls in each decade, where a plain uniform draw would almost always land in the
  // top one. Both bounds must be above 0.
  double LogUniform(double lo, double hi) { return std::exp(Uniform(std::log(lo), std::log(hi))); }
  bool Chance(double p) { return Uniform(0, 1) < p; }
  // One of the awkward values a fifth of the time, else the drawn one.
  double Pick(std::initializer_list<double> awkward, double drawn) {
    // The caller has already drawn this value, so the generator advances for it even when an
    // awkward one replaces it.
    if (!Chance(0.2)) return drawn;
    // The distribution includes its upper bound, hence size - 1. The list must not be empty, or
    // that subtraction would wrap around.
    const std::size_t k =
        std::uniform_int_distribution<std::size_t>(0, awkward.size() - 1)(m_random);
    return awkward.begin()[k];
  }

  std::mt19937_64 m_random;
};

TEST(BatchSummary, EqualsTheFullScanOverRandomModels) {
  // A fixed seed, so that a failure comes back on the next run.
  ModelDraw draw(20270104);
  for (int n = 0; n < 20000; ++n) {
    const AnalysisModel model = draw.Next();
    SCOPED_TRACE(Described(model));
    const AnalysisSummary full = SummariseAnalysis(model, SummaryWork::kFull);
    ExpectSameSummary(SummariseAnalysis(model, SummaryWork::kBatch), full);
    // A CSV row's summary: the same values, without the impedance and the transform.
    AnalysisSummary columns = full;
    // The expected result is the full summary with these four emptied. ExpectSameSummary compares
    // presence as well as values, so it also fails if the column summary fills one of them in.
    columns.impedanceMax.reset();
    columns.impedanceMinAbove.reset();
    columns.ltBoostMax.reset();
    columns.ltPowerAtXmaxWatts.reset();
    ExpectSameSummary(SummariseAnalysis(model, SummaryWork::kBatchColumns), columns);
    // Stops at the first model that differs. One mistake in the batch's search would otherwise
    // print its trace for thousands of models.
    if (testing::Test::HasFailure()) break;
  }
}

// Whole runs: the equivalent driver of several drivers, isobaric pairs, Rg and Qb, as the
// batch builds its models.
struct BatchSummaryCase {
  const char* name;
  Given given;
};

class BatchSummaryTest : public testing::TestWithParam<BatchSummaryCase> {};

// Here the model comes from a real run, so its fields depend on one another as the formulas
// require, which the independent random draws don't guarantee. The cases put Fc near or outside
// the ends of the grid, or make one value extreme.
TEST_P(BatchSummaryTest, EqualsTheFullScan) {
  const AnalysisModel& model = ModelOf(Analysed(GetParam().given));
  ExpectSameSummary(SummariseAnalysis(model, SummaryWork::kBatch),
                    SummariseAnalysis(model, SummaryWork::kFull));
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Cases, BatchSummaryTest, testing::Values(
    BatchSummaryCase{"TransformAndRe", {.re = 6, .ltF0 = 20, .ltQ = 0.7}},
    BatchSummaryCase{"EverythingAtOnce", {.re = 3.2, .le = 1.5, .rg = 0.5, .drivers = 3, .qb = 6,
        .volts = 20, .ltF0 = 18, .ltQ = 0.6, .isobaric = true, .wiring = Wiring::kSeries}},
    BatchSummaryCase{"HugeLe", {.re = 6, .le = 80}},
    BatchSummaryCase{"FcNearTheTop", {.window = {{"fs", 400}, {"vas", 2}}, .re = 8, .le = 0.05,
        .ltF0 = 300, .ltQ = 0.5}},
    BatchSummaryCase{"FcBelowTheGrid", {.window = {{"fs", 4}, {"vas", 5}}, .re = 4,
        .ltF0 = 2, .ltQ = 0.707}},
    BatchSummaryCase{"TargetQVeryHigh", {.re = 6, .ltF0 = 25, .ltQ = 500}},
    BatchSummaryCase{"ALossyBoxInParallel", {.re = 4, .le = 0.4, .drivers = 8, .qb = 1.5}},
    BatchSummaryCase{"English", {.units = UnitSystem::kEnglish, .re = 8, .ltF0 = 15, .ltQ = 0.8}}),
    [](const auto& info) { return std::string(info.param.name); });
// clang-format on

// clang-format off
INSTANTIATE_TEST_SUITE_P(Cases, CurveTest, testing::Values(
    CurveCase{"Defaults", {}},
    // Q above 1/sqrt(2): the excursion peaks below Fc, inside the grid.
    CurveCase{"QtcOnePointTwo", {.window = {{"qtc", 1.2}}, .watts = 100}},
    CurveCase{"LossyAtTwentyVolts", {.window = {{"qtc", 0.9}}, .re = 6, .rg = 0.3, .qb = 4,
        .volts = 20}},
    CurveCase{"HighResonance", {.window = {{"fs", 90}, {"vas", 8}, {"diameter", 10}}}},
    CurveCase{"English", {.units = UnitSystem::kEnglish, .window = {{"qtc", 1.5}}}}),
    [](const auto& info) { return std::string(info.param.name); });
// clang-format on

// ---------------------------------------------------------------------------------------------
// The Linkwitz transform

struct TransformCase {
  const char* name;
  Given given;  // with lt_f0 and lt_q
};

class TransformTest : public testing::TestWithParam<TransformCase> {};

// Evaluates the model's biquad and the analogue transform at one frequency and compares their
// magnitudes, then does the same at 0 Hz. Between those points, and towards half the sample rate,
// a digital filter departs from its analogue original, so agreement is not asked for elsewhere.
TEST_P(TransformTest, BiquadMatchesTheAnalogueFilterAtFp) {
  const Given& given = GetParam().given;
  const AnalysisModel& model = ModelOf(Analysed(given));
  // Must equal the rate the run assumes when none is given, or the z values below would belong to
  // another filter.
  const double fs = given.sampleRate.value_or(48000);
  // The geometric mean of the two resonances: an Fc of 49.12 Hz and an F0 of 20 Hz give about 31.3
  // Hz.
  const double fp = std::sqrt(model.fcHz * *given.ltF0);
  using Complex = std::complex<double>;
  const Complex s(0, 2 * kPi * fp);
  const double wc = 2 * kPi * model.fcHz, w0 = 2 * kPi * *given.ltF0;
  // The numerator cancels the box's own poles at Fc and its actual Q, and the denominator puts the
  // target's at F0 and Q0. The actual Q includes box losses, so it is not always the Qtc asked
  // for.
  const Complex analogue =
      (s * s + s * wc / model.qtcActual + wc * wc) / (s * s + s * w0 / *given.ltQ + w0 * w0);
  const Complex zInverse = std::exp(Complex(0, -2 * kPi * fp / fs));
  const Biquad& q = model.biquad;
  // The leading denominator coefficient is 1, so the biquad holds only a1 and a2, with the signs
  // used in this formula.
  const Complex digital = (q.b0 + q.b1 * zInverse + q.b2 * zInverse * zInverse) /
                          (1.0 + q.a1 * zInverse + q.a2 * zInverse * zInverse);
  EXPECT_LT(Relative(std::abs(digital), std::abs(analogue)), 1e-9);
  // At DC the filter's gain is (Fc / F0)^2: the boost far below both.
  EXPECT_LT(Relative((q.b0 + q.b1 + q.b2) / (1 + q.a1 + q.a2),
                     (model.fcHz / *given.ltF0) * (model.fcHz / *given.ltF0)),
            1e-9);
}

// Far below both resonances the boost tends to (Fc/F0)^2: from 49.12 down to 20 Hz that is a
// factor of 6.03, or 15.6 dB. With F0 at 80 Hz it is 0.377, a cut of 8.5 dB, so the boost can be
// negative.
TEST_P(TransformTest, BoostIsTheTargetOverTheBox) {
  const AnalysisModel& model = ModelOf(Analysed(GetParam().given));
  for (const double f : kProbeHz) {
    SCOPED_TRACE(f);
    const AnalysisPoint point = EvaluateAnalysis(model, f);
    // |Ht| / |H| is |analogue filter| at f.
    using Complex = std::complex<double>;
    const Complex s(0, 2 * kPi * f);
    const double wc = 2 * kPi * model.fcHz, w0 = 2 * kPi * model.ltF0Hz;
    const Complex filter =
        (s * s + s * wc / model.qtcActual + wc * wc) / (s * s + s * w0 / model.ltQ + w0 * w0);
    EXPECT_NEAR(point.ltBoostDb, 20 * std::log10(std::abs(filter)), 1e-9);
    // The boost must be exactly what separates the two SPL curves, or the displayed levels and the
    // filter would disagree.
    EXPECT_NEAR(point.ltSplDb - point.splDb, point.ltBoostDb, 1e-9);
  }
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Cases, TransformTest, testing::Values(
    TransformCase{"DownToTwentyHz", {.ltF0 = 20, .ltQ = 0.707}},
    TransformCase{"LossyAt44k1", {.window = {{"qtc", 1}}, .qb = 8, .ltF0 = 30, .ltQ = 0.5,
        .sampleRate = 44100}},
    TransformCase{"UpwardsAtLowRate", {.ltF0 = 80, .ltQ = 0.9, .sampleRate = 2000}}),
    [](const auto& info) { return std::string(info.param.name); });
// clang-format on

// ---------------------------------------------------------------------------------------------
// Refusals

struct RefusalCase {
  const char* name;
  Given given;
  // The whole text, starting with the option that InputsOf attached to the value. The frequencies
  // in it come from the case: a Qtc of 20 puts Fc at 24 * 20 / 0.342, about 1403.5 Hz, and twice
  // that is above the 2000 Hz given.
  const char* message;
};

class RefusalTest : public testing::TestWithParam<RefusalCase> {};

TEST_P(RefusalTest, NamesTheOptionAndTheRule) {
  const RefusalCase& c = GetParam();
  // Building the inputs is inside the try as well, so the test accepts a refusal from either
  // ResolveInputs or RunDesign. An exception of another type isn't caught here, and GoogleTest
  // reports it as a failure.
  try {
    RunDesign(InputsOf(c.given), {});
    ADD_FAILURE() << "no error";
  } catch (const InputError& error) {
    EXPECT_EQ(std::string(error.what()), c.message);
  }
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Cases, RefusalTest, testing::Values(
    RefusalCase{"ReZero", {.re = 0},
        "--re: Re must be a finite resistance above 0 ohms (found 0)"},
    RefusalCase{"ReNotFinite", {.re = INFINITY},
        "--re: Re must be a finite resistance above 0 ohms (found inf)"},
    RefusalCase{"LeNegative", {.le = -1},
        "--le: Le must be a finite inductance of 0 mH or more (found -1)"},
    RefusalCase{"RgNegative", {.re = 6, .rg = -0.1},
        "--rg: Rg must be a finite resistance of 0 ohms or more (found -0.1)"},
    RefusalCase{"RgWithoutRe", {.rg = 0.5},
        "--rg: a series resistance needs the voice coil's resistance Re (--re, key re)"},
    RefusalCase{"DriversFraction", {.drivers = 2.5},
        "--drivers: the number of drivers must be a whole number from 1 to 1000 (found 2.5)"},
    RefusalCase{"DriversTooMany", {.drivers = 1001},
        "--drivers: the number of drivers must be a whole number from 1 to 1000 (found 1001)"},
    RefusalCase{"DriversNaN", {.drivers = NAN},
        "--drivers: the number of drivers must be a whole number from 1 to 1000 (found nan)"},
    RefusalCase{"QbZero", {.qb = 0}, "--qb: Qb must be a finite Q above 0 (found 0)"},
    RefusalCase{"WattsNegative", {.watts = -5},
        "--watts: the drive must be finite watts above 0 (found -5)"},
    RefusalCase{"VoltsWithoutRe", {.volts = 10},
        "--volts: a drive in volts needs the voice coil's resistance Re (--re, key re)"},
    // Each source gives one of them; a layer made with both is refused.
    RefusalCase{"WattsAndVolts", {.re = 6, .watts = 10, .volts = 3},
        "--volts: the drive is given in volts and in watts (--watts); give one of them"},
    RefusalCase{"F0WithoutQ0", {.ltF0 = 20},
        "--lt-f0: the transform's target needs its Q0 as well (--lt-q, key lt_q)"},
    RefusalCase{"Q0WithoutF0", {.ltQ = 0.7},
        "--lt-q: the transform's target needs its F0 as well (--lt-f0, key lt_f0)"},
    RefusalCase{"F0Zero", {.ltF0 = 0, .ltQ = 0.7},
        "--lt-f0: the transform's F0 must be a finite frequency above 0 Hz (found 0)"},
    RefusalCase{"SampleRateBelowTheGrid", {.sampleRate = 1998},
        "--sample-rate: the sample rate must be finite and above 1998 Hz, twice the highest "
        "frequency of the curves (found 1998)"},
    RefusalCase{"SampleRateBelowTwiceF0", {.ltF0 = 1500, .ltQ = 0.7, .sampleRate = 2500},
        "--sample-rate: the sample rate 2500 Hz is not above twice the larger of Fc and F0 "
        "(1500 Hz)"},
    RefusalCase{"GivenSampleRateBelowTwiceFc", {.window = {{"qtc", 20}}, .sampleRate = 2000},
        "--sample-rate: the sample rate 2000 Hz is not above twice Fc (1403.5087890625 Hz)"},
    RefusalCase{"DefaultSampleRateBelowTwiceF0", {.ltF0 = 30000, .ltQ = 0.7},
        "--lt-f0: the sample rate 48000 Hz is not above twice the larger of Fc and F0 "
        "(30000 Hz)"},
    RefusalCase{"NoQmsForTheImpedance", {.window = {{"qes", 0.3}}, .re = 6},
        "--re: Qms = 1 / (1/Qts - 1/Qes), which the impedance and Rg need, is positive and "
        "finite only for Qes above Qts above 0 (Qts 0.342, Qes 0.3)"}),
    [](const auto& info) { return std::string(info.param.name); });
// clang-format on

// A later source's watts replace an earlier source's volts, and the other way round.
TEST(AnalysisLayers, WattsAndVoltsReplaceEachOther) {
  // The file is the earlier source and the command line the later one. Without the replacement,
  // the merged inputs would hold both drives and be refused like the "WattsAndVolts" case, so a
  // design file with volts could not be run at another power.
  InputLayer file;
  file.analysis.volts = GivenValue{20, "woofer.toml:3: volts"};
  InputLayer commandLine;
  commandLine.analysis.watts = GivenValue{100, "--watts"};
  const RunInputs inputs = ResolveInputs(file, commandLine, false);
  EXPECT_FALSE(inputs.analysis.volts);
  ASSERT_TRUE(inputs.analysis.watts);
  EXPECT_EQ(inputs.analysis.watts->value, 100);
  // Two empty layers must resolve to no analysis input at all, not to defaults that look as if
  // they had been given.
  EXPECT_FALSE(ResolveInputs({}, {}, false).analysis.Any());
}

}  // namespace
}  // namespace orvanto::calc
