// The Monte Carlo test of a summed date list against a null model
// (core/spd_significance.h): the model fitted to the observed sum over the
// years tested; then, simulation after simulation, as many calendar dates as
// the list has units (dates, or bins when binned) drawn from the model over
// those years and a margin either side, each turned into a measurement (the
// curve's age that year plus a normal error of the date's own size, after
// any reservoir offset, on the date's own curve), calibrated, summed as the
// list was, smoothed by the same running mean and scaled to the observed
// sum's total over the years tested. The simulations run on the list's
// parallel pipeline and reach the band in order; each draws from its own
// random stream of the seed (core/random_draws.h), so the same seed gives
// the same numbers whatever the number of workers. A binned unit takes, in
// each simulation, the curve and error of one of its dates, drawn at random.
#ifndef KAL_BATCH_SUM_SIGNIFICANCE_H_
#define KAL_BATCH_SUM_SIGNIFICANCE_H_

#include <cstdint>
#include <span>
#include <vector>

#include "batch/sum_list.h"
#include "core/result.h"
#include "core/simulated_calibration.h"
#include "core/spd_significance.h"

namespace kal::batch {

struct SignificanceOptions {
  NullModel model = NullModel::kExponential;
  uint32_t simulations = 1000;
  uint64_t seed = 1;
  int jobs = 1;
  // The years tested (signed years, first the oldest).
  int32_t first_year = 0;
  int32_t last_year = 0;
  // Simulated dates come from the tested years and this many more either
  // side, so that the sums at the ends hold the dates just beyond them as
  // the observed sum does.
  int32_t margin = 500;
  int32_t running_mean = 1;  // as for the observed sum
  bool normalised = true;
  SimulationLanes lanes = SimulationLanes::kWidest;
};

struct SignificanceResult {
  FittedModel model;
  int32_t first_year = 0;  // of the years tested
  int32_t sample_first = 0;
  int32_t sample_last = 0;       // of the years dates were drawn from
  uint64_t units = 0;            // dates drawn per simulation
  std::vector<double> observed;  // the observed sum over the years tested, as compared
  std::vector<double> model_values;
  std::vector<double> low;
  std::vector<double> high;
  double observed_excursion = 0;
  double p_value = 1;
  std::vector<YearRun> above;
  std::vector<YearRun> below;
};

// Tests `sum` (run with keep_dates; the observed values `observed` over
// options.first_year .. last_year, after the running mean). Fails when the
// years tested hold no sum, or no year of them lies on every curve the
// dates use.
Result<SignificanceResult> RunSignificanceTest(const SumResult& sum,
                                               std::span<const double> observed,
                                               const SignificanceOptions& options);

}  // namespace kal::batch

#endif  // KAL_BATCH_SUM_SIGNIFICANCE_H_
