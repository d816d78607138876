/*
 * Builds derived calibration curves year by year from two AnnualCurves: a mix that weights
 * atmospheric ages and Delta R-shifted marine ages by the marine fraction, and a join that takes
 * one curve up to a seam year and the other after it. Both keep to years the inputs can supply,
 * fill plain vectors of ages and sigmas counted from the first year, and hand them to
 * AnnualCurveFromValues for the result.
 */
#include "core/mixed_curve.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace kal {

Result<void> CheckMarineMix(const MarineMix& mix) {
  // Finiteness is tested before the range tests because every comparison with NaN is false, so a
  // NaN fraction would pass the range tests.
  if (!std::isfinite(mix.fraction) || !std::isfinite(mix.fraction_error) ||
      !std::isfinite(mix.delta_r) || !std::isfinite(mix.delta_r_error)) {
    return Error{"the marine fraction, Delta R and their errors must be finite numbers"};
  }
  if (mix.fraction < 0 || mix.fraction > 1) {
    return Error{"the marine fraction must lie between 0 and 1"};
  }
  if (mix.fraction_error < 0) return Error{"the marine fraction's error must be 0 or more"};
  if (mix.delta_r_error < 0) return Error{"the error of Delta R must be 0 or more"};
  return {};
}

Result<AnnualCurve> MixedCurve(const AnnualCurve& atmospheric, const AnnualCurve& marine,
                               const MarineMix& mix) {
  if (auto checked = CheckMarineMix(mix); !checked) return Error{checked.error()};
  // Only the overlap is mixed, and fewer than two shared years is refused: atmospheric 0..55000
  // with marine 0..50000 gives years 0..50000.
  const int32_t first = std::max(atmospheric.FirstYear(), marine.FirstYear());
  const int32_t last = std::min(atmospheric.LastYear(), marine.LastYear());
  if (last - first < 1) return Error{"the atmospheric and the marine curve share no years"};
  const auto n = static_cast<size_t>(last - first + 1);
  std::vector<double> ages(n), sigmas(n);
  const double p = mix.fraction;
  const double q = 1 - p;
  const double e2 = mix.fraction_error * mix.fraction_error;
  const double delta_r_variance = mix.delta_r_error * mix.delta_r_error;
  for (size_t i = 0; i < n; ++i) {
    const int32_t y = first + static_cast<int32_t>(i);
    const double a = atmospheric.Age(y);
    const double m = marine.Age(y) + mix.delta_r;
    const double sigma_a = atmospheric.SigmaOf(y);
    const double sigma_m = marine.SigmaOf(y);
    // The uncertainty of P acts on the marine-minus-atmospheric gap: with E = 0.1 and a gap of 400
    // years it adds 40 years in quadrature.
    const double gap = m - a;
    ages[i] = q * a + p * m;
    sigmas[i] = std::sqrt(q * q * (sigma_a * sigma_a) +
                          p * p * (sigma_m * sigma_m + delta_r_variance) + gap * gap * e2);
  }
  return AnnualCurveFromValues(first, std::move(ages), std::move(sigmas));
}

Result<AnnualCurve> JoinedCurve(const AnnualCurve& before, const AnnualCurve& after,
                                int32_t last_before) {
  // The seam year must lie inside the earlier curve, and the later curve must start by the next
  // year and run past the seam, so the loop never asks either curve for a year it lacks.
  if (before.LastYear() < last_before || before.FirstYear() > last_before) {
    return Error{"the earlier curve does not reach the year " + std::to_string(last_before)};
  }
  if (after.FirstYear() > last_before + 1 || after.LastYear() <= last_before) {
    return Error{"the later curve does not begin by the year " + std::to_string(last_before + 1)};
  }
  const auto n = static_cast<size_t>(after.LastYear() - before.FirstYear() + 1);
  std::vector<double> ages, sigmas;
  ages.reserve(n);
  sigmas.reserve(n);
  for (int32_t y = before.FirstYear(); y <= after.LastYear(); ++y) {
    // Years up to last_before come from `before`, later ones from `after`; where the curves
    // overlap, everything beyond the seam is taken from `after`.
    const AnnualCurve& from = y <= last_before ? before : after;
    ages.push_back(from.Age(y));
    sigmas.push_back(from.SigmaOf(y));
  }
  return AnnualCurveFromValues(before.FirstYear(), std::move(ages), std::move(sigmas));
}

}  // namespace kal
