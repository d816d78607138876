#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <thread>

#include "core/calibration.h"
#include "data/curves.h"

namespace kal {
namespace {

TEST(EmbeddedCurves, IntCal20MatchesThePublishedAges) {
  const LoadedCurve curve = DefaultCurve();
  EXPECT_EQ(curve.name(), "IntCal20");
  EXPECT_TRUE(curve.is_default());
  const struct {
    int32_t year, age;
  } cases[] = {
      {0, 2033},        // cal BP 1950, a node
      {1950, 199},      // cal BP 0, the youngest node
      {1944, 185},      // cal BP 6, the youngest year the window search reads
      {-18050, 16566},  // cal BP 20000, a node
      {-28040, 25642},  // cal BP 29990, between 25619 and 25664: 25641.5 to even
      {-27960, 25480},  // cal BP 29910, between 25464 and 25497: 25480.5 to even
      {-50000, 48670},  // cal BP 51950, between 48658 and 48681: 48669.5 to even
  };
  for (const auto& c : cases) EXPECT_EQ(curve.table()[c.year], c.age) << c.year;
  EXPECT_EQ(curve.table().LastYear(), 1950);
}

TEST(EmbeddedCurves, AllLoadAndReachBothEnds) {
  for (const EmbeddedCurve& embedded : EmbeddedCurves()) {
    const auto curve = ResolveCurve(embedded.key, CurveUse::kWindowMethod);
    ASSERT_TRUE(curve.ok()) << curve.error();
    EXPECT_EQ(curve->name(), embedded.name);
    EXPECT_EQ(curve->table().LastYear(), 1950);
    EXPECT_GT(curve->table()[-50000], 40000);
  }
  EXPECT_TRUE(ResolveCurve("SHCal20", CurveUse::kWindowMethod).ok());
  EXPECT_FALSE(ResolveCurve("intcal13", CurveUse::kWindowMethod).ok());
}

// Calculations on IntCal20 followed against the curve's values: 2500 BP lies
// on the Hallstatt plateau, whose ages 2400-2550 span roughly 800-400 BC.
TEST(EmbeddedCurves, IntCal20Calculations) {
  const LoadedCurve curve = DefaultCurve();
  const struct {
    int32_t age, error;
    const char* text;
  } cases[] = {
      {2500, 50, "779BC - 427BC"},
      {2501, 50, "780BC - 428BC"},
  };
  for (const auto& c : cases) {
    CalibrationState state = CalibrationStateFor(curve.table(), c.age, c.error + 5);
    EXPECT_EQ(Calibrate(state).text, c.text) << c.age;
  }
  // A young age beyond the curve: 10 BP lies below every age up to 1943.
  CalibrationState young = CalibrationStateFor(curve.table(), 10, 15);
  EXPECT_EQ(Calibrate(young).text, "0AD - 0AD");
  EXPECT_EQ(young.RangeFirst, 1943);
  EXPECT_EQ(young.RangeLast, 1944);
}

// A curve file is read once and serves each method it can: one that stops
// short of the present serves the standard method and is refused for the
// window's, whose search runs to the present.
TEST(ResolveCurve, AFileServesTheMethodsItCan) {
  const std::string whole = ::testing::TempDir() + "whole.14c";
  const std::string past = ::testing::TempDir() + "past.14c";
  std::ofstream(whole) << "# a straight line\n0,0,30\n51950,51950,30\n";
  std::ofstream(past) << "100,100,30\n51950,51950,30\n";

  const auto both = ResolveCurve(whole, CurveUse::kWindowMethod);
  ASSERT_TRUE(both.ok()) << both.error();
  EXPECT_EQ(both->name(), whole);
  EXPECT_FALSE(both->is_default());
  EXPECT_EQ(both->table()[0], 1950);
  // The other form is made on first use, once, whichever thread asks first.
  const AnnualCurve* made[2] = {};
  std::thread other([&] { made[0] = &both->annual(); });
  made[1] = &both->annual();
  other.join();
  EXPECT_EQ(made[0], made[1]);
  EXPECT_EQ(both->annual().Age(0), 1950.0);

  const auto window = ResolveCurve(past, CurveUse::kWindowMethod);
  ASSERT_FALSE(window.ok());
  EXPECT_EQ(window.error(), past +
                                ": the curve does not reach the present: its youngest node is "
                                "cal BP 100, it must be cal BP 6 or less");
  const auto standard = ResolveCurve(past, CurveUse::kStandardMethod);
  ASSERT_TRUE(standard.ok()) << standard.error();
  EXPECT_EQ(standard->annual().LastYear(), 1850);

  const auto missing = ResolveCurve(::testing::TempDir() + "none.14c", CurveUse::kStandardMethod);
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error().rfind("unknown curve", 0), 0u) << missing.error();
}

}  // namespace
}  // namespace kal
