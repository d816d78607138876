#include "core/date_combination.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace kal {
namespace {

// The 5% points of chi-square as statistical tables print them.
TEST(ChiSquareQuantile, AgreesWithTheTables) {
  const struct {
    int df;
    double point;
  } table[] = {{1, 3.841459},   {2, 5.991465},   {3, 7.814728},   {4, 9.487729},    {5, 11.070498},
               {10, 18.307038}, {20, 31.410433}, {30, 43.772972}, {100, 124.342113}};
  for (const auto& row : table) {
    EXPECT_NEAR(ChiSquareQuantile(0.95, row.df), row.point, 5e-7) << row.df;
    EXPECT_NEAR(ChiSquareDistribution(row.point, row.df), 0.95, 1e-7) << row.df;
  }
  // Other levels: the 1% and 50% points.
  EXPECT_NEAR(ChiSquareQuantile(0.99, 1), 6.634897, 5e-7);
  EXPECT_NEAR(ChiSquareQuantile(0.5, 2), 1.386294, 5e-7);  // 2 ln 2
  // Many degrees: the distribution's mean df, its 95% point about
  // df + 1.645 sqrt(2 df).
  EXPECT_NEAR(ChiSquareQuantile(0.95, 10000), 10233.7489, 1e-3);
}

// Worked by hand: weights 1/e^2, the mean sum(a w) / sum(w), its error
// 1 / sqrt(sum(w)), T = sum((a - mean)^2 w).
TEST(CombineDates, HandWorkedTables) {
  const struct {
    const char* what;
    std::vector<Measurement> dates;
    double age, error, t;
    double tolerance;  // 0: equal to within four units in the last place
    int df;
    double critical;  // chi-square's 95% point for df degrees
    bool passes;
  } cases[] = {
      // Four dates of equal error: the mean is the plain mean, its error
      // 40 / sqrt(4) = 20, T = (75^2 + 25^2 + 25^2 + 75^2) / 40^2 = 7.8125,
      // just under chi-square's 7.8147 for 3 degrees: they pass.
      {"equal errors",
       {{2450, 40}, {2500, 40}, {2550, 40}, {2600, 40}},
       2525,
       20,
       7.8125,
       0,
       3,
       7.814728,
       true},
      // Unequal errors: sum(w) = 1/900 + 1/1600 + 1/625 = 0.00333611..., the
      // mean 3602730/1201 = 2999.7752, its error 17.3133, T = 2.20233.
      {"unequal errors",
       {{3000, 30}, {3050, 40}, {2980, 25}},
       3602730.0 / 1201,
       17.313295704743,
       2.20233139050791,
       1e-9,
       2,
       5.991465,
       true},
      // 200 years apart at 30 each: T = 2 x 100^2 / 30^2 = 22.2 > 3.84: they fail.
      {"200 years apart",
       {{3000, 30}, {3200, 30}},
       3100,
       30 / std::sqrt(2.0),
       200.0 / 9,
       1e-12,
       1,
       3.841459,
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto combined = CombineDates(c.dates);
    ASSERT_TRUE(combined);
    if (c.tolerance == 0) {
      EXPECT_DOUBLE_EQ(combined->pooled.age, c.age);
      EXPECT_DOUBLE_EQ(combined->pooled.error, c.error);
      EXPECT_DOUBLE_EQ(combined->t, c.t);
    } else {
      EXPECT_NEAR(combined->pooled.age, c.age, c.tolerance);
      EXPECT_NEAR(combined->pooled.error, c.error, c.tolerance);
      EXPECT_NEAR(combined->t, c.t, c.tolerance);
    }
    EXPECT_EQ(combined->df, c.df);
    EXPECT_NEAR(combined->critical, c.critical, 5e-7);
    EXPECT_EQ(combined->passes, c.passes);
  }
}

TEST(CombineDates, OneDateIsItselfAndNothingIsTested) {
  const std::vector<Measurement> dates = {{2500, 50}};
  const auto combined = CombineDates(dates);
  ASSERT_TRUE(combined);
  EXPECT_EQ(combined->pooled.age, 2500);
  EXPECT_EQ(combined->pooled.error, 50);
  EXPECT_EQ(combined->df, 0);
  EXPECT_EQ(combined->t, 0);
  EXPECT_TRUE(combined->passes);
}

TEST(CombineDates, RefusesNoDatesAndBadErrors) {
  EXPECT_FALSE(CombineDates({}));
  const std::vector<Measurement> zero = {{2500, 50}, {2500, 0}};
  EXPECT_FALSE(CombineDates(zero));
  const std::vector<Measurement> nan = {{NAN, 50}};
  EXPECT_FALSE(CombineDates(nan));
}

}  // namespace
}  // namespace kal
