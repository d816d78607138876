/*
 * Checks MixedCurve, which blends a land and a marine curve year by year using a marine fraction
 * and a Delta R, and JoinedCurve, which splices two curves at a seam year. Each returns either a
 * curve or an error message.
 */
#include "core/mixed_curve.h"

#include <gtest/gtest.h>

#include <cmath>

namespace kal {
namespace {

// Builds a curve that holds one age and one sigma for every year from first_year to last_year
// inclusive: -100 to 1950 gives 2051 years.
AnnualCurve Flat(int32_t first_year, int32_t last_year, double age, double sigma) {
  const auto n = static_cast<size_t>(last_year - first_year + 1);
  return AnnualCurveFromValues(first_year, std::vector<double>(n, age),
                               std::vector<double>(n, sigma))
      .value();
}

// The mix worked by hand: A = 100 +- 10, M = 500 +- 20, Delta R = 50 +- 10,
// P = 0.25 +- 0.1. Age 0.75 x 100 + 0.25 x 550 = 212.5; sigma^2 = 0.5625 x
// 100 + 0.0625 x (400 + 100) + 450^2 x 0.01 = 56.25 + 31.25 + 2025 = 2112.5.
// Over the years both curves cover only.
TEST(MixedCurve, FollowsTheFormulaOverTheSharedYears) {
  const AnnualCurve land = Flat(-100, 1950, 100, 10);
  const AnnualCurve sea = Flat(0, 2000, 500, 20);
  const auto mixed = MixedCurve(
      land, sea, {.fraction = 0.25, .fraction_error = 0.1, .delta_r = 50, .delta_r_error = 10});
  ASSERT_TRUE(mixed.ok()) << mixed.error();
  // Land covers -100 to 1950 and sea covers 0 to 2000, so the mix spans their overlap, 0 to 1950.
  EXPECT_EQ(mixed->FirstYear(), 0);
  EXPECT_EQ(mixed->LastYear(), 1950);
  EXPECT_DOUBLE_EQ(mixed->Age(1000), 212.5);
  EXPECT_DOUBLE_EQ(mixed->SigmaOf(1000), std::sqrt(2112.5));

  const struct {
    MarineMix mix;
    const char* message;
  } refused[] = {
      {{.fraction = -0.1}, "the marine fraction must lie between 0 and 1"},
      {{.fraction = 1.01}, "the marine fraction must lie between 0 and 1"},
      {{.fraction = 0.5, .fraction_error = -1}, "the marine fraction's error must be 0 or more"},
      {{.fraction = 0.5, .delta_r_error = -1}, "the error of Delta R must be 0 or more"},
      {{.fraction = NAN}, "the marine fraction, Delta R and their errors must be finite numbers"},
  };
  for (const auto& c : refused) {
    const auto made = MixedCurve(land, sea, c.mix);
    ASSERT_FALSE(made.ok()) << c.message;
    // The whole message must match. A NaN fraction gets the finiteness message, not the range
    // message.
    EXPECT_EQ(made.error(), c.message);
  }
  // Years -100 to 0 and 1 to 100 share no year, so there is nothing to mix.
  EXPECT_FALSE(MixedCurve(Flat(-100, 0, 1, 1), Flat(1, 100, 1, 1), {.fraction = 0.5}).ok());
}

TEST(JoinedCurve, TheEarlierCurveUpToTheSeamThenTheLater) {
  const AnnualCurve before = Flat(-100, 1950, 200, 10);
  const AnnualCurve after = Flat(1950, 2019, -500, 8);
  const auto joined = JoinedCurve(before, after, 1950);
  ASSERT_TRUE(joined.ok()) << joined.error();
  EXPECT_EQ(joined->FirstYear(), -100);
  EXPECT_EQ(joined->LastYear(), 2019);
  // The seam year itself still takes the earlier curve's values.
  EXPECT_EQ(joined->Age(1950), 200);
  EXPECT_EQ(joined->Age(1951), -500);
  EXPECT_EQ(joined->SigmaOf(1951), 8);
  EXPECT_EQ(joined->YoungestAgeYear(), 2019);
  // Refused when the earlier curve stops before the seam. Also refused when the later curve starts
  // after seam + 1, which here would leave 1951 to 1959 uncovered.
  EXPECT_FALSE(JoinedCurve(Flat(-100, 1900, 200, 10), after, 1950).ok());
  EXPECT_FALSE(JoinedCurve(before, Flat(1960, 2019, -500, 8), 1950).ok());
}

}  // namespace
}  // namespace kal
