#include "batch/sum_significance.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>

#include "batch/pipeline.h"
#include "core/random_draws.h"

namespace kal::batch {
namespace {

// A unit's dates: one for a date, several for a bin.
struct Unit {
  uint32_t first = 0;  // in the dates of the unit table
  uint32_t count = 0;
};
struct UnitDate {
  uint32_t curve = 0;
  double error = 0;
};

// Dates simulated a batch at a time.
constexpr std::size_t kBatch = 64;
struct Batch {
  std::array<const UnitDate*, kBatch> date{};
  std::array<double, kBatch> uniform{};
  std::array<double, kBatch> normal{};
  std::array<int32_t, kBatch> year{};
  std::array<SimulatedCalibrator::Reach, kBatch> reach{};
};

// Work space of one worker, kept from simulation to simulation.
struct Worker {
  explicit Worker(SimulationLanes lanes) : calibrator(lanes) {}
  SimulatedCalibrator calibrator;
  Batch batch;
  std::vector<float> sum;
  std::vector<double> smoothed;
};

}  // namespace

Result<SignificanceResult> RunSignificanceTest(const SumResult& sum,
                                               std::span<const double> observed,
                                               const SignificanceOptions& options) {
  SignificanceResult test;
  test.first_year = options.first_year;
  test.observed.assign(observed.begin(), observed.end());
  const std::size_t years = observed.size();
  double observed_total = 0;
  for (double v : observed) observed_total += v;
  if (years == 0 || !(observed_total > 0)) {
    return Error{"the years tested hold nothing of the summed distribution"};
  }

  // Dates are drawn only where every curve of the list has a year.
  int32_t curves_first = INT32_MIN, curves_last = INT32_MAX;
  std::vector<std::unique_ptr<SimulationCurve>> curves;
  for (const LoadedCurve& curve : sum.curves) {
    curves_first = std::max(curves_first, curve.annual().FirstYear());
    curves_last = std::min(curves_last, curve.annual().LastYear());
    curves.push_back(std::make_unique<SimulationCurve>(curve.annual()));
  }
  test.sample_first = std::max(curves_first, options.first_year - options.margin);
  test.sample_last = std::min(curves_last, options.last_year + options.margin);
  if (curves.empty() || test.sample_first > test.sample_last) {
    return Error{"no year tested lies on every curve the dates use"};
  }

  test.model = FitNullModel(options.model, options.first_year, observed);
  test.model_values.resize(years);
  for (std::size_t y = 0; y < years; ++y) {
    test.model_values[y] = test.model.ValueAt(options.first_year + static_cast<int32_t>(y));
  }
  const YearSampler sampler(test.model, test.sample_first, test.sample_last);

  // The units in list order: a date each, or a bin each with its dates.
  std::vector<Unit> units;
  std::vector<UnitDate> unit_dates(sum.kept.size());
  {
    uint32_t bins = 0;
    for (const SummedDate& date : sum.kept) bins = std::max(bins, date.bin + 1);
    units.assign(bins, Unit{});
    for (const SummedDate& date : sum.kept) ++units[date.bin].count;
    uint32_t at = 0;
    for (Unit& unit : units) {
      unit.first = at;
      at += unit.count;
      unit.count = 0;
    }
    for (const SummedDate& date : sum.kept) {
      Unit& unit = units[date.bin];
      unit_dates[unit.first + unit.count++] = {date.curve, date.inputs.error};
    }
  }
  test.units = units.size();

  // Each simulation sums over the years tested and, for the running mean,
  // the years its window reaches beyond them.
  const int32_t older = (options.running_mean - 1) / 2, younger = options.running_mean / 2;
  const int32_t sum_first = options.first_year - older;
  const std::size_t sum_years = years + static_cast<std::size_t>(older + younger);

  struct Slot {
    uint32_t simulation = 0;
    std::vector<float> values;
  };
  std::vector<Slot> slots(PipelineSlots(options.jobs));
  std::vector<Worker> workers;
  for (int i = 0; i < std::max(options.jobs, 1); ++i) workers.emplace_back(options.lanes);
  SimulationEnvelope envelope(years, options.simulations);
  uint32_t next = 0;
  RunPipeline(
      options.jobs,
      {.read =
           [&](std::size_t slot) {
             if (next == options.simulations) return false;
             slots[slot].simulation = next++;
             return true;
           },
       .work =
           [&](std::size_t w, std::size_t slot) {
             Worker& worker = workers[w];
             Slot& s = slots[slot];
             worker.sum.assign(sum_years, 0.0f);
             RandomStream random(options.seed, s.simulation);
             // A batch of dates at a time, each step over the whole
             // batch: the years drawn and the reaches found wait on
             // memory together; the draws and the additions keep the
             // units' order, so the numbers are those of one date at
             // a time.
             Batch& batch = worker.batch;
             for (std::size_t from = 0; from < units.size(); from += kBatch) {
               const std::size_t n = std::min(kBatch, units.size() - from);
               for (std::size_t i = 0; i < n; ++i) {
                 const Unit& unit = units[from + i];
                 batch.date[i] =
                     &unit_dates[unit.first + (unit.count > 1 ? random.Below(unit.count) : 0)];
                 batch.uniform[i] = random.Uniform();
                 batch.normal[i] = random.Normal();
               }
               for (std::size_t i = 0; i < n; ++i) {
                 batch.year[i] = sampler.Draw(batch.uniform[i]);
               }
               for (std::size_t i = 0; i < n; ++i) {
                 const UnitDate& date = *batch.date[i];
                 const SimulationCurve& curve = *curves[date.curve];
                 const double age =
                     curve.annual().Age(batch.year[i]) + date.error * batch.normal[i];
                 batch.reach[i] = SimulatedCalibrator::ReachOf(curve, age, date.error);
               }
               for (std::size_t i = 0; i < n; ++i) {
                 worker.calibrator.Add(*curves[batch.date[i]->curve], batch.reach[i],
                                       options.normalised, sum_first, worker.sum);
               }
             }
             std::vector<double>& smoothed = worker.smoothed;
             smoothed.assign(worker.sum.begin(), worker.sum.end());
             if (options.running_mean > 1) smoothed = RunningMean(smoothed, options.running_mean);
             double total = 0;
             for (std::size_t y = 0; y < years; ++y) total += smoothed[older + y];
             const double scale = total > 0 ? observed_total / total : 0;
             s.values.resize(years);
             for (std::size_t y = 0; y < years; ++y) {
               s.values[y] = static_cast<float>(smoothed[older + y] * scale);
             }
           },
       .deliver =
           [&](std::size_t slot) {
             envelope.Add(slots[slot].simulation, slots[slot].values);
             return true;
           }});
  envelope.Finish();
  test.low.assign(envelope.Low().begin(), envelope.Low().end());
  test.high.assign(envelope.High().begin(), envelope.High().end());
  // The list is measured against the band at the precision the simulations
  // are kept in: a value the band holds to the last float bit (as every year
  // does when a single year is tested) is inside it, not a departure.
  std::vector<double> compared(years);
  for (std::size_t y = 0; y < years; ++y) {
    compared[y] = static_cast<float>(test.observed[y]);
  }
  test.observed_excursion = Excursion(compared, test.low, test.high);
  test.p_value = GlobalPValue(envelope.Excursions(), test.observed_excursion);
  test.above = Departures(options.first_year, compared, test.low, test.high, true);
  test.below = Departures(options.first_year, compared, test.low, test.high, false);
  return test;
}

}  // namespace kal::batch
