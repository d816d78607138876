// The conventions a calendar year is written in, and the conversions between
// them. The program counts in signed years: year y is cal BP 1950 - y, and
// year 0 exists (the window writes year -788 as "788BC"). Publications use
// cal BP or the historical era, which has no year 0: 1 BC is followed by
// AD 1, so signed year 0 is 1 BC, year -788 is 789 BC (cal BP 2738) and
// year 1 is AD 1 (cal BP 1949). Every output that offers a choice of
// convention goes through here, so they all agree at year 0.
//
// Years handled here are those of a calibration curve, far inside the 32-bit
// range, so the conversions cannot overflow.
#ifndef KAL_CORE_CALENDAR_YEARS_H_
#define KAL_CORE_CALENDAR_YEARS_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kal {

enum class YearStyle {
  kBcAd,    // historical: "789 BC", "AD 1"; no year 0
  kCalBp,   // years before 1950: "2738 cal BP"
  kSigned,  // the program's own: "-788", year 0 being 1 BC
};

// "bc-ad", "cal-bp" or "signed", as the command line names the styles;
// nullopt for anything else.
std::optional<YearStyle> YearStyleNamed(std::string_view name);
std::string_view YearStyleName(YearStyle style);

inline constexpr int32_t CalBpOfYear(int32_t year) { return 1950 - year; }
inline constexpr int32_t YearOfCalBp(int32_t cal_bp) { return 1950 - cal_bp; }

// The historical year of a signed year: positive AD, negative BC, never 0
// (year 0 is -1, that is 1 BC; year -788 is -789).
inline constexpr int32_t HistoricalOfYear(int32_t year) { return year <= 0 ? year - 1 : year; }
// The signed year of a historical one; a historical 0 does not exist and is
// taken as AD 1, the year that begins at the era's boundary.
inline constexpr int32_t YearOfHistorical(int32_t historical) {
  return historical < 0 ? historical + 1 : (historical == 0 ? 1 : historical);
}

// A year's number as the style counts it: the historical year (negative BC),
// cal BP, or the signed year itself. Larger numbers are younger years except
// for cal BP.
int32_t YearNumber(int32_t year, YearStyle style);
// The signed year of a number counted in `style` (YearOfHistorical for
// kBcAd).
int32_t YearOfNumber(int32_t number, YearStyle style);

// One year in full: "789 BC", "AD 1", "2738 cal BP", "-788".
std::string CalendarYearText(int32_t year, YearStyle style);

// A year as an axis labels it, the axis title giving the unit: "789 BC",
// "AD 1", "2738", "-788".
std::string AxisYearText(int32_t year, YearStyle style);

// The years from..to (from the older) as one range: "789–465 BC",
// "AD 30–120", "50 BC – AD 30", "2738–2414 cal BP", "-788 – -464", with an
// en dash (U+2013).
std::string CalendarRangeText(int32_t from, int32_t to, YearStyle style);

// The calendar axis's title: "cal BC/AD", "cal BP", "Calendar year (0 = 1 BC)".
std::string_view YearAxisTitle(YearStyle style);

}  // namespace kal

#endif  // KAL_CORE_CALENDAR_YEARS_H_
