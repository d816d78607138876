// The standard method by its definition, plainly and slowly, for the tests to
// compare the calculation's fast loops and range search with.
#ifndef KAL_TESTS_CORE_STANDARD_DEFINITION_H_
#define KAL_TESTS_CORE_STANDARD_DEFINITION_H_

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <span>
#include <vector>

#include "core/annual_curve.h"
#include "core/exp_pair.h"
#include "core/standard_calibration.h"

namespace kal::definition {

// Each year's likelihood as pairs compute it: ages and sigmas two at a time,
// an odd last year paired with itself; the sum as two running sums, of the
// even and of the odd years, added at the end.
inline double Likelihoods(const double* ages, const double* sigma_squares, size_t n, double age,
                          double error2, double* out) {
  DoublePair sum = {0, 0};
  for (size_t i = 0; i < n; i += 2) {
    const size_t j = i + 1 < n ? i + 1 : i;
    const DoublePair mu = {ages[i], ages[j]}, sigma_c2 = {sigma_squares[i], sigma_squares[j]};
    const DoublePair inverse = 1.0 / (error2 + sigma_c2);
    const DoublePair d = age - mu;
    const DoublePair likelihood = ExpPair(-0.5 * d * d * inverse) * SqrtPair(inverse);
    out[i] = likelihood[0];
    sum[0] += likelihood[0];
    if (j != i) {
      out[j] = likelihood[1];
      sum[1] += likelihood[1];
    }
  }
  return sum[0] + sum[1];
}

// The sum of values in four interleaved parts, added in a fixed order.
inline double SumOfParts(std::span<const double> values) {
  double part[4] = {0, 0, 0, 0};
  size_t i = 0;
  for (; i + 4 <= values.size(); i += 4) {
    for (size_t k = 0; k < 4; ++k) part[k] += values[i + k];
  }
  for (; i < values.size(); ++i) part[0] += values[i];
  return (part[0] + part[1]) + (part[2] + part[3]);
}

// The first year whose running share reaches 0.5, summed by blocks of eight
// and then year by year from the block that reaches it.
inline size_t MedianIndex(const std::vector<double>& p) {
  const size_t n = p.size();
  double cumulative = 0;
  size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    const double block = ((p[i] + p[i + 1]) + (p[i + 2] + p[i + 3])) +
                         ((p[i + 4] + p[i + 5]) + (p[i + 6] + p[i + 7]));
    if (cumulative + block >= 0.5) break;
    cumulative += block;
  }
  for (; i < n; ++i) {
    cumulative += p[i];
    if (cumulative >= 0.5) break;
  }
  return std::min(i, n - 1);
}

// The range by sorting: years in decreasing probability, the older first
// among equals, taken until their sum reaches the level; runs of taken years,
// each with its share summed as SumOfParts does.
inline std::vector<HpdInterval> RangeBySorting(const std::vector<double>& p, int32_t first_year,
                                               double level) {
  std::vector<size_t> order(p.size());
  std::iota(order.begin(), order.end(), size_t{0});
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return p[a] > p[b]; });
  std::vector<bool> taken(p.size());
  double sum = 0;
  for (size_t i : order) {
    if (sum >= level) break;
    taken[i] = true;
    sum += p[i];
  }
  std::vector<HpdInterval> intervals;
  for (size_t i = 0; i < p.size(); ++i) {
    if (!taken[i] || p[i] == 0) continue;
    size_t end = i;
    while (end < p.size() && taken[end] && p[end] != 0) ++end;
    intervals.push_back({first_year + static_cast<int32_t>(i),
                         first_year + static_cast<int32_t>(end - 1),
                         SumOfParts(std::span(p).subspan(i, end - i))});
    i = end - 1;
  }
  return intervals;
}

// The whole calculation by its definition.
inline StandardResult Calibrate(const AnnualCurve& curve, StandardInputs inputs) {
  StandardResult result;
  if (!CheckStandardInputs(inputs)) return result;
  // An age more than kBeyondSigmas combined sigmas beyond the curve's oldest
  // or youngest age gets nothing.
  const auto beyond = [&](int32_t y, double sign) {
    const double d = inputs.age - curve.Age(y);
    return sign * d > 0 &&
           d * d > kBeyondSigmas * kBeyondSigmas *
                       (inputs.error * inputs.error + curve.SigmaOf(y) * curve.SigmaOf(y));
  };
  if (beyond(curve.OldestAgeYear(), 1) || beyond(curve.YoungestAgeYear(), -1)) return result;
  int32_t first = 0, last = 0;
  if (!curve.ReachOf(inputs.age, inputs.error, &first, &last)) return result;
  const size_t n = static_cast<size_t>(last - first) + 1;
  result.first_year = first;
  result.probability.resize(n);
  const double total =
      Likelihoods(curve.AgesFrom(first), curve.SigmaSquaresFrom(first), n, inputs.age,
                  inputs.error * inputs.error, result.probability.data());
  if (!(total > 0)) {
    result.probability.clear();
    return result;
  }
  const double inverse_total = 1 / total;
  for (double& p : result.probability) p *= inverse_total;
  result.median = first + static_cast<int32_t>(MedianIndex(result.probability));
  result.hpd68 = RangeBySorting(result.probability, first, kLevel68);
  result.hpd95 = RangeBySorting(result.probability, first, kLevel95);
  result.found = true;
  return result;
}

}  // namespace kal::definition

#endif  // KAL_TESTS_CORE_STANDARD_DEFINITION_H_
