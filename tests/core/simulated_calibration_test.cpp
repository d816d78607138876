#include "core/simulated_calibration.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "core/standard_calibration.h"
#include "core/straight_line.h"
#include "data/curves.h"
#include "named_curves.h"

namespace kal {
namespace {

const AnnualCurve& IntCal20() { return kal::testing::StandardIntCal20().annual(); }

// A simulated date's distribution is the standard method's within its reach,
// to single precision: the curve's ages in floats are within half a thousandth of a
// year at 2,500 BP and 4 thousandths at 40,000 BP, which moves a year's
// likelihood by up to some 1e-5 of itself.
TEST(SimulatedCalibrator, GivesTheStandardMethodsDistribution) {
  const SimulationCurve curve(IntCal20());
  SimulatedCalibrator calibrator;
  const struct {
    double age, error;
  } dates[] = {{2500, 50}, {2450.7, 20}, {11000, 120}, {40000, 400}, {150, 30}, {45000, 500}};
  for (const auto& date : dates) {
    StandardResult standard;
    CalibrateStandard(IntCal20(), {date.age, date.error}, standard);
    ASSERT_TRUE(standard.found);
    const int32_t first = standard.first_year - 100;
    std::vector<float> sum(standard.probability.size() + 200, 0.0f);
    ASSERT_TRUE(calibrator.Add(curve, date.age, date.error, true, first, sum));
    double total = 0, peak = 0;
    for (double p : standard.probability) peak = std::max(peak, p);
    for (size_t i = 0; i < sum.size(); ++i) {
      total += sum[i];
      const int32_t year = first + static_cast<int32_t>(i);
      const double expected =
          year < standard.first_year ||
                  year >= standard.first_year + static_cast<int32_t>(standard.probability.size())
              ? 0
              : standard.probability[static_cast<size_t>(year - standard.first_year)];
      // Beyond the reach of 5 combined sigmas the standard method still has
      // years, each below 4e-6 of the peak; the simulated date leaves them out.
      if (sum[i] == 0 && expected < 4e-6 * peak) continue;
      EXPECT_NEAR(sum[i], expected, 3e-5 * expected + 2e-7 * peak) << date.age << " " << year;
    }
    EXPECT_NEAR(total, 1, 1e-5) << date.age;
  }
}

// Every width adds the same bits.
TEST(SimulatedCalibrator, EveryWidthGivesTheSameBits) {
  const SimulationCurve curve(IntCal20());
  SimulatedCalibrator widest(SimulationLanes::kWidest), eight(SimulationLanes::kEight),
      four(SimulationLanes::kFour);
  std::vector<float> a(60000, 0.0f), b(60000, 0.0f), c(60000, 0.0f);
  const int32_t first = IntCal20().FirstYear();
  for (int i = 0; i < 300; ++i) {
    const double age = 150 + i * 151.37;
    const double error = 15 + (i * 7) % 480;
    const bool normalised = i % 3 != 0;
    EXPECT_EQ(widest.Add(curve, age, error, normalised, first, a),
              eight.Add(curve, age, error, normalised, first, b));
    four.Add(curve, age, error, normalised, first, c);
  }
  EXPECT_EQ(std::memcmp(a.data(), b.data(), a.size() * sizeof(float)), 0);
  EXPECT_EQ(std::memcmp(a.data(), c.data(), a.size() * sizeof(float)), 0);
}

// Unnormalised, each year gets the measurement's density at the year's age:
// on a straight line of slope 1 they add up to 1 (a year per radiocarbon
// year), and a year's value is the Gaussian's.
TEST(SimulatedCalibrator, UnnormalisedGivesTheDensity) {
  const SimulationCurve curve(testing::StraightLineAnnual());
  SimulatedCalibrator calibrator;
  std::vector<float> sum(4000, 0.0f);
  const int32_t first = 1950 - 4000;  // cal BP 4000
  ASSERT_TRUE(calibrator.Add(curve, 2500, 40, false, first, sum));
  double total = 0;
  for (float v : sum) total += v;
  EXPECT_NEAR(total, 1, 1e-5);
  const double s = 50;  // sqrt(40^2 + 30^2)
  const size_t at = static_cast<size_t>(1950 - 2500 - first);
  EXPECT_NEAR(sum[at], 1 / (std::sqrt(2 * M_PI) * s), 1e-8);
  EXPECT_NEAR(sum[at + 50], std::exp(-0.5) / (std::sqrt(2 * M_PI) * s), 1e-8);
}

// The sum's own years only: a date half outside adds half.
TEST(SimulatedCalibrator, LeavesOutTheYearsBeyondTheSum) {
  const SimulationCurve curve(testing::StraightLineAnnual());
  SimulatedCalibrator calibrator;
  std::vector<float> sum(1000, 0.0f);
  const int32_t centre = 1950 - 2500;
  ASSERT_TRUE(calibrator.Add(curve, 2500, 40, true, centre, sum));
  double total = 0;
  for (float v : sum) total += v;
  EXPECT_NEAR(total, 0.5 + 0.5 * 0.008, 0.01);
  // Far beyond the curve: nothing within reach.
  EXPECT_FALSE(calibrator.Add(curve, 90000, 40, true, centre, sum));
}

}  // namespace
}  // namespace kal
