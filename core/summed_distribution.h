// Summed probability distributions: per calendar year, the sum of many
// dates' calibrated distributions, the picture regional studies draw of how
// much was dated when. Plain arithmetic on spans of years (signed years,
// core/calendar_years.h); the calibrations themselves come from the
// standard method.
//
// A sum keeps one value per year from the oldest to the youngest year added
// to, and grows as dates reach further, so memory follows the years covered,
// never the number of dates. Values are added in the order given, so the
// same dates in the same order give the same bits.
#ifndef KAL_CORE_SUMMED_DISTRIBUTION_H_
#define KAL_CORE_SUMMED_DISTRIBUTION_H_

#include <cstdint>
#include <span>
#include <vector>

namespace kal {

class SummedDistribution {
 public:
  // Adds weight x values[i] to year first_year + i. A weight of 1 adds the
  // values as they are.
  void Add(int32_t first_year, std::span<const double> values, double weight = 1);
  // Adds another sum, year by year.
  void Add(const SummedDistribution& other);
  // Empties the sum, keeping its memory.
  void Clear();

  // No year added to yet.
  bool empty() const { return first_ > last_; }
  // The oldest and the youngest year added to (only when not empty).
  int32_t FirstYear() const { return first_; }
  int32_t LastYear() const { return last_; }
  // The values from FirstYear to LastYear.
  std::span<const double> Values() const;
  // The value of any year: 0 outside the years added to.
  double At(int32_t year) const;

 private:
  // Makes room for first..last, growing by at least the room held, so that
  // dates arriving in order of age cost amortised constant time each.
  void Reserve(int32_t first, int32_t last);

  int32_t origin_ = 0;  // the year of buffer_[0]
  std::vector<double> buffer_;
  int32_t first_ = 1;
  int32_t last_ = 0;
};

// The centred running mean of `values` (one per year) over `window` years:
// each year the mean of the window years around it, (window - 1) / 2 older
// and window / 2 younger (an even window reaching one year further toward
// the present), years beyond the values counting as 0, as a summed
// distribution is 0 beyond the years its dates reach. A window of 1 gives
// the values back.
std::vector<double> RunningMean(std::span<const double> values, int32_t window);

// Dates grouped into bins: dates of one site whose medians lie within
// `width` years of each other count together as one. Per site, taken in
// order of median (oldest first), a bin opens at a date's median and takes
// every later date of the site up to `width` years younger; the next date
// opens the next bin. A date without a site (site kNoSite) is a bin of its
// own.
inline constexpr uint32_t kNoSite = UINT32_MAX;
struct DateBins {
  std::vector<uint32_t> bin_of;  // per date, its bin: numbered in order of each bin's first date
  std::vector<uint32_t> sizes;   // per bin, how many dates it holds
};
DateBins BinDates(std::span<const uint32_t> sites, std::span<const int32_t> medians, int32_t width);

}  // namespace kal

#endif  // KAL_CORE_SUMMED_DISTRIBUTION_H_
