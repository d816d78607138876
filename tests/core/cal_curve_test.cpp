#include "core/cal_curve.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kal {
namespace {

// Lists of n lines counting down from `start`, like a curve's ages.
std::string Countdown(int start, int n, const char* eol = "\n") {
  std::string text;
  for (int i = 0; i < n; ++i) text += std::to_string(start - i) + eol;
  return text;
}

TEST(LoadCurve, RunsOnFromListToListAndExtendsTheOldYears) {
  // Three lists placed from -22050 on, as the window's memos hand them over:
  // the first value 20265, the lists meeting at -12693/-12692 and -2408/-2407.
  const std::string first = Countdown(20265, 9358);
  const std::string second = Countdown(12569, 10285, "\r\n");
  const std::string third = Countdown(4379, 4903);
  const std::string_view lists[] = {first, second, third};
  const auto curve = LoadCurve(lists, -22050);
  ASSERT_TRUE(curve.ok()) << curve.error();

  const struct {
    int32_t year, age;
  } cases[] = {
      // The straight-line extension, exact halves to even.
      {-50000, 44498},
      {-45000, 40163},
      {-30000, 27158},
      {-24550, 22433},
      {-23550, 21565},
      {-22550, 20699},
      {-22052, 20267},
      {-22051, 20266},
      // The lists and their seams.
      {-22050, 20265},
      {-12693, 20265 - 9357},
      {-12692, 12569},
      {-2408, 12569 - 10284},
      {-2407, 4379},
      {1950, 4379 - (1950 + 2407)},
  };
  for (const auto& c : cases) EXPECT_EQ((*curve)[c.year], c.age) << c.year;
  // Values past 1950 are dropped; the line runs on to the table's first year.
  EXPECT_EQ(curve->LastYear(), 1950);
  EXPECT_EQ(curve->FirstYear(), CurveTable::kOldestYear);
  EXPECT_EQ((*curve)[-53050], 20265 + 26877);  // 867 x 31000 / 1000 = 26877
}

TEST(LoadCurve, AShortCurveHasNoValuesAfterItsEnd) {
  const std::string list = Countdown(300, 1945 + 50000);  // -50000 .. 1944
  const std::string_view lists[] = {list};
  const auto curve = LoadCurve(lists, -50000);
  ASSERT_TRUE(curve.ok()) << curve.error();
  EXPECT_TRUE(curve->HasValue(1944));
  EXPECT_FALSE(curve->HasValue(1945));
  EXPECT_TRUE(curve->HasValue(-53050));
  EXPECT_FALSE(curve->HasValue(-53051));
}

// A curve made from values alone covers their years and no others: nothing
// is invented before its first value, and the window search never leaves it.
TEST(CurveTableOf, CoversOnlyTheYearsOfItsValues) {
  std::vector<int32_t> values;
  for (int32_t y = -50; y <= 1950; ++y) values.push_back(1950 - y);  // cal BP 2000 .. 0
  const auto curve = CurveTableOf(values, -50);
  ASSERT_TRUE(curve.ok()) << curve.error();
  EXPECT_EQ(curve->FirstYear(), -50);
  EXPECT_FALSE(curve->HasValue(-51));
  EXPECT_EQ(curve->MinFromOld(-49), 1999);
  EXPECT_EQ(curve->FirstAtMost(1000000), -49);
  EXPECT_EQ(curve->LastAtLeast(1000000), -50);  // none: the table's first year

  const struct {
    std::vector<int32_t> values;
    int32_t first_year;
    const char* message;
  } refused[] = {
      {{100, 99, 98}, 1941, "the curve does not reach the present: it ends at the year 1943"},
      {{100, 99, 98}, 1943, "the curve covers too few years: it begins at cal BP 7"},
      {{100, 99}, 3000, "the curve has no value between the years -53050 and 1950"},
  };
  for (const auto& c : refused) {
    const auto made = CurveTableOf(c.values, c.first_year);
    ASSERT_FALSE(made.ok()) << c.message;
    EXPECT_EQ(made.error().rfind(c.message, 0), 0u) << made.error();
  }
  EXPECT_TRUE(CurveTableOf(std::vector<int32_t>{100, 99, 98}, 1942).ok());
}

TEST(LoadCurve, RefusesBadLinesAndCurvesThatStopShortOfThePresent) {
  const std::string good = Countdown(500, 3);
  const std::string bad = "12\n+13\n14\n";
  const std::string_view with_bad[] = {good, bad};
  const auto refused = LoadCurve(with_bad, 1940);
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().rfind("curve list 2, line 2:", 0), 0u) << refused.error();

  const std::string blank = "12\n\n14\n";
  const std::string_view with_blank[] = {blank};
  EXPECT_FALSE(LoadCurve(with_blank, 1940).ok());

  const std::string shortlist = Countdown(500, 100);  // 1800..1899
  const std::string_view too_short[] = {shortlist};
  const auto stops = LoadCurve(too_short, 1800);
  ASSERT_FALSE(stops.ok());
  EXPECT_NE(stops.error().find("does not reach the present"), std::string::npos);
}

TEST(LoadCurve, RunningExtremesMatchTheAges) {
  std::vector<int32_t> values;
  for (int32_t y = -50000; y <= 1950; ++y) values.push_back(40000 - (y + 50000) / 2 + (y % 7) * 30);
  const auto curve = LoadCurveValues(values, -50000).value();
  const int32_t from = curve.FirstYear() + 1;
  int32_t lowest = curve[from];
  for (int32_t y = from; y <= 1943; y += 1) {
    lowest = std::min(lowest, curve[y]);
    ASSERT_EQ(curve.MinFromOld(y), lowest) << y;
  }
  int32_t highest = curve[1943];
  for (int32_t y = 1943; y >= from; --y) {
    highest = std::max(highest, curve[y]);
    ASSERT_EQ(curve.MaxFromYoung(y), highest) << y;
  }
}

}  // namespace
}  // namespace kal
