#include "core/calibration.h"

#include <gtest/gtest.h>

#include <limits>
#include <random>

#include "core/straight_line.h"
#include "data/curves.h"

namespace kal {
namespace {

CalibrationState StateFor(const CurveTable& curve, int32_t age, int32_t error) {
  return CalibrationStateFor(curve, age, error + 5);
}

// `count` random dates (ages 1 to 50,000, errors up to 2,000, a third of them
// halved and a third cut to a third, some below 0) on every curve the
// window's method takes, drawn from `seed`: check(curve, state) for each,
// until an assertion fails.
template <class Check>
void ForRandomDates(std::mt19937::result_type seed, int count, Check check) {
  std::mt19937 random(seed);
  std::uniform_int_distribution<int32_t> ages(1, 50000);
  std::uniform_int_distribution<int32_t> errors(-4, 2000);
  for (const EmbeddedCurve& embedded : EmbeddedCurves()) {
    if (embedded.kind == CurveKind::kPostBomb) continue;  // none for the window's method
    const LoadedCurve curve = ResolveCurve(embedded.key, CurveUse::kWindowMethod).value();
    for (int i = 0; i < count; ++i) {
      CalibrationState state = StateFor(curve.table(), ages(random), errors(random) / (i % 3 + 1));
      check(curve, state);
      if (::testing::Test::HasFatalFailure()) return;
    }
  }
}

// The worked examples on the straight line age = 1950 - year.
TEST(Calibrate, StraightLineExamples) {
  const CurveTable line = testing::StraightLineCurve();
  const struct {
    int32_t age, error, first, last, centre;
    double sum;  // 0: not checked
    const char* text;
  } cases[] = {
      {2500, 50, -771, -329, -600, 124.0705, "660BC - 440BC"},
      {1980, 10, -91, 31, 0, 0, "60BC - 0AD"},
      {1920, 10, -31, 91, 0, 0, "0AD - 60AD"},
      {1000, 100, 529, 1371, 1000, 0, "741AD - 1159AD"},
  };
  for (const auto& c : cases) {
    CalibrationState state = StateFor(line, c.age, c.error);
    const CalibrationResult result = Calibrate(state);
    EXPECT_EQ(state.RangeFirst, c.first) << c.age;
    EXPECT_EQ(state.RangeLast, c.last) << c.age;
    EXPECT_EQ(CentreYear(state.RangeFirst, state.RangeLast), c.centre) << c.age;
    if (c.sum != 0) {
      EXPECT_NEAR(result.sum, c.sum, 5e-5);
    }
    EXPECT_EQ(result.text, c.text) << c.age;
  }
}

TEST(Calibrate, NoWeightGivesZeroYearsAndTheFloor) {
  const CurveTable line = testing::StraightLineCurve();
  CalibrationState state = StateFor(line, 60000, 10);  // older than the line reaches
  const CalibrationResult result = Calibrate(state);
  // The search starts at the table's first year.
  EXPECT_EQ(state.RangeFirst, CurveTable::kOldestYear);
  EXPECT_EQ(state.RangeLast, CurveTable::kOldestYear + 1);
  EXPECT_EQ(result.sum, 1.0);
  EXPECT_EQ(result.text, "0AD - 0AD");
}

TEST(Calibrate, UpperCutCanBeTheWindowsLastYear) {
  const CurveTable line = testing::StraightLineCurve();
  CalibrationState state = StateFor(line, 10, 10);  // band reaches past the search span
  const CalibrationResult result = Calibrate(state);
  EXPECT_EQ(state.RangeFirst, 1879);
  EXPECT_EQ(state.RangeLast, 1944);
  EXPECT_EQ(result.upper, 1944);
  EXPECT_EQ(result.text, "1907AD - 1944AD");
}

TEST(FindRange, ACurveAgeEqualToHighOrLowCounts) {
  // A flat curve with one step: ages 3000 until -1000, then 2000.
  std::vector<int32_t> values;
  for (int32_t y = -50000; y <= 1950; ++y) values.push_back(y < -1000 ? 3000 : 2000);
  const auto curve = CurveTableOf(values, -50000).value();
  CalibrationState state = StateFor(curve, 2500, 120);  // sigma 125, band 2000..3000
  FindRange(state);
  EXPECT_EQ(state.RangeFirst, -50000);  // -49999 already has 3000 == high
  EXPECT_EQ(state.RangeLast, 1944);     // 1943 has 2000 == low
  state.SampleAge = 2501;               // high 3001, low 2001: only the old part
  FindRange(state);
  EXPECT_EQ(state.RangeFirst, -50000);
  EXPECT_EQ(state.RangeLast, -1000);
}

TEST(FindRange, TablesAndBisectionMatchTheScans) {
  std::mt19937 random(12345);
  std::vector<int32_t> wiggly;
  int32_t age = 52000;
  for (int32_t y = -50000; y <= 1950; ++y) {
    age += static_cast<int32_t>(random() % 9) - 5;  // falls with wiggles and plateaus
    wiggly.push_back(age);
  }
  // Ages spread over tens of millions of years: too wide for answer tables,
  // so this curve is searched by bisection.
  std::vector<int32_t> wide = wiggly;
  for (int32_t& value : wide) value *= 400;
  const struct {
    CurveTable curve;
    int32_t scale;  // of the ages drawn
  } curves[] = {{LoadCurveValues(wiggly, -50000).value(), 1},
                {DefaultCurve().table(), 1},
                {testing::StraightLineCurve(), 1},
                {LoadCurveValues(wide, -50000).value(), 400},
                {CurveTableOf(wiggly, -20000).value(), 1},
                {ResolveCurve("intcal04", CurveUse::kWindowMethod).value().table(), 1}};
  std::uniform_int_distribution<int32_t> ages(1, 60000);
  std::uniform_int_distribution<int32_t> errors(-4, 3000);
  for (const auto& [curve, scale] : curves) {
    for (int i = 0; i < 4000; ++i) {
      CalibrationState fast = StateFor(curve, ages(random) * scale, errors(random));
      if (i % 10 == 0) fast.SampleAge = static_cast<int32_t>(random() % 100) + 1;
      CalibrationState scan = fast;
      FindRange(fast);
      FindRangeByScan(scan);
      ASSERT_EQ(fast.RangeFirst, scan.RangeFirst) << fast.SampleAge << " " << fast.Sigma;
      ASSERT_EQ(fast.RangeLast, scan.RangeLast) << fast.SampleAge << " " << fast.Sigma;
    }
  }
}

TEST(CentreYear, RoundsTwiceHalvesToEven) {
  const struct {
    int32_t first, last, centre;
  } cases[] = {{-340, 167, -100}, {-339, 168, -100}, {1943, 1944, 1900}, {50, 51, 0},
               {150, 150, 200},   {250, 250, 200},   {-150, -150, -200}, {50, 50, 0},
               {-50, -50, 0},     {149, 149, 100},   {-771, -329, -600}, {529, 1371, 1000}};
  for (const auto& c : cases) EXPECT_EQ(CentreYear(c.first, c.last), c.centre) << c.first;
}

TEST(YearText, DigitsAndEra) {
  EXPECT_EQ(YearText(-234), "234BC");
  EXPECT_EQ(YearText(130), "130AD");
  EXPECT_EQ(YearText(0), "0AD");
  EXPECT_EQ(YearText(-44981), "44981BC");
}

TEST(CheckInputs, RefusesWhatCannotBeCalculated) {
  EXPECT_TRUE(CheckInputs(2500, 55).ok());
  EXPECT_TRUE(CheckInputs(1, 1).ok());  // error -4
  EXPECT_TRUE(CheckInputs(2500, kMaxSigma).ok());
  EXPECT_FALSE(CheckInputs(0, 55).ok());
  EXPECT_FALSE(CheckInputs(-100, 55).ok());
  EXPECT_FALSE(CheckInputs(2500, 0).ok());
  EXPECT_FALSE(CheckInputs(2500, kMaxSigma + 1).ok());
  EXPECT_TRUE(CheckInputs(std::numeric_limits<int32_t>::max() - 220, 55).ok());
  EXPECT_FALSE(CheckInputs(std::numeric_limits<int32_t>::max() - 219, 55).ok());
  EXPECT_EQ(SigmaOf(std::numeric_limits<int32_t>::max()), std::nullopt);
  EXPECT_EQ(SigmaOf(-5), 0);
}

// A window without weight is no calendar range: the message says which end
// of the curve the age lies beyond and what the curve reaches there; a window
// with weight passes.
TEST(CheckWindowWeight, AWindowWithoutWeightIsBeyondTheCurve) {
  const LoadedCurve curve = DefaultCurve();
  // A curve with a leap of 1000 years in its ages between two years.
  std::vector<int32_t> leap;
  for (int32_t y = -100; y <= 1950; ++y) leap.push_back(y < 0 ? 5000 : 1000);
  const CurveTable leaping = CurveTableOf(leap, -100).value();
  const struct {
    const CurveTable* table;
    int32_t age, error;
    const char* problem;  // the message, or nullptr
  } cases[] = {
      {&curve.table(), 2500, 50, nullptr},
      {&curve.table(), 60000, 10,
       "the age 60000 BP is older than IntCal20 reaches (about 50190 BP)"},
      {&curve.table(), 10, 10, "the age 10 BP is younger than IntCal20 reaches (about 100 BP)"},
      {&curve.table(), 45000, 1000, nullptr},
      {&curve.table(), 50100, 10, nullptr},
      {&leaping, 3000, 10,
       "the age 3000 BP falls in a gap of IntCal20: no calendar year's curve age lies within 4 x "
       "(error + 5) years of it"},
  };
  for (const auto& c : cases) {
    const auto sigma = CheckedSigma(c.age, c.error);
    ASSERT_TRUE(sigma.ok()) << sigma.error();
    CalibrationState state = CalibrationStateFor(*c.table, c.age, *sigma);
    const CalibrationResult result = Calibrate(state);
    const auto weight = CheckWindowWeight(
        *c.table, curve.name(), {state.RangeFirst, state.RangeLast}, result, c.age, *sigma);
    if (c.problem == nullptr) {
      EXPECT_TRUE(weight.ok()) << c.age << ": " << weight.error();
    } else {
      ASSERT_FALSE(weight.ok()) << c.age;
      EXPECT_EQ(weight.error(), c.problem);
    }
  }
  EXPECT_EQ(CheckedSigma(2500, std::numeric_limits<int32_t>::max()).error(),
            "the error is out of range");
  EXPECT_EQ(CheckedSigma(0, 50).error(), "the age must be above 0");
}

TEST(Calibrate, ExtremeInputsStayInsideTheTables) {
  const LoadedCurve curve = DefaultCurve();
  const int32_t max = std::numeric_limits<int32_t>::max();
  const struct {
    int32_t age, sigma;
  } cases[] = {{max - 4 * kMaxSigma, kMaxSigma}, {1, kMaxSigma}, {1, 1}, {max - 4, 1}, {45000, 1}};
  // Curve ages far below any sample age: their differences leave 32 bits.
  std::vector<int32_t> low(2000, -1'000'000'000);
  low.back() = std::numeric_limits<int32_t>::min();
  const CurveTable far = CurveTableOf(low, -49).value();
  for (const CurveTable* table : {&curve.table(), &far}) {
    for (const auto& c : cases) {
      CalibrationState state = CalibrationStateFor(*table, c.age, c.sigma);
      ASSERT_TRUE(CheckInputs(c.age, c.sigma).ok());
      const CalibrationResult result = Calibrate(state);
      EXPECT_GE(state.RangeLast, state.RangeFirst + 1);
      EXPECT_FALSE(result.text.empty());
      CalibrationState reference = CalibrationStateFor(*table, c.age, c.sigma);
      EXPECT_EQ(CalibrateReference(reference).text, result.text);
    }
  }
}

TEST(WeightOf, ZeroWithoutACurveValueAndOutsideTheBand) {
  std::vector<int32_t> values(1945 + 50000, 100);  // -50000..1944
  const auto curve = LoadCurveValues(values, -50000).value();
  CalibrationState state = StateFor(curve, 100, 10);
  Calibrate(state);
  EXPECT_EQ(WeightOf(state, 1944), 0.9);
  EXPECT_EQ(WeightOf(state, 1945), 0.0);
  EXPECT_EQ(WeightOf(state, 2288), 0.0);
  EXPECT_EQ(WeightOf(state, -60000), 0.0);
  state.SampleAge = 161;  // |d| = 61 > 4 * 15
  EXPECT_EQ(WeightOf(state, 0), 0.0);
  state.SampleAge = 160;
  EXPECT_GT(WeightOf(state, 0), 0.0);
}

TEST(WeightOf, StaleTableIsNeverReadOutsideIt) {
  // An error change without a calculation leaves the old table with a new
  // Sigma; the export may still ask for weights then.
  const CurveTable line = testing::StraightLineCurve();
  CalibrationState state = StateFor(line, 2500, 10);
  Calibrate(state);
  state.Sigma = kMaxSigma;
  state.GaussReady = false;
  for (int32_t y = -10000; y <= 1950; y += 7) {
    const double w = WeightOf(state, y);
    ASSERT_GE(w, 0.0);
    ASSERT_LE(w, 0.9);
  }
  // The calculation first: it sets the window NormalisingSum reads.
  const double sum = Calibrate(state).sum;
  EXPECT_EQ(NormalisingSum(state), sum);
}

}  // namespace
}  // namespace kal

namespace kal {
namespace {

// The fast sums and cut points against the definition carried out step by
// step in extended precision, over many ages and errors on every curve.
TEST(Calibrate, MatchesTheExtendedPrecisionReferenceToTheLastBit) {
  ForRandomDates(2024, 800, [](const LoadedCurve&, CalibrationState& fast) {
    CalibrationState reference = fast;
    const CalibrationResult a = Calibrate(fast);
    const CalibrationResult b = CalibrateReference(reference);
    ASSERT_EQ(a.sum, b.sum) << fast.SampleAge << " " << fast.Sigma;
    ASSERT_EQ(a.lower, b.lower) << fast.SampleAge << " " << fast.Sigma;
    ASSERT_EQ(a.upper, b.upper) << fast.SampleAge << " " << fast.Sigma;
    ASSERT_EQ(a.text, b.text);
  });
}

}  // namespace
}  // namespace kal

namespace kal {
namespace {

// The calculation without shared state, with one band-sized table per width
// as a date list keeps them, gives what Calibrate gives.
TEST(CalibrateWith, EqualsCalibrate) {
  ForRandomDates(99, 500, [](const LoadedCurve& curve, CalibrationState& state) {
    WeightTable table = WeightTable::BandOnly();
    table.Build(state.Sigma);
    const WindowCalibration alone =
        CalibrateWith(curve.table(), table, state.SampleAge, state.Sigma);
    const CalibrationResult shared = Calibrate(state);
    ASSERT_EQ(alone.window.first, state.RangeFirst) << state.SampleAge << " " << state.Sigma;
    ASSERT_EQ(alone.window.last, state.RangeLast) << state.SampleAge << " " << state.Sigma;
    ASSERT_EQ(alone.result.sum, shared.sum) << state.SampleAge << " " << state.Sigma;
    ASSERT_EQ(alone.result.lower, shared.lower);
    ASSERT_EQ(alone.result.upper, shared.upper);
    ASSERT_EQ(alone.result.text, shared.text);
  });
}

}  // namespace
}  // namespace kal
