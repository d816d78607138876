#include "core/standard_calibration.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <string>

#include "core/exp_pair.h"
#include "core/standard_definition.h"
#include "data/curves.h"

namespace kal {
namespace {

AnnualCurve CurveOf(const char* nodes) {
  return AnnualCurveFromNodes(ParseCurveText(nodes).value()).value();
}

// A straight line age = cal BP = 1950 - year with a constant sigma of 30 over
// the whole span: the likelihood in calendar years is then a Gaussian centred
// on 1950 - age with sigma sqrt(error^2 + 30^2).
AnnualCurve StraightLine() { return CurveOf("0,0,30\n51950,51950,30\n"); }

// The sum before normalising gives each year's density back: on the straight
// line of sigma 30, 2500 +- 40 has at its centre 1 / (sqrt(2 pi) 50).
TEST(CalibrateStandard, LikelihoodSumGivesTheDensities) {
  StandardResult result;
  CalibrateStandard(StraightLine(), {2500, 40}, result);
  ASSERT_TRUE(result.found);
  const size_t centre = static_cast<size_t>(1950 - 2500 - result.first_year);
  const double density = result.probability[centre] * result.likelihood_sum / std::sqrt(2 * M_PI);
  EXPECT_NEAR(density, 1 / (std::sqrt(2 * M_PI) * 50), 1e-15);
}

TEST(CalibrateStandard, StraightLineGivesTheGaussianInCalendarYears) {
  const AnnualCurve line = StraightLine();
  const struct { double age, error; } cases[] = {{2500, 40}, {1000, 10}, {30000, 300}};
  for (const auto& c : cases) {
    StandardResult result;
    CalibrateStandard(line, {c.age, c.error}, result);
    ASSERT_TRUE(result.found);
    const double s = std::sqrt(c.error * c.error + 30 * 30);
    const auto centre = static_cast<int32_t>(1950 - c.age);
    // Each year's share against the Gaussian's, normalised the same way.
    long double total = 0;
    for (int32_t y = line.FirstYear(); y <= line.LastYear(); ++y) {
      total += std::exp(-0.5L * (y - centre) * (y - centre) / (s * s));
    }
    for (int32_t k : {0, 1, 7, static_cast<int32_t>(s), static_cast<int32_t>(3 * s)}) {
      const auto expected = static_cast<double>(std::exp(-0.5L * k * k / (s * s)) / total);
      const size_t i = static_cast<size_t>(centre + k - result.first_year);
      EXPECT_NEAR(result.probability[i], expected, expected * 1e-12) << c.age << " " << k;
    }
    // Symmetric about the centre: the median is the centre and each range one
    // interval of about 1 and 2 sigma each side. Of the two equal years at an
    // end the older comes first, so the older side may reach one year further.
    EXPECT_EQ(result.median, centre) << c.age;
    ASSERT_EQ(result.hpd68.size(), 1u);
    ASSERT_EQ(result.hpd95.size(), 1u);
    for (const HpdInterval& range : {result.hpd68[0], result.hpd95[0]}) {
      const int32_t older_side = centre - range.from, younger_side = range.to - centre;
      EXPECT_TRUE(older_side == younger_side || older_side == younger_side + 1) << c.age;
    }
    // The levels are 1.0006 and 1.9954 sigma each side of a Gaussian's centre.
    EXPECT_NEAR(result.hpd68[0].to - centre, 1.0006 * s, 1.0) << c.age;
    EXPECT_NEAR(result.hpd95[0].to - centre, 1.9954 * s, 1.0) << c.age;
    EXPECT_GE(result.hpd68[0].probability, kLevel68);
    EXPECT_LT(result.hpd68[0].probability, kLevel68 + 0.01);
    EXPECT_GE(result.hpd95[0].probability, kLevel95);
    EXPECT_LT(result.hpd95[0].probability, kLevel95 + 0.01);
  }
}

// The curve climbs 1 radiocarbon year per calendar year from cal BP 0 to 1000
// and falls 2 per year from 1000 to 1500, then stays at 0: age 500 meets it
// at cal BP 500 (year 1450) and 1250 (year 700). The peaks are equally high
// and the steeper crossing is half as wide, so it holds a third.
TEST(CalibrateStandard, TwoSeparatedPeaksGiveTwoIntervalsWithTheirShares) {
  const AnnualCurve curve = CurveOf("0,0,0\n1000,1000,0\n1500,0,0\n3000,0,0\n");
  StandardResult result;
  CalibrateStandard(curve, {500, 20}, result);
  ASSERT_TRUE(result.found);
  for (const auto* hpd : {&result.hpd68, &result.hpd95}) {
    ASSERT_EQ(hpd->size(), 2u);
    const HpdInterval& old_peak = (*hpd)[0];
    const HpdInterval& young_peak = (*hpd)[1];
    EXPECT_NEAR(700 - old_peak.from, old_peak.to - 700, 1);
    EXPECT_NEAR(1450 - young_peak.from, young_peak.to - 1450, 1);
    const double level = hpd == &result.hpd68 ? kLevel68 : kLevel95;
    EXPECT_NEAR(old_peak.probability, level / 3, 0.01);
    EXPECT_NEAR(young_peak.probability, 2 * level / 3, 0.01);
  }
  EXPECT_NEAR(result.hpd95[0].to - 700, 20, 1.0);   // two sigma of 10 years
  EXPECT_NEAR(result.hpd95[1].to - 1450, 40, 1.0);  // two sigma of 20 years
  // Half the probability is reached a quarter of the way into the young peak:
  // 0.674 sigma before its centre.
  EXPECT_NEAR(result.median, 1450 - 0.674 * 20, 1.0);
}

TEST(CalibrateStandard, ReservoirOffsetShiftsTheAgeAndWidensTheError) {
  const struct {
    double age, error, r, e, age_used, error_used;
  } cases[] = {
      {2500, 40, 100, 30, 2400, 50},
      {2500, 40, -150, 30, 2650, 50},
      {2500, 40, 0, 0, 2500, 40},
  };
  const AnnualCurve line = StraightLine();
  for (const auto& c : cases) {
    const StandardInputs corrected = ReservoirCorrected(c.age, c.error, c.r, c.e);
    EXPECT_EQ(corrected.age, c.age_used);
    EXPECT_DOUBLE_EQ(corrected.error, c.error_used);
    StandardResult with_offset, plain;
    CalibrateStandard(line, corrected, with_offset);
    CalibrateStandard(line, {c.age_used, c.error_used}, plain);
    EXPECT_EQ(with_offset.median, plain.median);
    EXPECT_EQ(with_offset.median, 1950 - c.age_used);
    ASSERT_EQ(with_offset.hpd95.size(), 1u);
    EXPECT_EQ(with_offset.hpd95[0].from, plain.hpd95[0].from);
  }
}

TEST(CalibrateStandard, RefusedInputsAndAgesBeyondTheCurveFindNothing) {
  const AnnualCurve line = CurveOf("0,0,30\n5000,5000,30\n");
  const StandardInputs cases[] = {
      {2500, 0}, {2500, -1}, {NAN, 10}, {2500, INFINITY}, {9000, 50}, {-3000, 50},
  };
  for (const StandardInputs& inputs : cases) {
    StandardResult result;
    CalibrateStandard(line, inputs, result);
    EXPECT_FALSE(result.found) << inputs.age << " " << inputs.error;
    EXPECT_TRUE(result.hpd95.empty());
  }
  EXPECT_FALSE(CheckStandardInputs({2500, 0}).ok());
  EXPECT_TRUE(CheckStandardInputs({2500, 1}).ok());
}

TEST(ExpPair, AgreesWithTheLibraryWithinThreeUlp) {
  double worst = 0;
  for (double x = -745; x <= 0; x += 0.0123) {
    const DoublePair e = ExpPair(DoublePair{x, x / 7});
    for (int lane = 0; lane < 2; ++lane) {
      const double arg = lane == 0 ? std::max(x, -700.0) : x / 7;
      const double expected = std::exp(arg);
      worst = std::max(worst, std::fabs(e[lane] - expected) / expected);
    }
  }
  EXPECT_LT(worst, 3 * 0x1p-52);
  EXPECT_EQ(ExpPair(DoublePair{0, -1000})[0], 1.0);
  EXPECT_EQ(ExpPair(DoublePair{0, -1000})[1], std::exp(-700.0));
}

TEST(CalibrateStandard, AReusedResultKeepsItsBuffers) {
  const AnnualCurve line = StraightLine();
  StandardResult result;
  CalibrateStandard(line, {2500, 50}, result);
  const double* probability = result.probability.data();
  const HpdInterval* hpd95 = result.hpd95.data();
  const double median = result.median;
  CalibrateStandard(line, {2500, 50}, result);
  EXPECT_EQ(result.probability.data(), probability);
  EXPECT_EQ(result.hpd95.data(), hpd95);
  EXPECT_EQ(result.median, median);
}

TEST(HighestDensityRanges, MatchSortingAndTakeTiedYearsOldestFirst) {
  std::vector<double> scratch;
  std::vector<HpdInterval> hpd68, hpd95;
  // Four equal years straddle both levels: the three oldest reach 68.3%,
  // all four 95.4%.
  HighestDensityRanges(std::vector<double>{0.02, 0.24, 0.24, 0.24, 0.24, 0.02}, -2, scratch, hpd68,
                       hpd95);
  ASSERT_EQ(hpd68.size(), 1u);
  EXPECT_EQ(hpd68[0].from, -1);
  EXPECT_EQ(hpd68[0].to, 1);
  EXPECT_NEAR(hpd68[0].probability, 0.72, 1e-15);
  ASSERT_EQ(hpd95.size(), 1u);
  EXPECT_EQ(hpd95[0].from, -1);
  EXPECT_EQ(hpd95[0].to, 2);
  // 0.4 and the older 0.3 reach 68.3%; the younger 0.3 is left out.
  HighestDensityRanges(std::vector<double>{0.3, 0, 0.3, 0.4}, 10, scratch, hpd68, hpd95);
  ASSERT_EQ(hpd68.size(), 2u);
  EXPECT_EQ(hpd68[0].from, 10);
  EXPECT_EQ(hpd68[0].to, 10);
  EXPECT_EQ(hpd68[1].from, 13);
  EXPECT_EQ(hpd68[1].to, 13);
  ASSERT_EQ(hpd95.size(), 2u);
  EXPECT_EQ(hpd95[1].from, 12);

  // Rough, many-peaked distributions with repeated values; long plateaus of
  // one value; a few spikes over a low, wide floor (where a sample of the
  // values guesses the level badly); every value the same.
  std::mt19937 random(7);
  for (int round = 0; round < 120; ++round) {
    const int shape = round % 4;
    std::vector<double> p(1 + random() % (shape == 1 ? 20000 : 3000));
    double sum = 0;
    for (size_t i = 0; i < p.size(); ++i) {
      double& v = p[i];
      switch (shape) {
        case 0:
          v = (random() % 4 == 0) ? 0 : static_cast<double>(random() % 50);
          break;
        case 1:
          v = static_cast<double>(1 + (i / 300) % 7);
          break;
        case 2:
          v = random() % 97 == 0 ? 1000.0 + random() % 3 : 1.0 + random() % 2;
          break;
        default:
          v = 3;
          break;
      }
      sum += v;
    }
    if (sum == 0) continue;
    for (double& v : p) v /= sum;
    HighestDensityRanges(p, -100, scratch, hpd68, hpd95);
    for (const auto& [got, level] : {std::pair{&hpd68, kLevel68}, std::pair{&hpd95, kLevel95}}) {
      const auto expected = definition::RangeBySorting(p, -100, level);
      ASSERT_EQ(got->size(), expected.size()) << round;
      for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ((*got)[i].from, expected[i].from);
        EXPECT_EQ((*got)[i].to, expected[i].to);
        EXPECT_NEAR((*got)[i].probability, expected[i].probability, 1e-12);
      }
    }
  }
}

TEST(IntervalsText, YearsAsTheWindowWritesThemWithPercents) {
  const HpdInterval intervals[] = {{-788, -464, 0.9374}, {-434, -421, 0.0166}, {-1, 0, 0.5}};
  EXPECT_EQ(IntervalsText(intervals), "788BC - 464BC 93.7%, 434BC - 421BC 1.7%, 1BC - 0AD 50.0%");
  EXPECT_EQ(IntervalsText({}), "");
}

// A measurement more than 4 combined sigmas beyond the curve's oldest or
// youngest age is refused, saying which end and what the curve reaches; one
// within 4 sigmas of an end year's age, or beyond the curve's extreme age,
// gets its ranges with a note that the curve cuts them. The line here runs
// from age 0 at 1950 to age 1000 at 950, sigma 0, so an error of 10 is the
// combined sigma.
TEST(CalibrateStandard, BeyondAndNearTheCurvesEnds) {
  const AnnualCurve line = CurveOf("0,0,0\n1000,1000,0\n");
  const struct {
    double age;
    bool found, cut_older, cut_younger;
    const char* said;  // the refusal or the note
  } cases[] = {
      {500, true, false, false, ""},
      {959.5, true, false, false, ""},
      {961, true, true, false,
       "the distribution is cut by the older end of the line (cal BP 1000)"},
      {1040, true, true, false,
       "the distribution is cut by the older end of the line (cal BP 1000)"},
      {1040.5, false, false, false,
       "the age 1040.5 BP is older than the line reaches (about 1000 BP)"},
      {-40, true, false, true, "the distribution is cut by the younger end of the line (cal BP 0)"},
      {-40.5, false, false, false,
       "the age -40.5 BP is younger than the line reaches (about 0 BP)"},
  };
  StandardResult result;
  for (const auto& c : cases) {
    CalibrateStandard(line, {c.age, 10}, result);
    EXPECT_EQ(result.found, c.found) << c.age;
    EXPECT_EQ(result.cut_older, c.cut_older) << c.age;
    EXPECT_EQ(result.cut_younger, c.cut_younger) << c.age;
    EXPECT_EQ(result.found ? CutNote(line, "the line", result)
                           : StandardRefusal(line, "the line", {c.age, 10}, result),
              c.said)
        << c.age;
  }
  // A wide measurement reaches both ends.
  CalibrateStandard(line, {500, 1000}, result);
  EXPECT_EQ(CutNote(line, "the line", result),
            "the distribution is cut by both ends of the line (cal BP 1000 and cal BP 0)");
  EXPECT_EQ(StandardRefusal(line, "the line", {500, 0}, result), "the error must be above 0");

  // 234 +- 15 BP with Delta R 262 +- 47 on Marine20 is -28 +- 49 BP, some 630
  // years younger than Marine20's youngest age: refused, not 1897-1931 AD.
  const AnnualCurve marine = ResolveCurve("marine20", CurveUse::kStandardMethod).value().annual();
  const StandardInputs shifted = ReservoirCorrected(234, 15, 262, 47);
  CalibrateStandard(marine, shifted, result);
  EXPECT_FALSE(result.found);
  EXPECT_EQ(StandardRefusal(marine, "Marine20", shifted, result),
            "the age -28 BP is younger than Marine20 reaches (about 600 BP)");
}

// Year y is cal BP 1950 - y and prints as |y|BC: -788 is cal BP 2738, which the
// published figures for these dates also call 788 BC.
TEST(CalibrateStandard, IntCal20AgreesWithPublishedRanges) {
  const AnnualCurve curve = ResolveCurve("intcal20", CurveUse::kStandardMethod).value().annual();
  StandardResult result;
  CalibrateStandard(curve, {2500, 50}, result);
  ASSERT_TRUE(result.found);
  ASSERT_EQ(result.hpd95.size(), 2u);
  EXPECT_NEAR(result.hpd95[0].from, -788, 3);
  EXPECT_NEAR(result.hpd95[0].to, -465, 3);
  EXPECT_NEAR(result.hpd95[0].probability, 0.937, 0.001);
  EXPECT_NEAR(result.hpd95[1].from, -434, 3);
  EXPECT_NEAR(result.hpd95[1].to, -421, 3);
  EXPECT_NEAR(result.median, -630, 3);

  CalibrateStandard(curve, {20000, 100}, result);
  ASSERT_TRUE(result.found);
  ASSERT_EQ(result.hpd95.size(), 1u);
  EXPECT_NEAR(result.hpd95[0].from, -22284, 3);
  EXPECT_NEAR(result.hpd95[0].to, -21866, 3);
}

bool SameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Two results, to the last bit of every probability and share.
void ExpectSameResult(const StandardResult& got, const StandardResult& expected,
                      const std::string& where) {
  ASSERT_EQ(got.found, expected.found) << where;
  if (!expected.found) return;
  EXPECT_EQ(got.median, expected.median) << where;
  EXPECT_EQ(got.first_year, expected.first_year) << where;
  ASSERT_EQ(got.probability.size(), expected.probability.size()) << where;
  EXPECT_EQ(std::memcmp(got.probability.data(), expected.probability.data(),
                        got.probability.size() * sizeof(double)),
            0)
      << where;
  for (const auto& [a, b] :
       {std::pair{&got.hpd68, &expected.hpd68}, std::pair{&got.hpd95, &expected.hpd95}}) {
    ASSERT_EQ(a->size(), b->size()) << where;
    for (size_t i = 0; i < a->size(); ++i) {
      EXPECT_EQ((*a)[i].from, (*b)[i].from) << where;
      EXPECT_EQ((*a)[i].to, (*b)[i].to) << where;
      EXPECT_TRUE(SameBits((*a)[i].probability, (*b)[i].probability)) << where;
    }
  }
}

// Dates over the three curves: ages from before the curves' young end to
// beyond their old one, some with a fraction (as a reservoir offset leaves
// them); errors from 1 to 3,000 years.
std::vector<StandardInputs> SweepDates(uint64_t seed, int count) {
  std::mt19937_64 random(seed);
  std::uniform_real_distribution<double> share(0.0, 1.0);
  std::vector<StandardInputs> dates;
  for (int i = 0; i < count; ++i) {
    double age = std::floor(-300 + 56000 * share(random));
    if (i % 5 == 0) age += share(random);
    const double r = share(random);
    const double error = r < 0.6   ? std::floor(10 + 90 * share(random))
                         : r < 0.9 ? std::floor(100 + 400 * share(random))
                                   : 1 + 2999 * share(random);
    dates.push_back({age, error});
  }
  return dates;
}

// Each width's loops give the definition's bits: the same probabilities,
// median, ranges and shares as the plain calculation, whose ranges come from
// sorting the years.
TEST(CalibrateStandard, EveryWidthGivesTheDefinitionsResults) {
  for (const char* key : {"intcal20", "shcal20", "marine20"}) {
    const AnnualCurve curve = ResolveCurve(key, CurveUse::kStandardMethod).value().annual();
    StandardResult result;
    int index = 0;
    // And young dates with the widest errors, whose long, bent tails once
    // made the range search drop a year per pass (a quarter of a second for
    // 100 +- 10000 BP).
    std::vector<StandardInputs> dates = SweepDates(index + 17, 500);
    dates.insert(dates.end(), {{100, 10000}, {5000, 10000}, {100, 3000}, {30000, 500}});
    for (const StandardInputs& date : dates) {
      const StandardResult expected = definition::Calibrate(curve, date);
      for (StandardLanes lanes :
           {StandardLanes::kWidest, StandardLanes::kFour, StandardLanes::kTwo}) {
        CalibrateStandard(curve, date, result, lanes);
        ExpectSameResult(result, expected,
                         std::string(key) + " " + std::to_string(date.age) + " +- " +
                             std::to_string(date.error) + " lanes " +
                             std::to_string(static_cast<int>(lanes)));
      }
      ++index;
    }
  }
}

}  // namespace
}  // namespace kal
