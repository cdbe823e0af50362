// Times the Calculate work without a window (the nine checks, the alignment and the four
// 990-point curves on the defaults) and the number text functions the data exchange runs for
// every field. Prints the median and the fastest time per call; it never fails on time.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "design/calculation.h"
#include "design/design_record.h"
#include "platform/number_text.h"

namespace {

using Clock = std::chrono::steady_clock;

// Keeps results alive so that the compiler cannot drop the timed work.
volatile double g_sink = 0;

struct Figures {
  double medianUs;
  double minUs;
};

// Runs `call` in batches and returns the per-call time of the median and the fastest batch.
template <typename Call>
Figures Measure(int batches, int callsPerBatch, Call call) {
  std::vector<double> perCallUs;
  perCallUs.reserve(static_cast<std::size_t>(batches));
  for (int b = 0; b < batches; ++b) {
    const auto start = Clock::now();
    for (int i = 0; i < callsPerBatch; ++i) call(i);
    const std::chrono::duration<double, std::micro> elapsed = Clock::now() - start;
    perCallUs.push_back(elapsed.count() / callsPerBatch);
  }
  std::sort(perCallUs.begin(), perCallUs.end());
  return Figures{perCallUs[perCallUs.size() / 2], perCallUs.front()};
}

void Print(const char* what, const Figures& f) {
  std::printf("%-46s median %10.4f us   min %10.4f us\n", what, f.medianUs, f.minUs);
}

}  // namespace

int main() {
  orvanto::DesignRecord record;
  record.SetDefaults();

  Print("Calculate (checks, alignment, curves)", Measure(101, 200, [&](int) {
          if (!orvanto::FindCalculationStop(record)) orvanto::RunCalculation(record);
          g_sink = g_sink + record.m_thermalSpl[500];
        }));

  orvanto::DesignRecord english = record;
  english.SelectEnglishUnits();
  Print("Calculate in English units", Measure(101, 200, [&](int) {
          if (!orvanto::FindCalculationStop(english)) orvanto::RunCalculation(english);
          g_sink = g_sink + english.m_displacementSpl[100];
        }));

  const std::string texts[] = {"0.7", "186.16", "  30.38", "6.574178352872", "abc", "1e-400"};
  Print("ParseDouble", Measure(101, 10000, [&](int i) {
          const auto value = orvanto::ParseDouble(texts[i % 6]);
          g_sink = g_sink + value.value_or(0);
        }));

  const double values[] = {0.7, 186.16, 30.38, 6.574178352872, 58.369773864746094, 1e-300};
  Print("FormatDouble", Measure(101, 10000, [&](int i) {
          g_sink = g_sink + static_cast<double>(orvanto::FormatDouble(values[i % 6]).size());
        }));
  Print("FormatFloat", Measure(101, 10000, [&](int i) {
          g_sink = g_sink + static_cast<double>(
                                orvanto::FormatFloat(static_cast<float>(values[i % 6])).size());
        }));

  std::printf("(checksum %g)\n", static_cast<double>(g_sink));
  return 0;
}
