// One calculation without drawing, with the window search that reads the
// curve's answer tables (Fast) and with the two linear scans (Scan), loading
// the embedded curve, and the window's running sums alone (items are years).
#include <benchmark/benchmark.h>

#include "core/calibration.h"
#include "core/window_sums.h"
#include "data/curves.h"

namespace {

const kal::LoadedCurve& Curve() {
  static const kal::LoadedCurve curve = kal::DefaultCurve();
  return curve;
}

template <bool kFast>
void Calculation(benchmark::State& bench) {
  kal::CalibrationState state =
      kal::CalibrationStateFor(Curve().table(), static_cast<int32_t>(bench.range(0)),
                               static_cast<int32_t>(bench.range(1)) + 5);
  for (auto _ : bench) {
    kal::CalibrationResult result = kFast ? kal::Calibrate(state) : kal::CalibrateByScan(state);
    benchmark::DoNotOptimize(result);
  }
}

void BM_CalculationFast(benchmark::State& bench) { Calculation<true>(bench); }
void BM_CalculationScan(benchmark::State& bench) { Calculation<false>(bench); }

void Inputs(benchmark::internal::Benchmark* b) {
  b->ArgNames({"age", "error"});
  b->Args({2501, 50})->Args({600, 10})->Args({40000, 100})->Args({10000, 1000});
}

BENCHMARK(BM_CalculationFast)->Apply(Inputs);
BENCHMARK(BM_CalculationScan)->Apply(Inputs);

void BM_LoadEmbeddedCurve(benchmark::State& bench) {
  for (auto _ : bench) {
    kal::LoadedCurve curve = kal::DefaultCurve();
    benchmark::DoNotOptimize(curve);
  }
  bench.SetLabel("IntCal20, 51951 lines");
}
BENCHMARK(BM_LoadEmbeddedCurve)->Unit(benchmark::kMicrosecond);

}  // namespace

// The window's running sums and cut points alone, over the window of an age
// and error.
void BM_WindowSums(benchmark::State& bench) {
  const auto age = static_cast<int32_t>(bench.range(0));
  const int32_t sigma = static_cast<int32_t>(bench.range(1)) + 5;
  kal::WeightTable table = kal::WeightTable::BandOnly();
  table.Build(sigma);
  const kal::CalendarWindow window = kal::FindWindow(Curve().table(), age, sigma);
  const kal::WindowWeights weights{Curve().table().AgesFrom(window.first),
                                   window.last - window.first + 1, table.Centre(), 4 * sigma, age};
  for (auto _ : bench) {
    kal::WindowTotals totals = kal::WindowSumAndCuts(weights, window.first);
    benchmark::DoNotOptimize(totals);
  }
  bench.SetItemsProcessed(bench.iterations() * weights.length);
}

BENCHMARK(BM_WindowSums)->Apply(Inputs);
