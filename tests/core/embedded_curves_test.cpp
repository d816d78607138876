#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <fstream>
#include <string>
#include <thread>

#include "core/calibration.h"
#include "core/refusals.h"
#include "core/standard_calibration.h"
#include "core/straight_line.h"
#include "data/curves.h"

namespace kal {
namespace {

std::string TempPath(const std::string& name) { return ::testing::TempDir() + name; }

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
      {-53050, 50100},  // cal BP 55000, the oldest node
  };
  for (const auto& c : cases) EXPECT_EQ(curve.table()[c.year], c.age) << c.year;
  EXPECT_EQ(curve.table().FirstYear(), -53050);
  EXPECT_EQ(curve.table().LastYear(), 1950);
}

// Every pre-bomb curve ends at cal BP 0; the 2020 curves begin at 55,000 cal
// BP, the 2013 and 2009 ones at 50,000, the 2004 ones at 26,000; the
// post-bomb zones run from 1951 (or 1950) to 2019.
TEST(EmbeddedCurves, EachCoversItsPublishedSpan) {
  for (const EmbeddedCurve& embedded : EmbeddedCurves()) {
    const auto standard = ResolveCurve(embedded.key, CurveUse::kStandardMethod);
    ASSERT_TRUE(standard.ok()) << standard.error();
    EXPECT_EQ(standard->name(), embedded.name);
    EXPECT_FALSE(standard->reference().empty());
    const AnnualCurve& annual = standard->annual();
    EXPECT_EQ(annual.FirstYear(), embedded.first_year) << embedded.key;
    const auto window = ResolveCurve(embedded.key, CurveUse::kWindowMethod);
    if (embedded.kind == CurveKind::kPostBomb) {
      EXPECT_EQ(annual.LastYear(), 2019) << embedded.key;
      ASSERT_FALSE(window.ok());
      EXPECT_NE(window.error().find("covers only years after 1950"), std::string::npos);
      continue;
    }
    EXPECT_EQ(annual.LastYear(), 1950) << embedded.key;
    ASSERT_TRUE(window.ok()) << window.error();
    EXPECT_EQ(window->table().FirstYear(), embedded.first_year) << embedded.key;
    EXPECT_EQ(window->table().LastYear(), 1950) << embedded.key;
  }
  EXPECT_TRUE(ResolveCurve("SHCal20", CurveUse::kWindowMethod).ok());
  EXPECT_TRUE(ResolveCurve("IntCal13", CurveUse::kWindowMethod).ok());
}

// The older and post-bomb curves at a few years, the values worked out by
// hand from the published nodes: at a node its own value, between two nodes
// the straight line between them; the whole age rounds halves to even.
TEST(EmbeddedCurves, OlderAndPostBombCurvesAtTheirNodes) {
  const struct {
    const char* key;
    int32_t year;
    double age, sigma;
    int32_t whole;  // the window's age; 0 for the post-bomb zones
  } cases[] = {
      {"intcal13", 1950, 199, 8, 199},              // cal BP 0
      {"intcal13", -53, 2066.8, 11.4, 2067},        // cal BP 2003: 2059 + 13 x 3/5
      {"intcal13", -10055, 10242, 47, 10242},       // cal BP 12005, a node
      {"intcal13", -48040, 46391, 273.5, 46391},    // cal BP 49990
      {"intcal13", -48050, 46401, 274, 46401},      // cal BP 50000
      {"shcal13", 1949, 159.4, 12, 159},            // cal BP 1: 161 - 8/5
      {"shcal13", -10065, 10321, 50, 10321},        // cal BP 12015, a node
      {"shcal13", -48050, 46444, 275, 46444},       // cal BP 50000
      {"marine13", 1950, 469, 23, 469},             // cal BP 0
      {"marine13", -65, 2392, 25, 2392},            // cal BP 2015, a node
      {"marine13", -24040, 22171.5, 91.5, 22172},   // cal BP 25990
      {"intcal09", 1948, 194.6, 8.6, 195},          // cal BP 2: 199 - 11 x 2/5
      {"intcal09", -10065, 10245, 28.5, 10245},     // cal BP 12015
      {"intcal09", -48050, 46400, 415, 46400},      // cal BP 50000
      {"marine09", -10055, 10662, 28, 10662},       // cal BP 12005, a node
      {"marine09", -48050, 46805, 415, 46805},      // cal BP 50000
      {"intcal04", 1950, 199, 9, 199},              // cal BP 0; the node at -5 is not used
      {"intcal04", -10065, 10241, 29, 10241},       // cal BP 12015, a node
      {"intcal04", -24040, 21344.5, 105.5, 21344},  // cal BP 25990
      {"marine04", -24040, 21749.5, 105.5, 21750},  // cal BP 25990
      {"marine04", 1950, 469, 24, 469},             // cal BP 0
      {"bomb-nh1", 2019, -83.5, 8, 0},              // cal BP -69, between -69.5 and -68.5
      {"bomb-nh1", 1987, -1419.5, 30.5, 0},         // cal BP -37
      {"bomb-nh1", 1957, -477, 42, 0},              // cal BP -7
      {"bomb-nh1", 1951, 210.5, 16, 0},             // cal BP -1
      {"bomb-nh2", 1957, -371, 23, 0},              // cal BP -7
      {"bomb-nh2", 1951, 214.5, 61.5, 0},           // cal BP -1
      {"bomb-nh3", 1957, -213, 38.5, 0},            // cal BP -7
      {"bomb-sh1-2", 1950, 179, 41, 0},             // cal BP 0, a node
      {"bomb-sh1-2", 1987, -1447, 40, 0},           // cal BP -37, a node
      {"bomb-sh1-2", 1958, -461, 135, 0},           // cal BP -8, a node
      {"bomb-sh3", 1957, -268, 31, 0},              // cal BP -7, a node
      {"bomb-sh3", 1950, 220, 25, 0},               // cal BP 0, a node
  };
  for (const auto& c : cases) {
    const LoadedCurve curve = ResolveCurve(c.key, CurveUse::kStandardMethod).value();
    EXPECT_EQ(curve.annual().Age(c.year), c.age) << c.key << " " << c.year;
    EXPECT_EQ(curve.annual().SigmaOf(c.year), c.sigma) << c.key << " " << c.year;
    if (c.whole != 0) {
      EXPECT_EQ(curve.table()[c.year], c.whole) << c.key << " " << c.year;
    }
  }
}

// A pre-bomb curve up to 1950 and a post-bomb zone after it, as one curve.
TEST(ResolveCurve, JoinsAPostBombZoneAfter1950) {
  const auto joined = ResolveCurve("intcal20+bomb-nh1", CurveUse::kStandardMethod);
  ASSERT_TRUE(joined.ok()) << joined.error();
  EXPECT_EQ(joined->name(), "IntCal20 + Post-bomb NH1");
  EXPECT_NE(joined->reference().find("doi:10.1017/RDC.2020.41"), std::string::npos);
  EXPECT_NE(joined->reference().find("doi:10.1017/RDC.2021.95"), std::string::npos);
  const AnnualCurve& annual = joined->annual();
  EXPECT_EQ(annual.FirstYear(), -53050);
  EXPECT_EQ(annual.LastYear(), 2019);
  EXPECT_EQ(annual.Age(1950), 199);  // IntCal20's cal BP 0
  EXPECT_EQ(annual.Age(1951), 210.5);
  EXPECT_EQ(annual.Age(2019), -83.5);
  // SH1-2 has a value at 1950 too; the pre-bomb curve keeps it.
  const AnnualCurve south =
      ResolveCurve("SHCal20+BOMB-SH1-2", CurveUse::kStandardMethod).value().annual();
  EXPECT_EQ(south.Age(1950), 174);
  EXPECT_EQ(south.Age(1958), -461);
  // The window's method reads the pre-bomb curve: its search ends at 1944.
  const auto window = ResolveCurve("intcal20+bomb-nh1", CurveUse::kWindowMethod);
  ASSERT_TRUE(window.ok()) << window.error();
  EXPECT_EQ(&window->table(), &window->table());
  EXPECT_EQ(window->table().LastYear(), 1950);

  const testing::Refusal refused[] = {
      {"intcal20+bomb-xx", "unknown post-bomb curve \"bomb-xx\" in \"intcal20+bomb-xx\""},
      {"intcal20+shcal20", "unknown post-bomb curve \"shcal20\""},
      {"marine20+bomb-nh1", "a post-bomb zone follows a pre-bomb atmospheric curve: Marine20"},
      {"bomb-nh2+bomb-nh1", "a post-bomb zone follows a pre-bomb atmospheric curve"},
      {"intcal20+bomb-nh1+bomb-nh2", "a post-bomb zone follows a pre-bomb atmospheric curve"},
      {"intcal99+bomb-nh1", "unknown curve \"intcal99\""},
  };
  for (const auto& c : refused) {
    testing::ExpectRefused(ResolveCurve(c.input, CurveUse::kStandardMethod), c.input,
                           c.message_start);
  }
}

// F14C 1.2 +- 0.005 is -8033 ln 1.2 = -1464.6 +- 8033 x 0.005 / 1.2 = 33.5 BP:
// a bomb-era sample, which the rising and the falling limb of the bomb peak
// both match, about AD 1959 and about AD 1986.
TEST(CalibrateStandard, APostBombSampleOnAJoinedCurve) {
  const LoadedCurve curve = ResolveCurve("intcal20+bomb-nh1", CurveUse::kStandardMethod).value();
  const StandardInputs inputs{-8033 * std::log(1.2), 8033 * 0.005 / 1.2};
  StandardResult result;
  CalibrateStandard(curve.annual(), inputs, result);
  ASSERT_TRUE(result.found);
  ASSERT_EQ(result.hpd95.size(), 2u);
  EXPECT_NEAR((result.hpd95[0].from + result.hpd95[0].to) / 2.0, 1959, 1.5);
  EXPECT_NEAR((result.hpd95[1].from + result.hpd95[1].to) / 2.0, 1986, 2);
  EXPECT_FALSE(result.cut_older);
  EXPECT_FALSE(result.cut_younger);
  // Without the zone the same measurement lies far beyond IntCal20.
  CalibrateStandard(DefaultCurve().annual(), inputs, result);
  EXPECT_FALSE(result.found);
  EXPECT_EQ(StandardRefusal(DefaultCurve().annual(), "IntCal20", inputs, result),
            "the age -1464.6 BP is younger than IntCal20 reaches (about 100 BP)");
}

// Mixing Marine20 in at P = 0 leaves the atmospheric curve, at P = 1 with
// E = 0 gives Marine20 shifted by Delta R: to the last bit, on the real curves.
TEST(MixMarine, TheEndsOfTheMixAreThePureCurves) {
  const LoadedCurve intcal = ResolveCurve("intcal20", CurveUse::kStandardMethod).value();
  const LoadedCurve marine = ResolveCurve("marine20", CurveUse::kStandardMethod).value();
  const AnnualCurve atmospheric =
      MixMarine(intcal, {.fraction = 0, .fraction_error = 0, .delta_r = 150, .delta_r_error = 40})
          .value()
          .annual();
  const auto sea =
      MixMarine(intcal, {.fraction = 1, .fraction_error = 0, .delta_r = -150, .delta_r_error = 0});
  ASSERT_TRUE(sea.ok()) << sea.error();
  EXPECT_EQ(sea->name(), "IntCal20 with 100% Marine20 (ΔR -150 ± 0)");
  EXPECT_NE(sea->reference().find("doi:10.1017/RDC.2020.68"), std::string::npos);
  for (int32_t y = -53050; y <= 1950; ++y) {
    ASSERT_EQ(atmospheric.Age(y), intcal.annual().Age(y)) << y;
    ASSERT_EQ(atmospheric.SigmaOf(y), intcal.annual().SigmaOf(y)) << y;
    ASSERT_EQ(sea->annual().Age(y), marine.annual().Age(y) - 150) << y;
    ASSERT_EQ(sea->annual().SigmaOf(y), marine.annual().SigmaOf(y)) << y;
  }
  // The older curves mix with the marine curve of their own generation.
  const auto old =
      MixMarine(ResolveCurve("intcal13", CurveUse::kStandardMethod).value(),
                {.fraction = 1, .fraction_error = 0, .delta_r = 0, .delta_r_error = 0});
  ASSERT_TRUE(old.ok()) << old.error();
  EXPECT_EQ(old->annual().Age(-24040), 22171.5);  // Marine13 at cal BP 25990
  // A mix serves the standard method only; marine and post-bomb curves take none.
  EXPECT_FALSE(
      MixMarine(marine, {.fraction = 0.5, .fraction_error = 0, .delta_r = 0, .delta_r_error = 0})
          .ok());
  EXPECT_FALSE(
      MixMarine(intcal, {.fraction = 1.5, .fraction_error = 0, .delta_r = 0, .delta_r_error = 0})
          .ok());
}

// Calculations on IntCal20 followed against the curve's values: 2500 BP lies
// on the Hallstatt plateau, whose ages 2400-2550 span roughly 800-400 BC.
// Ages near the curve's old end find their whole window now that the search
// starts at the curve's first year.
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
  // 44800 BP: the window no longer stops at 45000 BC ("45000BC - 44931BC"),
  // and 45000 BP, the age box's maximum, is a range too ("0AD - 0AD").
  CalibrationState old = CalibrationStateFor(curve.table(), 44800, 55);
  EXPECT_EQ(Calibrate(old).text, "45188BC - 44955BC");
  EXPECT_EQ(old.RangeFirst, -45377);
  CalibrationState top = CalibrationStateFor(curve.table(), 45000, 55);
  EXPECT_EQ(Calibrate(top).text, "45511BC - 45136BC");
}

// A curve file is read once and serves each method it can: one that stops
// short of the present serves the standard method and is refused for the
// window's, whose search runs to the present.
TEST(ResolveCurve, AFileServesTheMethodsItCan) {
  const std::string whole = TempPath("whole.14c");
  const std::string past = TempPath("past.14c");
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
}

// A user's curve covers its own years and nothing more: 0-2000 cal BP is no
// curve for 20000 BP, which is older than it reaches.
TEST(ResolveCurve, AShortFileIsNotExtended) {
  const std::string recent = TempPath("recent.14c");
  std::ofstream(recent) << "0,0,10\n2000,2000,10\n";
  const LoadedCurve curve = ResolveCurve(recent, CurveUse::kWindowMethod).value();
  EXPECT_EQ(curve.table().FirstYear(), -50);
  EXPECT_FALSE(curve.table().HasValue(-51));
  CalibrationState state = CalibrationStateFor(curve.table(), 20000, 55);
  const CalibrationResult result = Calibrate(state);
  EXPECT_EQ(state.RangeFirst, -50);
  EXPECT_EQ(state.RangeLast, -49);
  const auto weight = CheckWindowWeight(curve.table(), curve.name(),
                                        {state.RangeFirst, state.RangeLast}, result, 20000, 55);
  ASSERT_FALSE(weight.ok());
  EXPECT_EQ(weight.error(),
            "the age 20000 BP is older than " + recent + " reaches (about 2000 BP)");
  // Within its years it calibrates as any curve.
  CalibrationState inside = CalibrationStateFor(curve.table(), 1000, 55);
  const CurveTable straight = testing::StraightLineCurve();
  CalibrationState line = CalibrationStateFor(straight, 1000, 55);
  EXPECT_EQ(Calibrate(inside).text, Calibrate(line).text);
}

// What a name or a path that gives no curve is told. Files are opened
// without waiting: a named pipe with no writer is refused at once.
TEST(ResolveCurve, SaysWhyANameGivesNoCurve) {
  const std::string fifo = TempPath("curve.fifo");
  ::unlink(fifo.c_str());
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string folder = TempPath("curves.d");
  ::mkdir(folder.c_str(), 0700);
  const std::string commas = TempPath("commas.14c");
  std::ofstream(commas) << "0,199,11\n55000,50100,5,1024,3\n";
  const std::string bom = TempPath("bom.14c");
  std::ofstream(bom) << "\xEF\xBB\xBF# a curve\r0 0 30\r51950 51950 30\r";

  const struct {
    std::string name;
    std::string message;
  } cases[] = {
      {fifo, fifo + " is not a regular file (it is a named pipe)"},
      {folder, folder + " is a directory, not a curve file"},
      {TempPath("none.14c"), "the curve file " + TempPath("none.14c") + " does not exist"},
      {"no-such-dir/curve", "the curve file no-such-dir/curve does not exist"},
      {"intcal21", "unknown curve \"intcal21\": give one of intcal20, shcal20, intcal13"},
      {commas, commas + ": line 2: a decimal comma: use a point"},
      {"/dev/null", "/dev/null is not a regular file (it is a character device)"},
  };
  for (const auto& c : cases) {
    testing::ExpectRefused(ResolveCurve(c.name, CurveUse::kStandardMethod), c.name, c.message);
  }
  EXPECT_TRUE(ResolveCurve(bom, CurveUse::kWindowMethod).ok());
  ::unlink(fifo.c_str());
  ::rmdir(folder.c_str());

  // Unreadable for anyone but root, who reads every file.
  if (::geteuid() != 0) {
    const std::string locked = TempPath("locked.14c");
    std::ofstream(locked) << "0,0,30\n51950,51950,30\n";
    ::chmod(locked.c_str(), 0);
    const auto curve = ResolveCurve(locked, CurveUse::kStandardMethod);
    ASSERT_FALSE(curve.ok());
    EXPECT_EQ(curve.error(), "the curve file " + locked + ": permission denied");
  }
}

// Each name is resolved once and shared, failures included; mixes too.
TEST(CurveCache, ResolvesEachNameOnceForAllThreads) {
  CurveCache cache;
  const AnnualCurve* seen[4] = {};
  std::thread threads[4];
  for (int t = 0; t < 4; ++t) {
    threads[t] = std::thread([&, t] {
      for (int i = 0; i < 50; ++i) {
        const auto curve = cache.Get(i % 2 ? "intcal13" : "INTCAL13", CurveUse::kStandardMethod);
        if (i % 2) seen[t] = &curve->annual();
      }
    });
  }
  for (auto& thread : threads) thread.join();
  for (const AnnualCurve* curve : seen) EXPECT_EQ(curve, seen[0]);
  EXPECT_FALSE(cache.Get("nonsense", CurveUse::kStandardMethod).ok());

  const MarineMix half{.fraction = 0.5, .fraction_error = 0.1, .delta_r = 0, .delta_r_error = 0};
  const auto first = cache.GetMixed("intcal20", half);
  ASSERT_TRUE(first.ok()) << first.error();
  EXPECT_EQ(&cache.GetMixed("intcal20", half)->annual(), &first->annual());
  // More mixes than are kept: the first is made again, and the copy held
  // here stays valid.
  for (int i = 1; i <= static_cast<int>(CurveCache::kMaxMixes); ++i) {
    const MarineMix other{
        .fraction = i / 100.0, .fraction_error = 0, .delta_r = 0, .delta_r_error = 0};
    ASSERT_TRUE(cache.GetMixed("intcal20", other).ok());
  }
  EXPECT_NE(&cache.GetMixed("intcal20", half)->annual(), &first->annual());
  EXPECT_EQ(first->annual().LastYear(), 1950);
  EXPECT_FALSE(cache.GetMixed("marine20", half).ok());
}

}  // namespace
}  // namespace kal
