// The Monte Carlo test of a summed distribution against a null model
// (Shennan and colleagues 2013, Timpson and colleagues 2014): fit the model
// to the observed sum, simulate many lists of the same size whose dates come
// from the model, and see where the observed sum leaves the band that 95% of
// the simulated sums stay in, year by year and over the whole span. The
// simulations themselves are made elsewhere (core/simulated_calibration.h,
// batch/); here are the model, the band and the verdict.
#ifndef KAL_CORE_SPD_SIGNIFICANCE_H_
#define KAL_CORE_SPD_SIGNIFICANCE_H_

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace kal {

enum class NullModel {
  kUniform,      // as many dates every year
  kExponential,  // a steady growth (or decline) rate
};
// "uniform" or "exponential"; nullopt for any other name.
std::optional<NullModel> NullModelNamed(std::string_view name);
std::string_view NullModelName(NullModel model);

// A null model fitted to a sum over a span of years.
struct FittedModel {
  NullModel model = NullModel::kUniform;
  // Per year toward the present (signed years growing): positive for growth.
  double rate = 0;
  int32_t reference_year = 0;
  double reference_value = 0;  // the model's value at the reference year

  double ValueAt(int32_t year) const;
};

// The model fitted to `values` (one per year from first_year, none
// negative, their total above 0): with the same total over these years,
// and for the exponential model the rate whose mean year equals the
// values' (the maximum-likelihood fit of an exponential density to them).
FittedModel FitNullModel(NullModel model, int32_t first_year, std::span<const double> values);

// Calendar years drawn in proportion to a fitted model over a span of years
// (years beyond the fitted ones continuing its rate): a table of the
// cumulative shares with a guide into it, so that a draw looks at one or two
// entries. Only read after it is made, so threads share one.
class YearSampler {
 public:
  YearSampler(const FittedModel& model, int32_t first_year, int32_t last_year);
  // The year of a uniform number u in [0, 1).
  int32_t Draw(double u) const;

 private:
  int32_t first_year_;
  std::vector<double> cumulative_;  // per year, the share of it and the years before
  std::vector<uint32_t> guide_;     // per 1/n of the shares, the first year reaching it
};

// The band the simulated sums stay in, year by year: the 2.5% and 97.5%
// points of the simulations' values (quantiles as R's default, type 7,
// interpolates them), and each simulation's excursion beyond the band.
// Simulations come in one at a time, in any order; only the few largest and
// smallest values per year that the points and the excursions need are
// kept, so memory grows with the years times a twentieth of the
// simulations, not with all the values. Values must not be negative.
class SimulationEnvelope {
 public:
  SimulationEnvelope(size_t years, uint32_t simulations);

  // One simulation's values, one per year. Each simulation once.
  void Add(uint32_t simulation, std::span<const float> values);

  // Once every simulation is in: the band, and per simulation the sum over
  // the years of how far it lies above the band's top or below its bottom.
  void Finish();
  std::span<const double> Low() const { return low_; }
  std::span<const double> High() const { return high_; }
  std::span<const double> Excursions() const { return excursions_; }

 private:
  size_t years_;
  uint32_t simulations_;
  uint32_t added_ = 0;
  size_t kept_;  // values kept per year at each end
  // Per year, `kept_` keys of (value bits, simulation): a min-heap of the
  // largest values and a max-heap of the smallest.
  std::vector<uint64_t> top_;
  std::vector<uint64_t> bottom_;
  std::vector<double> low_, high_, excursions_;
};

// How far `values` lie beyond the band, summed over the years.
double Excursion(std::span<const double> values, std::span<const double> low,
                 std::span<const double> high);

// The share of simulations whose excursion is at least the observed one,
// counting the observed list as one of them: (1 + r) / (1 + n), the
// Monte Carlo p-value, never 0.
double GlobalPValue(std::span<const double> simulated_excursions, double observed);

// The runs of consecutive years (from the oldest) where `values` lie above
// the band's top (`above`) or below its bottom, the first value being year
// first_year.
struct YearRun {
  int32_t from = 0;
  int32_t to = 0;
};
std::vector<YearRun> Departures(int32_t first_year, std::span<const double> values,
                                std::span<const double> low, std::span<const double> high,
                                bool above);

}  // namespace kal

#endif  // KAL_CORE_SPD_SIGNIFICANCE_H_
