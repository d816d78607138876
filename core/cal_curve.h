// The calibration curve as the window's method reads it: one whole
// radiocarbon age per calendar year (negative years BC) from the curve's
// first year, at the oldest kOldestYear, to at least kSearchYoungest and at
// most kYoungestYear. Years outside that span have no value and no weight.
// Built once and only read afterwards, so one curve may be shared by any
// number of calculations, threads included.
//
// Besides the ages it keeps the running minimum from the old end and the
// running maximum from the young end of the window search's span, which turn
// each of the search's two scans into a bisection, and, for a curve whose
// ages span a sane range, each bisection's answer for every possible bound,
// so that a date list's window search is two table reads.
#ifndef KAL_CORE_CAL_CURVE_H_
#define KAL_CORE_CAL_CURVE_H_

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "core/result.h"

namespace kal {

class CurveTable {
 public:
  // The span a table may hold: the embedded curves reach 55,000 cal BP, the
  // year -53050, and the window's curve ends at cal BP 0, the year 1950.
  static constexpr int32_t kOldestYear = -53050;
  static constexpr int32_t kYoungestYear = 1950;
  // The window search starts beside the table's first year and never reads
  // a year after kSearchYoungest.
  static constexpr int32_t kSearchYoungest = 1944;

  // Whether year y has a curve value.
  bool HasValue(int32_t y) const { return y >= first_year_ && y <= last_year_; }
  // The age of year y; y must have a value.
  int32_t operator[](int32_t y) const { return ages_[static_cast<size_t>(y - first_year_)]; }
  int32_t FirstYear() const { return first_year_; }
  int32_t LastYear() const { return last_year_; }
  // The ages from year y on, for loops over a span that has values.
  const int32_t* AgesFrom(int32_t y) const { return ages_.data() + (y - first_year_); }

  // Smallest age over FirstYear() + 1 .. y, for y in FirstYear() + 1 .. kSearchYoungest - 1.
  int32_t MinFromOld(int32_t y) const {
    return min_from_old_[static_cast<size_t>(y - (first_year_ + 1))];
  }
  // Largest age over y .. kSearchYoungest - 1, same span of y.
  int32_t MaxFromYoung(int32_t y) const {
    return max_from_young_[static_cast<size_t>(y - (first_year_ + 1))];
  }

  // The first year from FirstYear() + 1 on whose MinFromOld is at most
  // `high`, or kSearchYoungest when none is.
  int32_t FirstAtMost(int64_t high) const;
  // The last year up to kSearchYoungest - 1 whose MaxFromYoung is at least
  // `low`, or FirstYear() when none is.
  int32_t LastAtLeast(int64_t low) const;

  // The most entries each answer table may have; a curve whose ages span
  // more is searched by bisection alone.
  static constexpr int64_t kMaxAnswerSpan = int64_t{1} << 20;

 private:
  friend Result<CurveTable> CurveTableOf(std::span<const int32_t>, int32_t);
  std::vector<int32_t> ages_;  // first_year_ .. last_year_
  int32_t first_year_ = 0;
  int32_t last_year_ = -1;
  std::vector<int32_t> min_from_old_;
  std::vector<int32_t> max_from_young_;
  // FirstAtMost(first_lowest_ + i) and LastAtLeast(last_lowest_ + i); empty
  // when the ages span more than kMaxAnswerSpan.
  std::vector<int32_t> first_at_most_;
  int64_t first_lowest_ = 0;
  std::vector<int32_t> last_at_least_;
  int64_t last_lowest_ = 0;
};

// A curve of the given ages, the first belonging to `first_year`, covering
// exactly the years it has values for: values before kOldestYear and after
// kYoungestYear are dropped, and nothing is invented. The values must reach
// from kSearchYoungest - 2 or older (the search needs a span of years) to
// kSearchYoungest or younger (where the search starts from the present).
Result<CurveTable> CurveTableOf(std::span<const int32_t> values, int32_t first_year);

// Fills a curve from lists of text lines, one whole age per line, the first
// line of the first list belonging to `first_year` and every further line to
// the year after, running on from one list to the next. Values after
// kYoungestYear (and before kOldestYear) are dropped. The years from
// kOldestYear up to the year before `first_year` are filled by a straight line
// that climbs 0.867 radiocarbon years per calendar year into the past from the
// first value: the lists of the window's own memos begin at the year -22050.
//
// Each list is one text whose lines end in LF or CR LF; a final line ending is
// optional. Reading is strict: a line that is not a decimal integer fails,
// naming the list and line. The values must reach kSearchYoungest.
Result<CurveTable> LoadCurve(std::span<const std::string_view> lists, int32_t first_year);

// The same from values already read, the first belonging to `first_year`.
Result<CurveTable> LoadCurveValues(std::span<const int32_t> values, int32_t first_year);

}  // namespace kal

#endif  // KAL_CORE_CAL_CURVE_H_
