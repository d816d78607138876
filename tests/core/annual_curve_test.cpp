#include "core/annual_curve.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

#include "core/numbers.h"
#include "core/refusals.h"
#include "data/curves.h"

namespace kal {
namespace {

TEST(AnnualCurve, NodesGiveUnroundedAgeAndSigmaPerYear) {
  // cal BP 0 (age 100, sigma 10), 20 (age 101, sigma 12), 23 (age 110, sigma 11).
  const auto nodes = ParseCurveText("0,100,10\n20,101,12\n23,110,11\n").value();
  const AnnualScaledList list = AnnualScaledValues(nodes, -50000, 1950);
  EXPECT_EQ(list.start_year, 1927);
  ASSERT_EQ(list.ages.size(), 24u);
  // Spacing 20: exact at two decimals. cal BP 1 is year 1949, the 23rd line.
  EXPECT_EQ(list.ages[22], 100'050'000);
  EXPECT_EQ(list.sigmas[22], 10'100'000);
  // Spacing 3 does not end as a decimal: 101 + 9/3 x 1 is exact, the sigma
  // 12 - 1/3 is rounded to the millionth.
  EXPECT_EQ(list.ages[2], 104'000'000);   // cal BP 21
  EXPECT_EQ(list.sigmas[2], 11'666'667);  // cal BP 21
  EXPECT_EQ(list.sigmas[1], 11'333'333);  // cal BP 22

  const AnnualCurve curve = AnnualCurveFromNodes(nodes).value();
  EXPECT_EQ(curve.FirstYear(), 1927);
  EXPECT_EQ(curve.LastYear(), 1950);
  EXPECT_EQ(curve.Age(1949), 100.05);
  EXPECT_EQ(curve.SigmaOf(1949), 10.1);
  EXPECT_EQ(curve.SigmaOf(1929), 11.666667);
}

TEST(AnnualCurve, ListLinesReadBackToTheSameValues) {
  const struct {
    int64_t scaled;
    const char* text;
  } cases[] = {
      {2'512'350'000, "2512.35"}, {-3'000'000, "-3"},          {1, "0.000001"}, {0, "0"},
      {-500'000, "-0.5"},         {48'669'500'000, "48669.5"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ScaledDecimalText(c.scaled), c.text);
    EXPECT_EQ(ParseScaledDecimal(c.text), c.scaled) << c.text;
  }
  EXPECT_EQ(AnnualCurveLine(2'512'350'000, 16'400'000), "2512.35,16.4");

  // The list of a .14c text loads to the very doubles the text itself gives.
  const auto nodes = ParseCurveText("0,100,10\n20,101,12\n23,110,11\n").value();
  const AnnualScaledList list = AnnualScaledValues(nodes, -50000, 1950);
  std::string text;
  for (size_t i = 0; i < list.ages.size(); ++i) {
    text += AnnualCurveLine(list.ages[i], list.sigmas[i]) + "\r\n";
  }
  const AnnualCurve from_list = LoadAnnualCurve(text, list.start_year).value();
  const AnnualCurve from_nodes = AnnualCurveFromNodes(nodes).value();
  for (int32_t y = from_nodes.FirstYear(); y <= from_nodes.LastYear(); ++y) {
    EXPECT_EQ(from_list.Age(y), from_nodes.Age(y)) << y;
    EXPECT_EQ(from_list.SigmaOf(y), from_nodes.SigmaOf(y)) << y;
  }
}

TEST(AnnualCurve, BadListsAreRefusedNamingTheLine) {
  const testing::Refusal cases[] = {
      {"100,10\n101\n", "line 2:"},
      {"100,10\n101,x\n", "line 2:"},
      {"100,10\n\n102,10\n", "line 2:"},
      {"+100,10\n101,10\n", "line 1:"},
      {"100,10\n101,1.1234567\n", "line 2:"},
      {"100,10\n101,-1\n", "the sigma of year 1"},
      {"100,10\n", "the curve covers fewer than two years"},
  };
  for (const auto& c : cases) {
    testing::ExpectRefused(LoadAnnualCurve(c.input, 0), c.input, c.message_start);
  }
  EXPECT_FALSE(LoadAnnualCurve("100,10\n101,10\n", 2100).ok());    // past kYoungestYear
  EXPECT_FALSE(LoadAnnualCurve("100,10\n101,10\n", -53051).ok());  // before kOldestYear
}

TEST(AnnualCurve, ReachCoversTheYearsNearTheAge) {
  // A straight line age = 1950 - year with sigma 5 over years 1000..1950.
  const auto nodes = ParseCurveText("0,0,5\n950,950,5\n").value();
  const AnnualCurve curve = AnnualCurveFromNodes(nodes).value();
  int32_t first = 0, last = 0;
  // 500 +- 10: combined sigma sqrt(125), reach 8 x 11.18 = 89.4 radiocarbon
  // years, ages 411..589.
  ASSERT_TRUE(curve.ReachOf(500, 10, &first, &last));
  EXPECT_EQ(first, 1361);
  EXPECT_EQ(last, 1539);
  // Beyond the old end only the end's own reach is left, then nothing.
  ASSERT_TRUE(curve.ReachOf(1000, 10, &first, &last));
  EXPECT_EQ(first, 1000);
  EXPECT_EQ(last, 1039);
  EXPECT_FALSE(curve.ReachOf(1050, 10, &first, &last));
  EXPECT_FALSE(curve.ReachOf(-200, 10, &first, &last));
}

// The reach by its definition: the first and the last year whose age lies
// within kReach combined sigmas, every year asked.
bool ReachByScan(const AnnualCurve& curve, double age, double error, int32_t* first,
                 int32_t* last) {
  *first = curve.LastYear() + 1;
  *last = curve.FirstYear() - 1;
  for (int32_t y = curve.FirstYear(); y <= curve.LastYear(); ++y) {
    const double d = age - curve.Age(y);
    const double sigma = curve.SigmaOf(y);
    if (d * d <= AnnualCurve::kReach * AnnualCurve::kReach * (error * error + sigma * sigma)) {
      *first = std::min(*first, y);
      *last = y;
    }
  }
  return *first <= *last;
}

// The reach passes over blocks of years and bisects a coarse copy of its
// bounds: it must still find exactly the years the definition does, on the
// curves' wiggles and plateaus, for narrow and wide errors, and beyond the
// curves' ends.
TEST(AnnualCurve, ReachEqualsTheScanOfEveryYear) {
  std::mt19937_64 random(5);
  std::uniform_real_distribution<double> share(0.0, 1.0);
  for (const char* key : {"intcal20", "marine20"}) {
    const AnnualCurve curve = ResolveCurve(key, CurveUse::kStandardMethod).value().annual();
    for (int i = 0; i < 150; ++i) {
      const double age = std::floor(-1000 + 58000 * share(random)) + (i % 3 == 0 ? 0.5 : 0.0);
      const double error =
          i % 4 == 0 ? 1 + 4000 * share(random) : std::floor(5 + 200 * share(random));
      int32_t first = 0, last = 0, expected_first = 0, expected_last = 0;
      const bool found = curve.ReachOf(age, error, &first, &last);
      ASSERT_EQ(found, ReachByScan(curve, age, error, &expected_first, &expected_last))
          << key << " " << age << " " << error;
      if (!found) continue;
      EXPECT_EQ(first, expected_first) << key << " " << age << " " << error;
      EXPECT_EQ(last, expected_last) << key << " " << age << " " << error;
    }
  }
}

TEST(AnnualCurve, EmbeddedIntCal20CarriesThePublishedSigma) {
  const auto loaded = ResolveCurve("intcal20", CurveUse::kStandardMethod);
  ASSERT_TRUE(loaded.ok()) << loaded.error();
  EXPECT_EQ(loaded->name(), "IntCal20");
  EXPECT_TRUE(loaded->is_default());
  const AnnualCurve& curve = loaded->annual();
  EXPECT_EQ(curve.FirstYear(), -53050);
  EXPECT_EQ(curve.LastYear(), 1950);
  const struct {
    int32_t year;
    double age, sigma;
  } cases[] = {
      {1950, 199, 11},           // cal BP 0, the youngest node
      {-28040, 25641.5, 91},     // cal BP 29990, halfway between two nodes
      {-50000, 48669.5, 495.5},  // cal BP 51950, halfway between two nodes
      {-53050, 50100, 1024},     // cal BP 55000, the oldest node
  };
  for (const auto& c : cases) {
    EXPECT_EQ(curve.Age(c.year), c.age) << c.year;
    EXPECT_EQ(curve.SigmaOf(c.year), c.sigma) << c.year;
  }
}

// Both lists of a curve come from the same nodes: every whole age is the
// unrounded one rounded, halves to even.
TEST(AnnualCurve, EmbeddedListsAgreeWithTheWholeAges) {
  for (const EmbeddedCurve& embedded : EmbeddedCurves()) {
    if (embedded.kind == CurveKind::kPostBomb) continue;
    const AnnualCurve annual =
        ResolveCurve(embedded.key, CurveUse::kStandardMethod).value().annual();
    const CurveTable whole = ResolveCurve(embedded.key, CurveUse::kWindowMethod).value().table();
    int mismatches = 0;
    for (int32_t y = annual.FirstYear(); y <= annual.LastYear(); ++y) {
      if (RoundHalfEven(annual.Age(y)) != whole[y]) ++mismatches;
    }
    EXPECT_EQ(mismatches, 0) << embedded.key;
  }
}

}  // namespace
}  // namespace kal
