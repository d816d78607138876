// Curves made from other curves, for the standard method: a pre-bomb curve
// joined to a post-bomb one, and an atmospheric curve mixed with a marine
// one for samples that took part of their carbon from the sea (mixed diets,
// estuaries). Each is an AnnualCurve like any other, built once and only read
// afterwards.
#ifndef KAL_CORE_MIXED_CURVE_H_
#define KAL_CORE_MIXED_CURVE_H_

#include "core/annual_curve.h"
#include "core/result.h"

namespace kal {

// The marine share of a sample's carbon and the marine curve's local offset.
struct MarineMix {
  double fraction = 0;        // P, 0..1
  double fraction_error = 0;  // E, one sigma, 0 or more
  double delta_r = 0;         // Delta R, added to the marine curve's ages
  double delta_r_error = 0;   // its one sigma, 0 or more
};

// Whether a mix can be made, or why not: P outside 0..1, a negative error, a
// value not finite.
Result<void> CheckMarineMix(const MarineMix& mix);

// The mixed curve over the years both curves cover: for each year, with A,
// sigma_A the atmospheric curve's age and sigma and M, sigma_M the marine
// curve's,
//   age   = (1 - P) A + P (M + Delta R)
//   sigma = sqrt((1 - P)^2 sigma_A^2 + P^2 (sigma_M^2 + sigma_DeltaR^2)
//                + (M + Delta R - A)^2 E^2).
// P = 0 gives the atmospheric curve and P = 1 with E = 0 the marine curve
// shifted by Delta R, to the last bit.
Result<AnnualCurve> MixedCurve(const AnnualCurve& atmospheric, const AnnualCurve& marine,
                               const MarineMix& mix);

// `before` up to the year `last_before` and `after` from the year after it
// on: a pre-bomb curve that reaches cal BP 0 followed by a post-bomb one
// (last_before 1950). Both must cover the years next to the seam.
Result<AnnualCurve> JoinedCurve(const AnnualCurve& before, const AnnualCurve& after,
                                int32_t last_before);

}  // namespace kal

#endif  // KAL_CORE_MIXED_CURVE_H_
