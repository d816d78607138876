// The standard method on IntCal20, with a result reused from call to call as
// the batch's workers reuse theirs: single dates (one on the Hallstatt
// plateau, an old one with a wide error), and a whole generated date list,
// whose rate reads as dates per second on one core.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "core/standard_calibration.h"
#include "data/curves.h"

namespace {

const kal::AnnualCurve& Curve() {
  static const kal::LoadedCurve curve =
      kal::ResolveCurve("intcal20", kal::CurveUse::kStandardMethod).value();
  return curve.annual();
}

void BM_StandardCalibration(benchmark::State& bench) {
  const kal::StandardInputs inputs{static_cast<double>(bench.range(0)),
                                   static_cast<double>(bench.range(1))};
  kal::StandardResult result;
  for (auto _ : bench) {
    kal::CalibrateStandard(Curve(), inputs, result);
    benchmark::DoNotOptimize(result.median);
  }
  bench.counters["years"] = static_cast<double>(result.probability.size());
}
BENCHMARK(BM_StandardCalibration)
    ->ArgNames({"age", "error"})
    ->Args({2500, 50})
    ->Args({40000, 400})
    ->Args({20000, 100})
    ->Args({100, 10000})
    ->Unit(benchmark::kMicrosecond);

constexpr int kListDates = 200000;

// A regional database's dates: ages 200 to 45,000 years BP; errors mostly 20
// to 100 years, some to 400 and a few to 500, the larger ones rounded to 5
// years as laboratories report them. The seed is fixed.
const std::vector<kal::StandardInputs>& DateList() {
  static const std::vector<kal::StandardInputs> dates = [] {
    std::mt19937 random(20240615);
    std::uniform_int_distribution<int32_t> ages(200, 45000);
    std::uniform_real_distribution<double> share(0.0, 1.0);
    std::uniform_int_distribution<int32_t> small(20, 100), medium(101, 400), large(401, 500);
    std::vector<kal::StandardInputs> list;
    for (int i = 0; i < kListDates; ++i) {
      const double r = share(random);
      int32_t error = r < 0.85 ? small(random) : r < 0.97 ? medium(random) : large(random);
      if (error > 100) error -= error % 5;
      list.push_back({static_cast<double>(ages(random)), static_cast<double>(error)});
    }
    return list;
  }();
  return dates;
}

// The whole list, as the batch calculates it: median and both ranges per
// date, with the loops as wide as the processor allows (lanes:0), four at a
// time (1, AVX2) or two (2, SSE2). Items are dates.
void BM_StandardDateList(benchmark::State& bench) {
  const auto lanes = static_cast<kal::StandardLanes>(bench.range(0));
  kal::StandardResult result;
  for (auto _ : bench) {
    for (const kal::StandardInputs& date : DateList()) {
      kal::CalibrateStandard(Curve(), date, result, lanes);
      benchmark::DoNotOptimize(result.median);
    }
  }
  bench.SetItemsProcessed(bench.iterations() * kListDates);
  bench.SetLabel("200,000 dates, ages 200-45,000, errors 20-500");
}
BENCHMARK(BM_StandardDateList)
    ->ArgName("lanes")
    ->Arg(static_cast<int>(kal::StandardLanes::kWidest))
    ->Arg(static_cast<int>(kal::StandardLanes::kFour))
    ->Arg(static_cast<int>(kal::StandardLanes::kTwo))
    ->Unit(benchmark::kMillisecond);

// The highest-density search alone, on the distributions of the list's first
// 64 dates (few enough to stay in cache, as a calculation's own distribution
// is). Items are dates.
void BM_StandardRangesOnly(benchmark::State& bench) {
  constexpr size_t kDates = 64;
  static const std::vector<kal::StandardResult> results = [] {
    std::vector<kal::StandardResult> all(kDates);
    for (size_t i = 0; i < kDates; ++i) kal::CalibrateStandard(Curve(), DateList()[i], all[i]);
    return all;
  }();
  std::vector<double> scratch;
  std::vector<kal::HpdInterval> hpd68, hpd95;
  for (auto _ : bench) {
    for (const kal::StandardResult& result : results) {
      kal::HighestDensityRanges(result.probability, result.first_year, scratch, hpd68, hpd95);
      benchmark::DoNotOptimize(hpd95.data());
    }
  }
  bench.SetItemsProcessed(bench.iterations() * static_cast<int64_t>(kDates));
}
BENCHMARK(BM_StandardRangesOnly)->Unit(benchmark::kMicrosecond);

void BM_LoadEmbeddedAnnualCurve(benchmark::State& bench) {
  for (auto _ : bench) {
    auto curve = kal::ResolveCurve("intcal20", kal::CurveUse::kStandardMethod);
    benchmark::DoNotOptimize(curve);
  }
  bench.SetLabel("IntCal20, 51951 lines of age and sigma");
}
BENCHMARK(BM_LoadEmbeddedAnnualCurve)->Unit(benchmark::kMillisecond);

}  // namespace
