// Times the Calculate work without a window (the nine checks, the alignment and the four
// 990-point curves on the defaults) and the number text functions the data exchange runs for
// every field. Prints the median and the fastest time per call; it never fails on time.

#include <cstdio>
#include <ratio>
#include <string>

#include "bench/measure.h"
#include "design/calculation.h"
#include "design/design_record.h"
#include "design/number_text.h"

namespace {

// Keeps results alive so that the compiler cannot drop the timed work.
volatile double g_sink = 0;

template <typename Call>
void Time(const char* what, int callsPerBatch, Call call) {
  orvanto::bench::Print(what, orvanto::bench::Measure<std::micro>(101, callsPerBatch, call), "us");
}

}  // namespace

int main() {
  orvanto::DesignRecord record;
  record.SetDefaults();

  Time("Calculate (checks, alignment, curves)", 200, [&](int) {
    if (!orvanto::FindCalculationStop(record)) orvanto::RunCalculation(record);
    g_sink = g_sink + record.m_thermalSpl[500];
  });

  orvanto::DesignRecord english = record;
  english.SelectEnglishUnits();
  Time("Calculate in English units", 200, [&](int) {
    if (!orvanto::FindCalculationStop(english)) orvanto::RunCalculation(english);
    g_sink = g_sink + english.m_displacementSpl[100];
  });

  const std::string texts[] = {"0.7", "186.16", "  30.38", "6.574178352872", "abc", "1e-400"};
  Time("ParseDouble", 10000, [&](int i) {
    const auto value = orvanto::ParseDouble(texts[i % 6]);
    g_sink = g_sink + value.value_or(0);
  });

  const double values[] = {0.7, 186.16, 30.38, 6.574178352872, 58.369773864746094, 1e-300};
  Time("FormatDouble", 10000, [&](int i) {
    g_sink = g_sink + static_cast<double>(orvanto::FormatDouble(values[i % 6]).size());
  });
  Time("FormatFloat", 10000, [&](int i) {
    g_sink = g_sink +
             static_cast<double>(orvanto::FormatFloat(static_cast<float>(values[i % 6])).size());
  });

  std::printf("(checksum %g)\n", static_cast<double>(g_sink));
  return 0;
}
