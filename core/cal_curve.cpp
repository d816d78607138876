#include "core/cal_curve.h"

#include <algorithm>
#include <cstdlib>
#include <string>

#include "core/numbers.h"

namespace kal {
namespace {

// The straight-line extension, 0.867 per year, as the exact decimal product
// 867 * n / 1000 rounded half to even; no floating point needed.
int64_t ExtensionRise(int64_t years_before_first) {
  return static_cast<int64_t>(DivideHalfEven(Int128{867} * years_before_first, 1000));
}

// The years, from first_year on, of `count` values that fall inside the
// table, or the message when none does.
struct YearsPlaced {
  int64_t first;
  int64_t last;
};
Result<YearsPlaced> PlacedYears(size_t count, int32_t first_year) {
  const int64_t first = std::max<int64_t>(first_year, CurveTable::kOldestYear);
  const int64_t last = std::min<int64_t>(int64_t{first_year} + static_cast<int64_t>(count) - 1,
                                         CurveTable::kYoungestYear);
  if (first > last) {
    return Error{"the curve has no value between the years " +
                 std::to_string(CurveTable::kOldestYear) + " and " +
                 std::to_string(CurveTable::kYoungestYear)};
  }
  return YearsPlaced{first, last};
}

}  // namespace

int32_t CurveTable::FirstAtMost(int64_t high) const {
  const int32_t from = first_year_ + 1;
  constexpr int32_t kTo = kSearchYoungest - 1;
  if (!first_at_most_.empty()) {
    if (high < first_lowest_) return kTo + 1;
    const int64_t i = high - first_lowest_;
    if (i >= static_cast<int64_t>(first_at_most_.size())) return from;
    return first_at_most_[static_cast<size_t>(i)];
  }
  int32_t lo = from, hi = kTo + 1;  // answer in [lo, hi]; hi means none
  while (lo < hi) {
    const int32_t mid = lo + (hi - lo) / 2;
    if (MinFromOld(mid) <= high)
      hi = mid;
    else
      lo = mid + 1;
  }
  return lo;
}

int32_t CurveTable::LastAtLeast(int64_t low) const {
  const int32_t from = first_year_ + 1;
  constexpr int32_t kTo = kSearchYoungest - 1;
  if (!last_at_least_.empty()) {
    if (low <= last_lowest_) return kTo;
    const int64_t i = low - last_lowest_;
    if (i >= static_cast<int64_t>(last_at_least_.size())) return from - 1;
    return last_at_least_[static_cast<size_t>(i)];
  }
  int32_t lo = from - 1, hi = kTo;  // from - 1 means none
  while (lo < hi) {
    const int32_t mid = lo + (hi - lo + 1) / 2;
    if (MaxFromYoung(mid) >= low)
      lo = mid;
    else
      hi = mid - 1;
  }
  return lo;
}

Result<CurveTable> LoadCurve(std::span<const std::string_view> lists, int32_t first_year) {
  std::vector<int32_t> values;
  size_t total = 0;
  for (std::string_view text : lists) total += text.size();
  values.reserve(total / 4);
  for (size_t list = 0; list < lists.size(); ++list) {
    const std::string_view text = lists[list];
    size_t line_number = 0;
    size_t start = 0;
    while (start < text.size()) {
      ++line_number;
      // The common line, up to nine digits and a line end, is read in one
      // pass: a curve has some 52,000 of them and the window loads one at
      // start-up. Anything else goes through the strict reader.
      uint32_t value = 0;
      size_t i = start;
      while (i < text.size() && static_cast<unsigned char>(text[i] - '0') <= 9) {
        value = value * 10 + static_cast<uint32_t>(text[i] - '0');
        ++i;
      }
      const size_t digits = i - start;
      if (digits > 0 && digits <= 9 && (i == text.size() || text[i] == '\n')) {
        values.push_back(static_cast<int32_t>(value));
        start = i + 1;
        continue;
      }
      size_t end = text.find('\n', start);
      if (end == std::string_view::npos) end = text.size();
      std::string_view line = text.substr(start, end - start);
      start = end + 1;
      if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
      const auto parsed = StrictDecimal(line);
      if (!parsed) {
        return Error{"curve list " + std::to_string(list + 1) + ", line " +
                     std::to_string(line_number) + ": not a decimal integer: \"" +
                     std::string(line.substr(0, 40)) + "\""};
      }
      values.push_back(*parsed);
    }
  }
  return LoadCurveValues(values, first_year);
}

Result<CurveTable> LoadCurveValues(std::span<const int32_t> values, int32_t first_year) {
  // The values placed year after year from first_year on, those outside the
  // table dropped, and the years before them filled by the straight line.
  const auto placed = PlacedYears(values.size(), first_year);
  if (!placed) return Error{placed.error()};
  const int64_t placed_first = placed->first, placed_last = placed->last;
  std::vector<int32_t> filled(static_cast<size_t>(placed_last - CurveTable::kOldestYear + 1));
  const int64_t first_value = values[static_cast<size_t>(placed_first - first_year)];
  for (int64_t y = CurveTable::kOldestYear; y <= placed_last; ++y) {
    int64_t age = 0;
    if (y < placed_first) {
      age = first_value + ExtensionRise(placed_first - y);
      if (age > INT32_MAX) {
        return Error{"the curve's extension to the year " +
                     std::to_string(CurveTable::kOldestYear) + " overflows"};
      }
    } else {
      age = values[static_cast<size_t>(y - first_year)];
    }
    filled[static_cast<size_t>(y - CurveTable::kOldestYear)] = static_cast<int32_t>(age);
  }
  return CurveTableOf(filled, CurveTable::kOldestYear);
}

Result<CurveTable> CurveTableOf(std::span<const int32_t> values, int32_t first_year) {
  const auto placed = PlacedYears(values.size(), first_year);
  if (!placed) return Error{placed.error()};
  const int64_t placed_first = placed->first, placed_last = placed->last;
  if (placed_last < CurveTable::kSearchYoungest) {
    return Error{"the curve does not reach the present: it ends at the year " +
                 std::to_string(placed_last) + ", cal BP " + std::to_string(1950 - placed_last) +
                 "; it must reach cal BP " + std::to_string(1950 - CurveTable::kSearchYoungest) +
                 " or less"};
  }
  // The search needs at least one year between the table's first year and
  // the last it reads.
  constexpr int32_t kLatestFirst = CurveTable::kSearchYoungest - 2;
  if (placed_first > kLatestFirst) {
    return Error{"the curve covers too few years: it begins at cal BP " +
                 std::to_string(1950 - placed_first) + "; it must begin at cal BP " +
                 std::to_string(1950 - kLatestFirst) + " or more"};
  }

  CurveTable curve;
  curve.first_year_ = static_cast<int32_t>(placed_first);
  curve.last_year_ = static_cast<int32_t>(placed_last);
  curve.ages_.assign(values.begin() + (placed_first - first_year),
                     values.begin() + (placed_last - first_year) + 1);

  const int32_t from = curve.first_year_ + 1;
  constexpr int32_t kTo = CurveTable::kSearchYoungest - 1;
  const auto span = static_cast<size_t>(kTo - from + 1);
  curve.min_from_old_.resize(span);
  curve.max_from_young_.resize(span);
  int32_t running = curve[from];
  for (int32_t y = from; y <= kTo; ++y) {
    running = std::min(running, curve[y]);
    curve.min_from_old_[static_cast<size_t>(y - from)] = running;
  }
  running = curve[kTo];
  for (int32_t y = kTo; y >= from; --y) {
    running = std::max(running, curve[y]);
    curve.max_from_young_[static_cast<size_t>(y - from)] = running;
  }

  // Both running extremes fall as the year grows, so every bound's answer
  // follows from one walk down the bounds beside one walk along the years.
  const int64_t min_span = int64_t{curve.MinFromOld(from)} - curve.MinFromOld(kTo) + 1;
  const int64_t max_span = int64_t{curve.MaxFromYoung(from)} - curve.MaxFromYoung(kTo) + 1;
  if (min_span <= CurveTable::kMaxAnswerSpan && max_span <= CurveTable::kMaxAnswerSpan) {
    curve.first_lowest_ = curve.MinFromOld(kTo);
    curve.first_at_most_.resize(static_cast<size_t>(min_span));
    int32_t y = from;
    for (int64_t i = min_span - 1; i >= 0; --i) {
      while (curve.MinFromOld(y) > curve.first_lowest_ + i) ++y;
      curve.first_at_most_[static_cast<size_t>(i)] = y;
    }
    curve.last_lowest_ = curve.MaxFromYoung(kTo);
    curve.last_at_least_.resize(static_cast<size_t>(max_span));
    y = kTo;
    for (int64_t i = 0; i < max_span; ++i) {
      while (curve.MaxFromYoung(y) < curve.last_lowest_ + i) --y;
      curve.last_at_least_[static_cast<size_t>(i)] = y;
    }
  }
  return curve;
}

}  // namespace kal
