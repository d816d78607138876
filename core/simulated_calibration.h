// The standard method's distribution made for the Monte Carlo test's
// simulated dates, which are only ever added into a sum: no median, no
// ranges, no distribution kept, and single precision, many years at a time.
// A simulated date's probability per year is the standard method's
// (core/standard_calibration.h), exp(-(age - mu)^2 / (2 s^2)) / s with
// s^2 = error^2 + sigma_c^2, normalised to sum 1, over the years whose age
// lies within kSimulationReach combined sigmas of the measured one. Beyond 5
// sigmas a year's likelihood is below 4e-6 of the peak's and a
// distribution's share beyond them some 6e-7: less than single precision
// already moves a year's value by (the curve's ages as floats, some 1e-5 of
// it), and far less than one simulation differs from the next, so the
// test's numbers do not move with a wider reach, which would cost a fifth
// more time per sigma.
//
// The loops run 16, 8 or 4 years at a time as the processor allows, and
// every width gives the same bits: each year goes through the same float
// operations in the same order, and a distribution's total is made in 16
// parts (year i into part i mod 16) added in one fixed order. Only + - * /
// and integer operations make a number, so the same inputs give the same
// sums on any x86-64.
#ifndef KAL_CORE_SIMULATED_CALIBRATION_H_
#define KAL_CORE_SIMULATED_CALIBRATION_H_

#include <cstdint>
#include <span>
#include <vector>

#include "core/annual_curve.h"

namespace kal {

inline constexpr double kSimulationReach = 5.0;

// Which loops to run: the widest the processor has, or a narrower set for
// the tests that compare them (a width the processor lacks falls back to the
// next narrower one it has).
enum class SimulationLanes { kWidest, kEight, kFour };

// A calibration curve as the simulations read it: its ages and squared
// sigmas in single precision, and the running extremes that find a
// measurement's reach by bisection. Made once per curve and only read
// afterwards, so threads share it. `curve` must outlive it.
class SimulationCurve {
 public:
  explicit SimulationCurve(const AnnualCurve& curve);

  const AnnualCurve& annual() const { return *curve_; }
  int32_t FirstYear() const { return curve_->FirstYear(); }
  int32_t LastYear() const { return curve_->LastYear(); }

  // The first and the last year within kSimulationReach combined sigmas of
  // `age` (every wiggle between them included), as indexes from the first
  // year; false when no year is. Bisections over the running extremes bound
  // them; the walks inward pass over whole blocks of years out of reach.
  bool ReachOf(float age, float error2, size_t* first, size_t* last) const;

  // The ages and squared sigmas from index 0, followed by kPadding more.
  const float* Ages() const { return ages_.data(); }
  const float* SigmaSquares() const { return sigma_squares_.data(); }
  static constexpr size_t kPadding = 16;

 private:
  bool Within(size_t i, float age, float error2) const;
  bool BlockMayReach(size_t b, float age, float error2) const;

  const AnnualCurve* curve_;
  std::vector<float> ages_;
  std::vector<float> sigma_squares_;
  std::vector<double> low_from_old_;     // running minimum of age - reach x sigma
  std::vector<double> high_from_young_;  // running maximum of age + reach x sigma, from the end
  // Every kCoarse-th of them, for a bisection that stays in the fastest cache.
  static constexpr size_t kCoarse = 64;
  std::vector<double> low_coarse_;
  std::vector<double> high_coarse_;
  // Per block of kBlockYears years: the span of its ages and its largest
  // squared sigma.
  static constexpr size_t kBlockYears = 16;
  struct Block {
    float lowest;
    float highest;
    float largest_sigma_square;
  };
  std::vector<Block> blocks_;
};

// Adds simulated dates into sums, keeping its working space from date to
// date: one per thread.
struct SimulationLoops;  // the loops of one width

class SimulatedCalibrator {
 public:
  explicit SimulatedCalibrator(SimulationLanes lanes = SimulationLanes::kWidest);

  // Adds the distribution of `age` +- `error` on `curve` into `sum`, whose
  // first value is year `sum_first`: its years outside the sum are left out
  // (their share is simply not added). Normalised, the probabilities of the
  // years within reach sum to 1; otherwise each year gets the density of the
  // measurement at the year's age, exp(-(age - mu)^2 / (2 s^2)) / (sqrt(2 pi)
  // s). Returns false, adding nothing, when no year of the curve is within
  // reach.
  bool Add(const SimulationCurve& curve, double age, double error, bool normalised,
           int32_t sum_first, std::span<float> sum);

  // Add in two steps, for callers that find the reaches of many dates
  // first (their lookups then wait on memory together, not one by one) and
  // add them afterwards: the same bits as Add.
  struct Reach {
    float age = 0;
    float error2 = 0;
    size_t first = 0;
    size_t last = 0;
    bool found = false;
  };
  static Reach ReachOf(const SimulationCurve& curve, double age, double error);
  bool Add(const SimulationCurve& curve, const Reach& reach, bool normalised, int32_t sum_first,
           std::span<float> sum);

 private:
  const SimulationLoops* loops_;
  std::vector<float> likelihoods_;
};

}  // namespace kal

#endif  // KAL_CORE_SIMULATED_CALIBRATION_H_
