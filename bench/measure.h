#pragma once
// The timing of the benchmarks: a call run in batches, with the per-call time of the median and
// of the fastest batch; the monotonic clock; the spread of a series of figures. The figures are
// printed; nothing passes or fails on them. Whole processes are process.h's.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <vector>

namespace orvanto::bench {

struct Figures {
  double median;
  double fastest;
};

// Per-call times in Unit, a std::ratio of seconds (std::micro, std::milli ...). `call` takes the
// index of the call within its batch.
template <typename Unit, typename Call>
Figures Measure(int batches, int callsPerBatch, Call call) {
  std::vector<double> perCall;
  perCall.reserve(static_cast<std::size_t>(batches));
  for (int b = 0; b < batches; ++b) {
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < callsPerBatch; ++i) call(i);
    const std::chrono::duration<double, Unit> elapsed = std::chrono::steady_clock::now() - start;
    perCall.push_back(elapsed.count() / callsPerBatch);
  }
  std::sort(perCall.begin(), perCall.end());
  return Figures{perCall[perCall.size() / 2], perCall.front()};
}

inline void Print(const char* what, const Figures& f, const char* unit) {
  std::printf("%-46s median %10.4f %s   min %10.4f %s\n", what, f.median, unit, f.fastest, unit);
}

// The monotonic clock in nanoseconds, the same in every process: a parent and its child can
// compare their stamps.
inline long long MonotonicNs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<long long>(now.tv_sec) * 1'000'000'000LL + now.tv_nsec;
}

// Median, smallest and largest of a set of figures.
struct Spread {
  double median, min, max;
};

inline Spread SpreadOf(std::vector<double> values) {
  if (values.empty()) return {0, 0, 0};
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  const double median = n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
  return {median, values.front(), values.back()};
}

}  // namespace orvanto::bench
