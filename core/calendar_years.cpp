/*
 * Converts the program's signed years to and from the three YearStyle conventions, and writes
 * single years, ranges and axis titles in each. YearStyleNamed and YearStyleName map the
 * command-line names both ways. The number conversions use the header's inline helpers, and the
 * text functions build on YearNumber and AxisYearText.
 */
#include "core/calendar_years.h"

#include <string>

namespace kal {

namespace {

constexpr std::string_view kEnDash = "\u2013";

std::string Digits(int64_t n) { return std::to_string(n); }

}  // namespace

std::optional<YearStyle> YearStyleNamed(std::string_view name) {
  if (name == "bc-ad") return YearStyle::kBcAd;
  if (name == "cal-bp") return YearStyle::kCalBp;
  if (name == "signed") return YearStyle::kSigned;
  return std::nullopt;
}

std::string_view YearStyleName(YearStyle style) {
  switch (style) {
    case YearStyle::kBcAd:
      return "bc-ad";
    case YearStyle::kCalBp:
      return "cal-bp";
    case YearStyle::kSigned:
      return "signed";
  }
  // Reached only for a value outside the enum's three members; the other switches fall back the
  // same way.
  return "bc-ad";
}

int32_t YearNumber(int32_t year, YearStyle style) {
  switch (style) {
    case YearStyle::kBcAd:
      return HistoricalOfYear(year);
    case YearStyle::kCalBp:
      return CalBpOfYear(year);
    case YearStyle::kSigned:
      return year;
  }
  return year;
}

int32_t YearOfNumber(int32_t number, YearStyle style) {
  switch (style) {
    case YearStyle::kBcAd:
      return YearOfHistorical(number);
    case YearStyle::kCalBp:
      return YearOfCalBp(number);
    case YearStyle::kSigned:
      return number;
  }
  return number;
}

std::string AxisYearText(int32_t year, YearStyle style) {
  const int32_t number = YearNumber(year, style);
  if (style != YearStyle::kBcAd) return Digits(number);
  // Historical BC numbers are negative, so the sign becomes the suffix; widening to 64 bits before
  // negating keeps the negation in range. Example: year -788 gives historical -789, written "789
  // BC".
  return number < 0 ? Digits(-int64_t{number}) + " BC" : "AD " + Digits(number);
}

std::string CalendarYearText(int32_t year, YearStyle style) {
  if (style == YearStyle::kCalBp) return Digits(CalBpOfYear(year)) + " cal BP";
  return AxisYearText(year, style);
}

std::string CalendarRangeText(int32_t from, int32_t to, YearStyle style) {
  // Equal ends collapse to one year, so no range ever reads "AD 5–5".
  if (from == to) return CalendarYearText(from, style);
  const std::string dash(kEnDash);
  switch (style) {
    case YearStyle::kBcAd: {
      const int32_t a = HistoricalOfYear(from), b = HistoricalOfYear(to);
      // When both ends are in one era, one suffix serves both: years -788..-464 give "789–465 BC".
      if (a < 0 && b < 0) return Digits(-int64_t{a}) + dash + Digits(-int64_t{b}) + " BC";
      if (a > 0 && b > 0) return "AD " + Digits(a) + dash + Digits(b);
      // A range across the era boundary writes each end in full around a spaced dash: years
      // -49..30 give "50 BC – AD 30".
      return AxisYearText(from, style) + " " + dash + " " + AxisYearText(to, style);
    }
    case YearStyle::kCalBp: {
      // A post-bomb year's negative cal BP would run into a bare dash.
      const std::string join = CalBpOfYear(to) < 0 ? " " + dash + " " : dash;
      return Digits(CalBpOfYear(from)) + join + Digits(CalBpOfYear(to)) + " cal BP";
    }
    case YearStyle::kSigned:
      // Spaced so a negative end stays readable: "-788 – -464".
      return Digits(from) + " " + dash + " " + Digits(to);
  }
  return {};
}

std::string_view YearAxisTitle(YearStyle style) {
  switch (style) {
    case YearStyle::kBcAd:
      return "cal BC/AD";
    case YearStyle::kCalBp:
      return "cal BP";
    case YearStyle::kSigned:
      return "Calendar year (0 = 1 BC)";
  }
  return "cal BC/AD";
}

}  // namespace kal
