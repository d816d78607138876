/*
 * Tests the axis helpers: choosing a tick step from the 1, 2, 5 series, stepping up the series and
 * picking a minor step, placing and labelling ticks on a year axis in the BC/AD, cal BP and signed
 * conventions, widening a year span outward to the step, and placing ticks on a plain number axis.
 */
#include "figure/axis_ticks.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kal {
namespace {

// 1000 years over 10 ticks fit a step of 100 exactly, while 1001 needs 200; a zero or negative
// extent gives 1.
TEST(NiceStep, SmallestTidyStepThatFits) {
  const struct {
    double extent;
    int max_ticks;
    double step;
  } cases[] = {
      {1000, 10, 100}, {1001, 10, 200},   {900, 6, 200}, {2000, 6, 500}, {3, 10, 1},
      {0.5, 10, 1},    {45000, 8, 10000}, {7, 2, 5},     {0, 5, 1},      {-3, 5, 1},
  };
  for (const auto& c : cases) {
    EXPECT_DOUBLE_EQ(NiceStep(c.extent, c.max_ticks), c.step) << c.extent << "/" << c.max_ticks;
  }
  // With a third argument of 0.1 a step below 1 is returned, where an extent of 0.5 alone gave 1.
  EXPECT_DOUBLE_EQ(NiceStep(1, 10, 0.1), 0.1);
}

TEST(NiceStep, NextAndMinorSteps) {
  const double steps[] = {1, 2, 5, 10, 20, 50, 100};
  for (size_t i = 0; i + 1 < std::size(steps); ++i) {
    EXPECT_DOUBLE_EQ(NextNiceStep(steps[i]), steps[i + 1]);
  }
  EXPECT_DOUBLE_EQ(MinorStep(100), 20);
  EXPECT_DOUBLE_EQ(MinorStep(200), 100);
  EXPECT_DOUBLE_EQ(MinorStep(500), 100);
  EXPECT_DOUBLE_EQ(MinorStep(2), 1);
  // A major step of 1 year leaves no room for a minor tick, so 0 stands for none.
  EXPECT_DOUBLE_EQ(MinorStep(1), 0);  // no year between
  EXPECT_DOUBLE_EQ(MinorStep(5), 1);
}

std::vector<std::string> Labels(const std::vector<Tick>& ticks) {
  std::vector<std::string> labels;
  for (const Tick& tick : ticks) labels.push_back(tick.label);
  return labels;
}

std::vector<double> Positions(const std::vector<Tick>& ticks) {
  std::vector<double> positions;
  for (const Tick& tick : ticks) positions.push_back(tick.position);
  return positions;
}

// Across year 0 on a BC/AD axis: 200 BC is signed year -199, the era's
// boundary is AD 1, and AD 100 is year 100.
TEST(CalendarTicks, BcAdAxisAcrossTheEra) {
  const auto ticks = CalendarTicks(-250, 150, YearStyle::kBcAd, 100);
  EXPECT_EQ(Labels(ticks), (std::vector<std::string>{"200 BC", "100 BC", "AD 1", "AD 100"}));
  EXPECT_EQ(Positions(ticks), (std::vector<double>{-199, -99, 1, 100}));
}

TEST(CalendarTicks, CalBpAndSignedAxes) {
  // Cal BP counts backwards; the ticks still run from the older year.
  const auto bp = CalendarTicks(-800, -500, YearStyle::kCalBp, 100);
  EXPECT_EQ(Labels(bp), (std::vector<std::string>{"2700", "2600", "2500"}));
  EXPECT_EQ(Positions(bp), (std::vector<double>{-750, -650, -550}));
  const auto signed_years = CalendarTicks(-150, 150, YearStyle::kSigned, 100);
  EXPECT_EQ(Labels(signed_years), (std::vector<std::string>{"-100", "0", "100"}));
  EXPECT_EQ(Positions(signed_years), (std::vector<double>{-100, 0, 100}));
  // An empty range gives no ticks.
  EXPECT_TRUE(CalendarTicks(10, 5, YearStyle::kSigned, 1).empty());
  EXPECT_TRUE(CalendarTicks(-50000, 1950, YearStyle::kSigned, 1).empty());  // too many
}

TEST(CalendarTicks, SpansWidenOutwardToTheStep) {
  // 789 BC .. 465 BC widen to 800 BC .. 400 BC.
  const YearSpan bc = RoundedOutward({-788, -464}, YearStyle::kBcAd, 100);
  EXPECT_EQ(bc.first, -799);
  EXPECT_EQ(bc.last, -399);
  // 2738 .. 2414 cal BP widen to 2800 .. 2400 cal BP.
  const YearSpan bp = RoundedOutward({-788, -464}, YearStyle::kCalBp, 100);
  // Cal BP widening works on multiples of the step in cal BP, not in signed years: the bounds are
  // years -850 and -450.
  EXPECT_EQ(bp.first, -850);
  EXPECT_EQ(bp.last, -450);
  // 3 BC .. AD 5 with a step of 10: 10 BC .. AD 10.
  const YearSpan across = RoundedOutward({-2, 5}, YearStyle::kBcAd, 10);
  EXPECT_EQ(across.first, -9);
  EXPECT_EQ(across.last, 10);
}

TEST(NumberTicks, MultiplesInsideTheRange) {
  // Only multiples of the step inside the range: 2050 .. 2810 by 200 gives 2200 to 2800, never
  // 2000.
  const auto ticks = NumberTicks(2050, 2810, 200);
  EXPECT_EQ(Labels(ticks), (std::vector<std::string>{"2200", "2400", "2600", "2800"}));
  EXPECT_EQ(Labels(NumberTicks(-250, 100, 100)),
            (std::vector<std::string>{"-200", "-100", "0", "100"}));
  // A billion ticks are too many, so the list is empty, as it is for a reversed range.
  EXPECT_TRUE(NumberTicks(0, 1e9, 1).empty());
  EXPECT_TRUE(NumberTicks(10, 0, 1).empty());
}

}  // namespace
}  // namespace kal
