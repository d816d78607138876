// One calculation without drawing, with the window search that reads the
// curve's answer tables (Fast) and with the two linear scans (Scan), loading
// the embedded curve, and the window's running sums alone (items are years).
#include <benchmark/benchmark.h>

#include <string>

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
    // The address only: GCC may copy a whole object kept "in a register".
    benchmark::DoNotOptimize(&curve.table());
  }
  bench.SetLabel("IntCal20, 55001 lines");
}
BENCHMARK(BM_LoadEmbeddedCurve)->Unit(benchmark::kMicrosecond);

// Every embedded curve by name, for each method it serves: the older curves
// and the post-bomb zones come as "age,sigma" lists only (goal: under 5 ms).
void BM_LoadCurveByName(benchmark::State& bench) {
  const std::string name =
      bench.range(0) < 0
          ? "intcal20+bomb-nh1"
          : std::string(kal::EmbeddedCurves()[static_cast<size_t>(bench.range(0))].key);
  const auto use =
      bench.range(1) == 0 ? kal::CurveUse::kWindowMethod : kal::CurveUse::kStandardMethod;
  for (auto _ : bench) {
    auto curve = kal::ResolveCurve(name, use);
    benchmark::DoNotOptimize(curve.ok());
  }
  bench.SetLabel(name + (bench.range(1) == 0 ? ", window" : ", standard"));
}
void AllCurves(benchmark::internal::Benchmark* b) {
  b->ArgNames({"curve", "standard"});
  for (size_t i = 0; i < kal::EmbeddedCurves().size(); ++i) {
    const bool post_bomb = kal::EmbeddedCurves()[i].kind == kal::CurveKind::kPostBomb;
    if (!post_bomb) b->Args({static_cast<int64_t>(i), 0});
    b->Args({static_cast<int64_t>(i), 1});
  }
  b->Args({-1, 1});  // a joined curve
}
BENCHMARK(BM_LoadCurveByName)->Apply(AllCurves)->Unit(benchmark::kMicrosecond);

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
