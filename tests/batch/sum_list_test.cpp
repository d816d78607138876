#include "batch/sum_list.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "batch/list_fixtures.h"
#include "batch/sum_significance.h"
#include "core/calendar_years.h"
#include "core/random_draws.h"
#include "data/curves.h"
#include "named_curves.h"

namespace kal::batch {
namespace {

using kal::testing::StandardIntCal20;
using testing::SourceOf;

SumResult Sum(const std::string& list, SumOptions options = {}) {
  RowCurves curves(StandardIntCal20(), "intcal20", CurveUse::kStandardMethod);
  return RunSumList(SourceOf(list), curves, options);
}

StandardResult Calibrated(double age, double error) {
  StandardResult result;
  CalibrateStandard(StandardIntCal20().annual(), {age, error}, result);
  return result;
}

// Per year, the given results' probabilities times their weights, added in
// the order given, as the sum adds them.
std::vector<double> Expected(const SummedDistribution& sum,
                             const std::vector<std::pair<const StandardResult*, double>>& dates) {
  std::vector<double> values(sum.Values().size(), 0.0);
  for (const auto& [result, weight] : dates) {
    for (size_t i = 0; i < result->probability.size(); ++i) {
      const int64_t k = result->first_year + static_cast<int64_t>(i) - sum.FirstYear();
      values[static_cast<size_t>(k)] +=
          weight == 1 ? result->probability[i] : weight * result->probability[i];
    }
  }
  return values;
}

TEST(RunSumList, TwoDatesSumToTheirDistributionsToTheLastBit) {
  const SumResult sum = Sum("id,age,error\nA,2500,50\nB,3000,30\n");
  ASSERT_EQ(sum.outcome.end, ListEnd::kEveryRow) << sum.outcome.message;
  EXPECT_EQ(sum.dates, 2u);
  const StandardResult a = Calibrated(2500, 50), b = Calibrated(3000, 30);
  EXPECT_EQ(sum.sum.FirstYear(), std::min(a.first_year, b.first_year));
  const std::vector<double> expected = Expected(sum.sum, {{&a, 1}, {&b, 1}});
  ASSERT_EQ(sum.sum.Values().size(), expected.size());
  EXPECT_EQ(std::memcmp(sum.sum.Values().data(), expected.data(), expected.size() * sizeof(double)),
            0);
  double total = 0;
  for (double v : sum.sum.Values()) total += v;
  EXPECT_NEAR(total, 2, 1e-12);
}

// Unnormalised, each date counts as its measurement's density at the
// curve's age of each year: on the Hallstatt plateau more than 1, on a
// steep stretch less.
TEST(RunSumList, UnnormalisedAddsTheDensities) {
  SumOptions options;
  options.normalised = false;
  const SumResult sum = Sum("age,error\n2450,30\n", options);
  const StandardResult plateau = Calibrated(2450, 30);
  const std::vector<double> expected = Expected(sum.sum, {{&plateau, DensityFactor(plateau)}});
  for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(sum.sum.Values()[i], expected[i]);
  double total = 0;
  for (double v : sum.sum.Values()) total += v;
  EXPECT_GT(total, 1.5);  // the plateau: some 300 years for a span of 200 radiocarbon years
  // The density of the peak year, by hand from the curve.
  const AnnualCurve& curve = StandardIntCal20().annual();
  const int32_t peak = plateau.median;
  const double s2 = 30.0 * 30 + curve.SigmaOf(peak) * curve.SigmaOf(peak);
  const double d = 2450 - curve.Age(peak);
  EXPECT_NEAR(sum.sum.At(peak), std::exp(-d * d / (2 * s2)) / std::sqrt(2 * M_PI * s2), 1e-12);
}

TEST(RunSumList, SameBitsForAnyNumberOfWorkers) {
  RandomStream random(5, 0);
  std::string list = "age,error\n";
  for (int i = 0; i < 9000; ++i) {  // three blocks of rows
    list += std::to_string(300 + random.Below(40000)) + "," +
            std::to_string(20 + random.Below(300)) + "\n";
  }
  SumOptions one, three;
  three.jobs = 3;
  const SumResult a = Sum(list, one), b = Sum(list, three);
  ASSERT_EQ(a.sum.Values().size(), b.sum.Values().size());
  EXPECT_EQ(a.sum.FirstYear(), b.sum.FirstYear());
  EXPECT_EQ(std::memcmp(a.sum.Values().data(), b.sum.Values().data(),
                        a.sum.Values().size() * sizeof(double)),
            0);
}

// By hand: A and B of one site have medians 500 cal BP or so apart; with
// a width wider than that they count as one, (A + B) / 2, and C of another
// site as itself.
TEST(RunSumList, BinsCountDatesOfASiteAsOne) {
  const std::string list =
      "id,age,error,site\nA,2500,50,Biskupin\nB,2600,40,Biskupin\nC,2550,30,Puck\n";
  const StandardResult a = Calibrated(2500, 50), b = Calibrated(2600, 40), c = Calibrated(2550, 30);
  SumOptions options;
  options.bin_column = "Site";
  options.bin_width = 1000;
  const SumResult wide = Sum(list, options);
  ASSERT_EQ(wide.outcome.end, ListEnd::kEveryRow) << wide.outcome.message;
  EXPECT_EQ(wide.bins, 2u);
  const std::vector<double> expected = Expected(wide.sum, {{&a, 0.5}, {&b, 0.5}, {&c, 1}});
  for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(wide.sum.Values()[i], expected[i]);
  // A width narrower than their medians' distance keeps them apart.
  ASSERT_GT(std::abs(a.median - b.median), 10);
  options.bin_width = std::abs(a.median - b.median) - 1;
  const SumResult narrow = Sum(list, options);
  EXPECT_EQ(narrow.bins, 3u);
  const std::vector<double> apart = Expected(narrow.sum, {{&a, 1}, {&b, 1}, {&c, 1}});
  for (size_t i = 0; i < apart.size(); ++i) EXPECT_EQ(narrow.sum.Values()[i], apart[i]);
}

TEST(RunSumList, BadRowsAreLeftOutAndSaid) {
  SumOptions options;
  options.kept_problems = 1;
  const SumResult sum = Sum("age,error\n2500,50\nn/a,50\n90000,50\n3000,30\n", options);
  EXPECT_EQ(sum.outcome.end, ListEnd::kSomeRowsFailed);
  EXPECT_EQ(sum.outcome.failed_rows, 2u);
  EXPECT_EQ(sum.dates, 2u);
  ASSERT_EQ(sum.problems.size(), 1u);
  EXPECT_EQ(sum.problems[0].line, 3u);
  EXPECT_NE(sum.problems[0].message.find("not an integer"), std::string::npos);

  SumOptions binned;
  binned.bin_column = "site";
  binned.bin_width = 100;
  EXPECT_EQ(Sum("age,error\n2500,50\n", binned).outcome.end, ListEnd::kNoColumn);
}

// A list whose dates come from the uniform model itself: calendar years
// drawn evenly, each made a measurement on the curve with its error.
std::string NullList(int dates, uint64_t seed, int32_t oldest_bp, int32_t youngest_bp,
                     double boom_share = 0, int32_t boom_bp = 0) {
  RandomStream random(seed, 99);
  const AnnualCurve& curve = StandardIntCal20().annual();
  std::string list = "age,error\n";
  for (int i = 0; i < dates; ++i) {
    int32_t cal_bp =
        youngest_bp +
        static_cast<int32_t>(random.Below(static_cast<uint32_t>(oldest_bp - youngest_bp + 1)));
    if (random.Uniform() < boom_share) cal_bp = boom_bp + static_cast<int32_t>(random.Below(100));
    const double error = 25 + random.Below(40);
    const double age = curve.Age(YearOfCalBp(cal_bp)) + error * random.Normal();
    list += std::to_string(std::lround(age)) + "," + std::to_string(static_cast<int>(error)) + "\n";
  }
  return list;
}

SignificanceResult TestOf(const SumResult& sum, uint64_t seed, int jobs, NullModel model,
                          int32_t oldest_bp, int32_t youngest_bp, uint32_t simulations = 200) {
  SignificanceOptions options;
  options.model = model;
  options.simulations = simulations;
  options.seed = seed;
  options.jobs = jobs;
  options.first_year = YearOfCalBp(oldest_bp);
  options.last_year = YearOfCalBp(youngest_bp);
  const auto first = static_cast<size_t>(options.first_year - sum.sum.FirstYear());
  const std::span<const double> observed = sum.sum.Values().subspan(
      first, static_cast<size_t>(options.last_year - options.first_year + 1));
  return RunSignificanceTest(sum, observed, options).value();
}

TEST(RunSignificanceTest, SameNumbersForASeedWhateverTheWorkers) {
  SumOptions options;
  options.keep_dates = true;
  const SumResult sum = Sum(NullList(300, 1, 6000, 2000), options);
  const SignificanceResult one = TestOf(sum, 11, 1, NullModel::kExponential, 5500, 2500, 60);
  const SignificanceResult two = TestOf(sum, 11, 2, NullModel::kExponential, 5500, 2500, 60);
  const SignificanceResult three = TestOf(sum, 11, 3, NullModel::kExponential, 5500, 2500, 60);
  EXPECT_EQ(one.low, two.low);
  EXPECT_EQ(one.high, two.high);
  EXPECT_EQ(one.p_value, two.p_value);
  EXPECT_EQ(one.low, three.low);
  EXPECT_EQ(one.high, three.high);
  const SignificanceResult other = TestOf(sum, 12, 2, NullModel::kExponential, 5500, 2500, 60);
  EXPECT_NE(one.high, other.high);
  // The band holds its share of simulations: the observed list, drawn from
  // the model, mostly inside it.
  size_t inside = 0;
  for (size_t y = 0; y < one.observed.size(); ++y) {
    inside += one.observed[y] >= one.low[y] && one.observed[y] <= one.high[y];
  }
  EXPECT_GT(static_cast<double>(inside) / static_cast<double>(one.observed.size()), 0.8);
}

// Under its own model a list is seldom found significant; a list with a
// strong boom is, and the boom's years lie above the band.
TEST(RunSignificanceTest, NullListsPassAndABoomDoesNot) {
  SumOptions options;
  options.keep_dates = true;
  for (uint64_t seed : {1, 2, 3}) {
    const SumResult sum = Sum(NullList(400, seed, 6500, 1500), options);
    const SignificanceResult test = TestOf(sum, seed, 2, NullModel::kUniform, 6000, 2000);
    EXPECT_GT(test.p_value, 0.05) << seed;
  }
  const SumResult boom = Sum(NullList(400, 4, 6500, 1500, 0.3, 4000), options);
  const SignificanceResult test = TestOf(boom, 4, 2, NullModel::kUniform, 6000, 2000);
  EXPECT_LT(test.p_value, 0.01);
  bool boom_above = false;
  for (const YearRun& run : test.above) {
    boom_above = boom_above || (run.from <= YearOfCalBp(4050) && run.to >= YearOfCalBp(4050));
  }
  EXPECT_TRUE(boom_above);
}

// One year tested: every simulation is scaled to the list's own total, so
// the band is the list's value itself, held to the band's precision: no
// departure, and no simulation strays less far than the list.
TEST(RunSignificanceTest, AYearTestedAloneIsNeverADeparture) {
  SumOptions options;
  options.keep_dates = true;
  const SumResult sum = Sum(NullList(50, 5, 4000, 2000), options);
  for (NullModel model : {NullModel::kUniform, NullModel::kExponential}) {
    const SignificanceResult test = TestOf(sum, 3, 2, model, 3000, 3000, 40);
    EXPECT_TRUE(test.above.empty());
    EXPECT_TRUE(test.below.empty());
    EXPECT_EQ(test.p_value, 1);
  }
}

}  // namespace
}  // namespace kal::batch
