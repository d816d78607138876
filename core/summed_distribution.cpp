/*
 * Keeps per-year sums in buffer_, whose element 0 is year origin_, with first_..last_ marking the
 * years added to. Add grows the buffer through Reserve before adding. Clear zeroes the buffer but
 * keeps its size and origin_, so later Adds reuse it. Values and At read only first_..last_, never
 * the zero padding Reserve leaves around it. RunningMean slides a window sum over yearly values,
 * and BinDates groups dates by site and median, numbering the groups by list position.
 */
#include "core/summed_distribution.h"

#include <algorithm>
#include <numeric>

namespace kal {

void SummedDistribution::Reserve(int32_t first, int32_t last) {
  if (buffer_.empty()) {
    origin_ = first;
    buffer_.assign(static_cast<size_t>(last - first) + 1, 0.0);
    return;
  }
  const int64_t have_first = origin_;
  const int64_t have_last = origin_ + static_cast<int64_t>(buffer_.size()) - 1;
  if (first >= have_first && last <= have_last) return;
  const auto held = static_cast<int64_t>(buffer_.size());
  int64_t new_first = have_first, new_last = have_last;
  if (first < have_first) new_first = std::min<int64_t>(first, have_first - held);
  if (last > have_last) new_last = std::max<int64_t>(last, have_last + held);
  // Years never leave the 32-bit range: curves span a few tens of thousands.
  new_first = std::max<int64_t>(new_first, INT32_MIN / 2);
  new_last = std::min<int64_t>(new_last, INT32_MAX / 2);
  std::vector<double> grown(static_cast<size_t>(new_last - new_first + 1), 0.0);
  std::copy(buffer_.begin(), buffer_.end(), grown.begin() + (have_first - new_first));
  buffer_ = std::move(grown);
  origin_ = static_cast<int32_t>(new_first);
}

void SummedDistribution::Add(int32_t first_year, std::span<const double> values, double weight) {
  if (values.empty()) return;
  const int32_t last_year = first_year + static_cast<int32_t>(values.size()) - 1;
  Reserve(first_year, last_year);
  double* to = buffer_.data() + (first_year - origin_);
  if (weight == 1) {
    for (size_t i = 0; i < values.size(); ++i) to[i] += values[i];
  } else {
    for (size_t i = 0; i < values.size(); ++i) to[i] += weight * values[i];
  }
  // This check reads the state before this call. A new or cleared sum must take this span's years,
  // not the min and max against the sentinels 1 and 0.
  if (empty()) {
    first_ = first_year;
    last_ = last_year;
  } else {
    first_ = std::min(first_, first_year);
    last_ = std::max(last_, last_year);
  }
}

void SummedDistribution::Add(const SummedDistribution& other) {
  if (!other.empty()) Add(other.FirstYear(), other.Values());
}

void SummedDistribution::Clear() {
  std::fill(buffer_.begin(), buffer_.end(), 0.0);
  first_ = 1;
  last_ = 0;
}

std::span<const double> SummedDistribution::Values() const {
  if (empty()) return {};
  return std::span<const double>(buffer_).subspan(static_cast<size_t>(first_ - origin_),
                                                  static_cast<size_t>(last_ - first_) + 1);
}

double SummedDistribution::At(int32_t year) const {
  return empty() || year < first_ || year > last_ ? 0.0
                                                  : buffer_[static_cast<size_t>(year - origin_)];
}

std::vector<double> RunningMean(std::span<const double> values, int32_t window) {
  std::vector<double> mean(values.size());
  if (window <= 1) {
    std::copy(values.begin(), values.end(), mean.begin());
    return mean;
  }
  const auto n = static_cast<int64_t>(values.size());
  // For example, a window of 4 gives older 1 and younger 2, so year i averages years i - 1 to i +
  // 2.
  const int64_t older = (window - 1) / 2, younger = window / 2;
  // The window's sum slides along in extended precision: adding the year
  // that enters and taking away the one that leaves then drifts by less than
  // the doubles' own rounding over any span of years.
  long double sum = 0;
  // Year 0's window starts with the values 0..younger; the older years before 0 count as 0.
  for (int64_t j = 0; j <= std::min(younger, n - 1); ++j) sum += values[static_cast<size_t>(j)];
  for (int64_t i = 0; i < n; ++i) {
    // A sum of values never below 0 is never below 0.
    mean[static_cast<size_t>(i)] = std::max(0.0, static_cast<double>(sum / window));
    // Once year i is written, the sum moves to year i + 1's window. The year younger + 1 ahead
    // enters and the year older behind leaves, each only if it lies within the values.
    const int64_t enters = i + younger + 1, leaves = i - older;
    if (enters < n) sum += values[static_cast<size_t>(enters)];
    if (leaves >= 0) sum -= values[static_cast<size_t>(leaves)];
  }
  return mean;
}

DateBins BinDates(std::span<const uint32_t> sites, std::span<const int32_t> medians,
                  int32_t width) {
  const size_t n = sites.size();
  std::vector<uint32_t> order(n);
  std::iota(order.begin(), order.end(), 0u);
  // By site, then by median (oldest first), then in list order.
  std::stable_sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) {
    if (sites[a] != sites[b]) return sites[a] < sites[b];
    return medians[a] < medians[b];
  });
  // Bins found in sorted order get provisional numbers, renumbered below in
  // order of their first date in the list.
  std::vector<uint32_t> provisional(n);
  std::vector<uint32_t> first_date;
  for (size_t k = 0; k < n;) {
    const uint32_t opening = order[k];
    const auto bin = static_cast<uint32_t>(first_date.size());
    first_date.push_back(opening);
    provisional[opening] = bin;
    size_t j = k + 1;
    // A bin's reach is measured from its opening date's median, not from the last date taken. With
    // width 50, medians 1000, 1040 and 1090 give the bins {1000, 1040} and {1090}. The difference
    // is taken in 64 bits so it cannot overflow.
    if (sites[opening] != kNoSite) {
      while (j < n && sites[order[j]] == sites[opening] &&
             int64_t{medians[order[j]]} - medians[opening] <= width) {
        provisional[order[j]] = bin;
        first_date[bin] = std::min(first_date[bin], order[j]);
        ++j;
      }
    }
    k = j;
  }
  std::vector<uint32_t> by_first(first_date.size());
  std::iota(by_first.begin(), by_first.end(), 0u);
  // Each date is in exactly one bin, so the first_date values are distinct and this order is
  // total.
  std::sort(by_first.begin(), by_first.end(),
            [&](uint32_t a, uint32_t b) { return first_date[a] < first_date[b]; });
  std::vector<uint32_t> number(first_date.size());
  for (uint32_t i = 0; i < by_first.size(); ++i) number[by_first[i]] = i;
  DateBins bins;
  bins.bin_of.resize(n);
  bins.sizes.assign(first_date.size(), 0);
  for (size_t i = 0; i < n; ++i) {
    bins.bin_of[i] = number[provisional[i]];
    ++bins.sizes[bins.bin_of[i]];
  }
  return bins;
}

}  // namespace kal
