// The calibration curve as the standard method reads it: for every calendar
// year of a contiguous span (negative years BC, year y being cal BP 1950 - y)
// the curve's radiocarbon age and its own one-sigma uncertainty, both
// unrounded. Built once, from an embedded list, a .14c file, or other curves
// (a pre-bomb curve joined to a post-bomb one, an atmospheric curve mixed
// with a marine one), and only read afterwards, so one curve serves any
// number of calculations on any number of threads.
//
// Lists and files go through the same scaled integers (millionths of a year,
// core/curve_file.h) before becoming doubles, so an embedded curve and the
// .14c file it was made from give bit-identical values.
#ifndef KAL_CORE_ANNUAL_CURVE_H_
#define KAL_CORE_ANNUAL_CURVE_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/curve_file.h"
#include "core/result.h"

namespace kal {

class AnnualCurve {
 public:
  // The span a curve may cover: back to 55,000 cal BP, the embedded curves'
  // reach, and forward past 1950 for the post-bomb curves (to 2019) and a
  // user's own later measurements.
  static constexpr int32_t kOldestYear = -53050;
  static constexpr int32_t kYoungestYear = 2100;

  // How far from the measured age, in combined sigmas sqrt(error^2 +
  // sigma^2), a year's age may lie and still count. Beyond 8 a year's
  // likelihood is below e^-32 (1e-14) of the peak's, and a distribution's
  // whole tail beyond it about 1e-15 of the total: the rounding of the sums.
  static constexpr double kReach = 8.0;

  int32_t FirstYear() const { return first_year_; }
  int32_t LastYear() const { return first_year_ + static_cast<int32_t>(ages_.size()) - 1; }
  bool HasValue(int32_t y) const { return y >= FirstYear() && y <= LastYear(); }
  // Age and sigma of year y, which must have a value.
  double Age(int32_t y) const { return ages_[Index(y)]; }
  double SigmaOf(int32_t y) const { return sigmas_[Index(y)]; }
  // The ages, sigmas and squared sigmas from year y on, for loops over a span
  // of years.
  const double* AgesFrom(int32_t y) const { return ages_.data() + Index(y); }
  const double* SigmasFrom(int32_t y) const { return sigmas_.data() + Index(y); }
  const double* SigmaSquaresFrom(int32_t y) const { return sigma_squares_.data() + Index(y); }

  // The first and the last year whose age comes within kReach combined
  // sigmas of `age`, every wiggle between them included; false when no year
  // of the curve does. Two bisections over running extremes, then a walk
  // inward at each end that passes over whole blocks of years out of reach.
  bool ReachOf(double age, double error, int32_t* first, int32_t* last) const;

  // The year of the curve's largest age (the oldest it reaches; the first
  // such year) and of its smallest (the youngest; the last such year).
  int32_t OldestAgeYear() const { return oldest_age_year_; }
  int32_t YoungestAgeYear() const { return youngest_age_year_; }

 private:
  friend Result<AnnualCurve> AnnualCurveFromValues(int32_t first_year, std::vector<double> ages,
                                                   std::vector<double> sigmas);
  size_t Index(int32_t y) const { return static_cast<size_t>(y - first_year_); }
  // Whether the curve at index i lies within kReach combined sigmas of the age.
  bool Within(int32_t i, double age, double error2) const {
    const double d = age - ages_[static_cast<size_t>(i)];
    return d * d <= kReach * kReach * (error2 + sigma_squares_[static_cast<size_t>(i)]);
  }
  // The first index from f to l within reach, or l + 1; the last one, or f - 1.
  int32_t FirstWithin(int32_t f, int32_t l, double age, double error2) const;
  int32_t LastWithin(int32_t f, int32_t l, double age, double error2) const;
  bool BlockMayReach(size_t b, double age, double error2) const;
  static int32_t FirstAtMost(const std::vector<double>& values, const std::vector<double>& coarse,
                             double bound);

  // The years in blocks of kBlock from the first, each with the span of its
  // ages and its largest sigma squared: the reach passes over whole blocks.
  static constexpr size_t kBlock = 32;
  struct Block {
    double lowest;
    double highest;
    double largest_sigma_square;
  };
  // Every kCoarse-th value of the running extremes below.
  static constexpr size_t kCoarse = 64;

  int32_t first_year_ = 0;
  std::vector<double> ages_;
  std::vector<double> sigmas_;
  std::vector<double> sigma_squares_;
  // Running minimum of age - kReach x sigma from the oldest year, and running
  // maximum of age + kReach x sigma from the youngest: both never increase
  // with the year, which makes the reach a pair of bisections.
  std::vector<double> low_from_old_;
  std::vector<double> high_from_young_;
  int32_t oldest_age_year_ = 0;
  int32_t youngest_age_year_ = 0;
  std::vector<double> low_coarse_;
  std::vector<double> high_coarse_;
  std::vector<Block> blocks_;
};

// The curve of the given values, the first belonging to `first_year`: at
// least two years within kOldestYear..kYoungestYear, every value finite,
// sigmas not negative.
Result<AnnualCurve> AnnualCurveFromValues(int32_t first_year, std::vector<double> ages,
                                          std::vector<double> sigmas);

// The curve from scaled annual values (at least two years, sigmas not
// negative), the first belonging to list.start_year.
Result<AnnualCurve> AnnualCurveFromScaled(const AnnualScaledList& list);

// The curve of a .14c text's nodes over kOldestYear..kYoungestYear.
Result<AnnualCurve> AnnualCurveFromNodes(const std::vector<CurveNode>& nodes);

// Reads an embedded list: one line per calendar year from `first_year` on,
// each "age,sigma" as plain decimals of at most six places ("2512.35,16.4").
// Lines end in LF or CR LF, the last one's ending optional. Reading is strict:
// a bad line fails, naming it.
Result<AnnualCurve> LoadAnnualCurve(std::string_view list, int32_t first_year);

// The line LoadAnnualCurve reads for one year, without its line ending.
std::string AnnualCurveLine(int64_t age_scaled, int64_t sigma_scaled);

}  // namespace kal

#endif  // KAL_CORE_ANNUAL_CURVE_H_
