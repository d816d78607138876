#include "core/summed_distribution.h"

#include <gtest/gtest.h>

#include <vector>

namespace kal {
namespace {

std::vector<double> ValuesOf(const SummedDistribution& sum) {
  return {sum.Values().begin(), sum.Values().end()};
}

TEST(SummedDistribution, AddsYearByYearAndGrowsEitherWay) {
  SummedDistribution sum;
  EXPECT_TRUE(sum.empty());
  EXPECT_EQ(sum.At(3), 0);
  const std::vector<double> a = {1, 2}, b = {3}, c = {0.5, 0.5, 0.5};
  sum.Add(10, a);
  sum.Add(5, b);
  sum.Add(10, c, 2);  // weighted
  EXPECT_EQ(sum.FirstYear(), 5);
  EXPECT_EQ(sum.LastYear(), 12);
  EXPECT_EQ(ValuesOf(sum), (std::vector<double>{3, 0, 0, 0, 0, 2, 3, 1}));
  EXPECT_EQ(sum.At(4), 0);
  EXPECT_EQ(sum.At(11), 3);
  EXPECT_EQ(sum.At(13), 0);

  SummedDistribution other;
  other.Add(-3, b);
  other.Add(sum);
  EXPECT_EQ(other.FirstYear(), -3);
  EXPECT_EQ(other.At(-3), 3);
  EXPECT_EQ(other.At(10), 2);
  sum.Clear();
  EXPECT_TRUE(sum.empty());
  sum.Add(7, b);
  EXPECT_EQ(ValuesOf(sum), (std::vector<double>{3}));
}

// Dates arriving in order of age, each a year further: the sum's memory
// grows in steps, and every value lands in its year.
TEST(SummedDistribution, GrowsStepByStep) {
  SummedDistribution sum;
  const std::vector<double> one = {1};
  for (int32_t y = 0; y < 5000; ++y) sum.Add(y % 2 == 0 ? y : -y, one);
  EXPECT_EQ(sum.FirstYear(), -4999);
  EXPECT_EQ(sum.LastYear(), 4998);
  double total = 0;
  for (double v : sum.Values()) total += v;
  EXPECT_EQ(total, 5000);
}

TEST(RunningMean, CentredWindowsCountYearsBeyondAsZero) {
  const std::vector<double> spike = {0, 0, 3, 0, 0};
  EXPECT_EQ(RunningMean(spike, 1), spike);
  EXPECT_EQ(RunningMean(spike, 3), (std::vector<double>{0, 1, 1, 1, 0}));
  // An even window reaches one year further toward the present.
  EXPECT_EQ(RunningMean(spike, 2), (std::vector<double>{0, 1.5, 1.5, 0, 0}));
  EXPECT_EQ(RunningMean(spike, 5), (std::vector<double>{0.6, 0.6, 0.6, 0.6, 0.6}));
  const std::vector<double> edge = {3, 0, 0};
  EXPECT_EQ(RunningMean(edge, 3), (std::vector<double>{1, 1, 0}));
  // A window wider than the values.
  EXPECT_EQ(RunningMean(edge, 11), (std::vector<double>{3.0 / 11, 3.0 / 11, 3.0 / 11}));
  EXPECT_TRUE(RunningMean({}, 3).empty());
}

TEST(RunningMean, NeverDriftsBelowZero) {
  std::vector<double> values(20000, 0.0);
  values[100] = 1e6;
  values[101] = 1e-9;
  const std::vector<double> mean = RunningMean(values, 7);
  for (double v : mean) EXPECT_GE(v, 0);
  EXPECT_EQ(mean[5000], 0);
}

// By hand: site 0 has medians 500, 550 and 700 BC years (signed -499, -549,
// -699); with a width of 100 the two younger ones share a bin, the oldest is
// alone; site 1's two dates are 150 years apart; a date without a site is a
// bin of its own even where its median matches another's.
TEST(BinDates, SitesAndMediansWithinTheWidth) {
  const std::vector<uint32_t> sites = {0, 1, 0, kNoSite, 0, 1};
  const std::vector<int32_t> medians = {-499, -1000, -549, -499, -699, -850};
  const DateBins bins = BinDates(sites, medians, 100);
  // Bins numbered in order of their first date: date 0 (site 0, -549/-499),
  // date 1 (site 1, -1000), date 3 (no site), date 4 (site 0, -699), date 5.
  EXPECT_EQ(bins.bin_of, (std::vector<uint32_t>{0, 1, 0, 2, 3, 4}));
  EXPECT_EQ(bins.sizes, (std::vector<uint32_t>{2, 1, 1, 1, 1}));
  // A bin opens at its oldest median and reaches `width` years younger,
  // the width included.
  const std::vector<uint32_t> one_site = {0, 0, 0};
  const std::vector<int32_t> chain = {0, 100, 200};
  EXPECT_EQ(BinDates(one_site, chain, 100).bin_of, (std::vector<uint32_t>{0, 0, 1}));
  EXPECT_EQ(BinDates(one_site, chain, 99).bin_of, (std::vector<uint32_t>{0, 1, 2}));
  EXPECT_EQ(BinDates(one_site, chain, 200).sizes, (std::vector<uint32_t>{3}));
}

}  // namespace
}  // namespace kal
