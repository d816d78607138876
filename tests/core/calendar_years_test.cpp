/*
 * Checks that signed years, cal BP, historical years and their text in the three year styles
 * convert both ways and agree, with the boundary around year 0 as the main concern. The first test
 * converts each case through every function and back, the second formats ranges, and the third
 * reads style names back.
 */
#include "core/calendar_years.h"

#include <gtest/gtest.h>

namespace kal {
namespace {

// Around year 0, where the historical era has no year, and at the ends of the
// curves: each signed year in every convention.
TEST(CalendarYears, EachConventionAroundYearZero) {
  // Each case is one signed year with its counterparts; cal BP is 1950 minus the signed year, so
  // -788 gives 2738, and historical years skip 0, so signed 0 is historical -1, "1 BC".
  const struct {
    int32_t year;
    int32_t cal_bp;
    int32_t historical;
    const char* bc_ad;
    const char* cal_bp_text;
    const char* signed_text;
  } cases[] = {
      {-788, 2738, -789, "789 BC", "2738 cal BP", "-788"},
      {-2, 1952, -3, "3 BC", "1952 cal BP", "-2"},
      {-1, 1951, -2, "2 BC", "1951 cal BP", "-1"},
      {0, 1950, -1, "1 BC", "1950 cal BP", "0"},
      {1, 1949, 1, "AD 1", "1949 cal BP", "1"},
      {2, 1948, 2, "AD 2", "1948 cal BP", "2"},
      {1950, 0, 1950, "AD 1950", "0 cal BP", "1950"},
      {2019, -69, 2019, "AD 2019", "-69 cal BP", "2019"},
      {-50000, 51950, -50001, "50001 BC", "51950 cal BP", "-50000"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CalBpOfYear(c.year), c.cal_bp) << c.year;
    EXPECT_EQ(YearOfCalBp(c.cal_bp), c.year) << c.year;
    EXPECT_EQ(HistoricalOfYear(c.year), c.historical) << c.year;
    EXPECT_EQ(YearOfHistorical(c.historical), c.year) << c.year;
    EXPECT_EQ(CalendarYearText(c.year, YearStyle::kBcAd), c.bc_ad);
    EXPECT_EQ(CalendarYearText(c.year, YearStyle::kCalBp), c.cal_bp_text);
    EXPECT_EQ(CalendarYearText(c.year, YearStyle::kSigned), c.signed_text);
    for (YearStyle style : {YearStyle::kBcAd, YearStyle::kCalBp, YearStyle::kSigned}) {
      // The bare number of each style must read back to the same signed year, including the
      // era-less historical neighbours of 0.
      EXPECT_EQ(YearOfNumber(YearNumber(c.year, style), style), c.year) << c.year;
    }
  }
  // A historical 0 names no year; it is read as the year at the boundary.
  EXPECT_EQ(YearOfHistorical(0), 1);
  // The axis text is the number alone, without the "cal BP" suffix.
  EXPECT_EQ(AxisYearText(-788, YearStyle::kCalBp), "2738");
}

// A range within one era names it once and joins with an unspaced en dash; across eras, or with a
// negative end, the dash is spaced.
TEST(CalendarYears, RangesNameTheEraOnceUnlessTheyCrossIt) {
  const struct {
    int32_t from, to;
    YearStyle style;
    const char* text;
  } cases[] = {
      {-788, -464, YearStyle::kBcAd, "789\u2013465 BC"},
      {-49, 30, YearStyle::kBcAd, "50 BC \u2013 AD 30"},
      {0, 1, YearStyle::kBcAd, "1 BC \u2013 AD 1"},
      {30, 120, YearStyle::kBcAd, "AD 30\u2013120"},
      {-788, -788, YearStyle::kBcAd, "789 BC"},
      {-788, -464, YearStyle::kCalBp, "2738\u20132414 cal BP"},
      {1900, 2019, YearStyle::kCalBp, "50 \u2013 -69 cal BP"},
      {-788, -464, YearStyle::kSigned, "-788 \u2013 -464"},
  };
  for (const auto& c : cases) EXPECT_EQ(CalendarRangeText(c.from, c.to, c.style), c.text);
}

TEST(CalendarYears, StyleNamesReadBack) {
  for (YearStyle style : {YearStyle::kBcAd, YearStyle::kCalBp, YearStyle::kSigned}) {
    EXPECT_EQ(YearStyleNamed(YearStyleName(style)), style);
  }
  // Only the exact names returned by YearStyleName are accepted; near variants give nullopt.
  EXPECT_EQ(YearStyleNamed("BC-AD"), std::nullopt);
  EXPECT_EQ(YearStyleNamed("bp"), std::nullopt);
  EXPECT_EQ(YearAxisTitle(YearStyle::kBcAd), "cal BC/AD");
  EXPECT_EQ(YearAxisTitle(YearStyle::kCalBp), "cal BP");
}

}  // namespace
}  // namespace kal
