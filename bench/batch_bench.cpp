// The batch on a realistic date list held in memory: the whole engine (read,
// calibrate, write) by each method with one and with two workers, and its
// parts alone — the CSV reader, and the window method's calculations without
// reading or writing. Items are dates, so the rate reads as dates per second.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "batch/batch_list.h"
#include "batch/csv_reader.h"
#include "batch/method.h"
#include "bench/date_lists.h"
#include "data/curves.h"

namespace {

constexpr int kRows = 50000;

const kal::LoadedCurve& Curve() {
  static const kal::LoadedCurve curve = kal::DefaultCurve();
  return curve;
}

using kal::bench::Date;
using kal::bench::SourceOf;

// Ages 100 to 45,000 years BP; errors mostly 20 to 100, some to 400, a few
// to 2,000, the larger ones rounded to 5 and 10 years as laboratories report
// them: the mix of a regional database. The seed is fixed.
const std::vector<Date>& Dates() {
  static const std::vector<Date> dates = kal::bench::GeneratedDates(kRows, {100, 45000, 2000, 10});
  return dates;
}

const std::string& ListText() {
  static const std::string text = [] {
    std::string list = "LabNr,Age,Error,Material\n";
    int i = 0;
    for (const Date& date : Dates()) {
      list += "LAB-" + std::to_string(++i) + "," + std::to_string(date.age) + "," +
              std::to_string(date.error) + ",charcoal\n";
    }
    return list;
  }();
  return text;
}

// range(0): 0 the window's method, 1 the standard method; range(1): jobs.
void BM_BatchList(benchmark::State& bench) {
  const bool standard = bench.range(0) == 1;
  kal::batch::RowCurves curves(
      Curve(), "intcal20",
      standard ? kal::CurveUse::kStandardMethod : kal::CurveUse::kWindowMethod);
  const auto method =
      standard ? kal::batch::StandardMethod(curves, {}) : kal::batch::WindowMethod(curves);
  kal::batch::BatchOptions options;
  options.jobs = static_cast<int>(bench.range(1));
  std::size_t bytes = 0;
  const kal::batch::ByteSink sink = [&bytes](std::string_view out) {
    bytes += out.size();
    return true;
  };
  for (auto _ : bench) {
    const auto outcome = kal::batch::RunBatchList(SourceOf(ListText()), sink, *method, options);
    benchmark::DoNotOptimize(outcome.rows);
  }
  bench.SetItemsProcessed(bench.iterations() * kRows);
}
BENCHMARK(BM_BatchList)
    ->ArgNames({"standard", "jobs"})
    ->ArgsProduct({{0, 1}, {1, 2}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_BatchCsvReader(benchmark::State& bench) {
  for (auto _ : bench) {
    kal::batch::CsvReader reader(SourceOf(ListText()));
    kal::batch::CsvRecord record;
    std::size_t fields = 0;
    while (reader.Next(record)) fields += record.size();
    benchmark::DoNotOptimize(fields);
  }
  bench.SetItemsProcessed(bench.iterations() * kRows);
}
BENCHMARK(BM_BatchCsvReader)->Unit(benchmark::kMillisecond);

// The calculations alone, tables kept as the batch keeps them.
void BM_BatchCalculations(benchmark::State& bench) {
  kal::batch::RowCurves curves(Curve(), "intcal20", kal::CurveUse::kWindowMethod);
  const auto method = kal::batch::WindowMethod(curves);
  const auto calculator = method->NewCalculator();
  std::vector<kal::batch::BatchValue> values(method->ResultColumns().size());
  for (auto _ : bench) {
    for (const Date& date : Dates()) {
      kal::batch::RowDate row;
      row.age = date.age;
      row.error = date.error;
      benchmark::DoNotOptimize(calculator->Calculate(row, values).ok());
    }
  }
  bench.SetItemsProcessed(bench.iterations() * kRows);
}
BENCHMARK(BM_BatchCalculations)->Unit(benchmark::kMillisecond);

}  // namespace
