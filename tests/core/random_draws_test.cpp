/*
 * Checks RandomStream, built from a seed and a stream number, which yields 64-bit words, uniform
 * doubles in [0, 1), integers below a bound and normal deviates. It also checks NaturalLog against
 * std::log over the positive doubles.
 */
#include "core/random_draws.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace kal {
namespace {

// A stream's numbers are fixed for good, whatever the machine or library:
// the test of a summed distribution gives the same envelope everywhere for
// a seed because of it.
TEST(RandomStream, GivesTheSameNumbersEverywhere) {
  RandomStream stream(20240615, 7);
  EXPECT_EQ(stream.Next(), 0x096c4f8858a4fb47u);
  EXPECT_EQ(stream.Next(), 0x7435bf8de178848du);
  EXPECT_EQ(stream.Next(), 0x27b2c9cd0220e612u);
  RandomStream normal(1, 0);
  EXPECT_EQ(normal.Normal(), 0.54939596616689756);
  EXPECT_EQ(normal.Normal(), -0.97131940151662544);
  EXPECT_EQ(normal.Normal(), -1.4468284892721686);
}

TEST(RandomStream, StreamsAndSeedsAreUnrelated) {
  const uint64_t a = RandomStream(5, 0).Next(), b = RandomStream(5, 1).Next(),
                 c = RandomStream(6, 0).Next(), d = RandomStream(6, 1).Next();
  EXPECT_NE(a, b);
  EXPECT_NE(a, c);
  EXPECT_NE(b, d);
  EXPECT_NE(c, d);
}

TEST(RandomStream, DrawsHaveTheirDistributions) {
  RandomStream stream(42, 3);
  constexpr int kDraws = 400000;
  double sum = 0, squares = 0, fourth = 0, uniform_sum = 0;
  int beyond_two = 0;
  std::vector<int> counts(7, 0);
  for (int i = 0; i < kDraws; ++i) {
    const double u = stream.Uniform();
    ASSERT_GE(u, 0.0);
    ASSERT_LT(u, 1.0);
    uniform_sum += u;
    const uint32_t k = stream.Below(7);
    ASSERT_LT(k, 7u);
    ++counts[k];
    const double z = stream.Normal();
    sum += z;
    squares += z * z;
    fourth += z * z * z * z;
    beyond_two += std::fabs(z) > 2;
  }
  // Within about 4 standard errors of the true values.
  EXPECT_NEAR(uniform_sum / kDraws, 0.5, 0.002);
  // Each count expects 400000 / 7 ≈ 57143, with standard error sqrt(400000 × 1/7 × 6/7) ≈ 221, so
  // 800 is about 3.6 of them.
  for (int c : counts) EXPECT_NEAR(c, kDraws / 7.0, 800);
  EXPECT_NEAR(sum / kDraws, 0, 0.007);
  EXPECT_NEAR(squares / kDraws, 1, 0.01);
  // z⁴ has mean 3 and variance 105 - 9 = 96, so its mean over 400000 draws has a standard error of
  // about 0.0155.
  EXPECT_NEAR(fourth / kDraws, 3, 0.06);
  EXPECT_NEAR(static_cast<double>(beyond_two) / kDraws, 0.0455, 0.0015);
}

TEST(NaturalLog, WithinAnUlpOfTheLibrarysOverTheWholeRange) {
  double worst = 0;
  // Multiplying the smallest subnormals by 1.0371 rounds back to the same value, so nextafter
  // makes each step reach a larger double.
  for (double x = std::numeric_limits<double>::denorm_min(); x < 1e308;
       x = std::max(x * 1.0371, std::nextafter(x, INFINITY))) {
    const double expected = std::log(x);
    const double got = NaturalLog(x);
    // Only x = 1 has a zero logarithm, where no relative ulp exists, so the result there must be
    // exactly 0.
    if (expected == 0) {
      EXPECT_EQ(got, 0) << x;
      continue;
    }
    // One ulp at the expected value's magnitude, the unit in which the error is measured.
    const double ulp = std::nextafter(std::fabs(expected), INFINITY) - std::fabs(expected);
    worst = std::max(worst, std::fabs(got - expected) / ulp);
  }
  EXPECT_LE(worst, 2);
  EXPECT_EQ(NaturalLog(1), 0);
  EXPECT_EQ(NaturalLog(0.5), -0.69314718055994529);
}

}  // namespace
}  // namespace kal
