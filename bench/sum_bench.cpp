// Summed distributions of a regional database's size: 22,884 generated
// dates (ages 200 to 45,000 BP; errors mostly 20 to 100 years, some to 400
// and a few to 500, the larger ones rounded to 5 years as laboratories
// report them; the seed is fixed), held in memory as CSV. The sum of the
// whole list on one core, and the Monte Carlo test's simulations, each of
// which calibrates and sums 22,884 simulated dates.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <vector>

#include "batch/row_curves.h"
#include "batch/sum_list.h"
#include "batch/sum_significance.h"
#include "bench/date_lists.h"
#include "data/curves.h"

namespace {

constexpr int kDates = 22884;

using kal::bench::SourceOf;

const std::string& ListText() {
  static const std::string text = [] {
    std::string list = "LabNr,Age,Error,Site\n";
    const auto dates = kal::bench::GeneratedDates(kDates, {200, 45000, 500, 5});
    for (std::size_t i = 0; i < dates.size(); ++i) {
      list += "LAB-" + std::to_string(i + 1) + "," + std::to_string(dates[i].age) + "," +
              std::to_string(dates[i].error) + ",S" + std::to_string(i % 3000) + "\n";
    }
    return list;
  }();
  return text;
}

kal::batch::SumResult SumOf(const kal::batch::SumOptions& options) {
  kal::batch::RowCurves curves(
      kal::ResolveCurve("intcal20", kal::CurveUse::kStandardMethod).value(), "intcal20",
      kal::CurveUse::kStandardMethod);
  return kal::batch::RunSumList(SourceOf(ListText()), curves, options);
}

// The whole list read, calibrated and summed on one core (the curve loaded
// as the command loads it). Items are dates.
void BM_SumList(benchmark::State& bench) {
  kal::batch::SumOptions options;
  options.normalised = bench.range(0) != 0;
  for (auto _ : bench) {
    const kal::batch::SumResult result = SumOf(options);
    benchmark::DoNotOptimize(result.sum.Values().data());
  }
  bench.SetItemsProcessed(bench.iterations() * kDates);
}
BENCHMARK(BM_SumList)->ArgName("normalised")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

// The same binned by site (3,000 sites, 100 years): every date calibrated
// twice.
void BM_SumListBinned(benchmark::State& bench) {
  kal::batch::SumOptions options;
  options.bin_column = "site";
  options.bin_width = 100;
  for (auto _ : bench) {
    const kal::batch::SumResult result = SumOf(options);
    benchmark::DoNotOptimize(result.sum.Values().data());
  }
  bench.SetItemsProcessed(bench.iterations() * kDates);
}
BENCHMARK(BM_SumListBinned)->Unit(benchmark::kMillisecond);

// Simulations of the exponential test over the whole span, on one core, at
// each loop width (0: the widest the processor has, 1: eight lanes, 2:
// four). Items are simulations: 1,000 of them at this rate are the
// command's --simulations 1000 with --jobs 1.
void BM_SignificanceSimulations(benchmark::State& bench) {
  static const kal::batch::SumResult sum = [] {
    kal::batch::SumOptions options;
    options.keep_dates = true;
    return SumOf(options);
  }();
  kal::batch::SignificanceOptions options;
  options.simulations = 20;
  options.lanes = static_cast<kal::SimulationLanes>(bench.range(0));
  options.first_year = sum.sum.FirstYear();
  options.last_year = sum.sum.LastYear();
  for (auto _ : bench) {
    const auto test = kal::batch::RunSignificanceTest(sum, sum.sum.Values(), options);
    benchmark::DoNotOptimize(test->p_value);
  }
  bench.SetItemsProcessed(bench.iterations() * options.simulations);
}
BENCHMARK(BM_SignificanceSimulations)
    ->ArgName("lanes")
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Unit(benchmark::kMillisecond);

}  // namespace
