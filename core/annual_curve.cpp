#include "core/annual_curve.h"

#include <algorithm>
#include <cmath>

namespace kal {

// The first index of a non-increasing array whose value is at most `bound`
// (or the array's size): a bisection over every kCoarse-th value first, held
// in a small array of its own, then a count of the values above the bound
// among the kCoarse it points to. The bisection picks its half without a
// branch, and the count reads its few cache lines at once: both would
// otherwise wait on a mispredicted branch or a load at every step.
int32_t AnnualCurve::FirstAtMost(const std::vector<double>& values,
                                 const std::vector<double>& coarse, double bound) {
  size_t k = 0;
  for (size_t length = coarse.size(); length > 1;) {
    const size_t half = length / 2;
    k = coarse[k + half - 1] > bound ? k + half : k;
    length -= half;
  }
  k += coarse[k] > bound;  // now the first coarse value at most the bound, or the size
  // values[kCoarse * (k - 1)] > bound, and values[kCoarse * k] <= bound when k < size.
  const size_t from = k == 0 ? 0 : kCoarse * (k - 1) + 1;
  const size_t to = std::min(values.size(), kCoarse * k + 1);
  size_t above = 0;
  for (size_t i = from; i < to; ++i) above += values[i] > bound;
  return static_cast<int32_t>(from + above);
}

// Whether a year of block b may lie within reach of the age: the block's ages
// span [lowest, highest] and its sigmas are at most sqrt(largest_sigma_square),
// so a year within reach has the age within kReach combined sigmas of that
// span, with the largest sigma. Floating-point subtraction, squaring and
// addition keep order, so the test holds for the block whenever it holds for
// one of its years.
bool AnnualCurve::BlockMayReach(size_t b, double age, double error2) const {
  const Block& block = blocks_[b];
  const double d =
      age < block.lowest ? block.lowest - age : (age > block.highest ? age - block.highest : 0.0);
  return d * d <= kReach * kReach * (error2 + block.largest_sigma_square);
}

// The first year from `f` to `l` within reach of the age, or l + 1: the
// blocks that cannot hold one are passed over whole.
int32_t AnnualCurve::FirstWithin(int32_t f, int32_t l, double age, double error2) const {
  while (f <= l) {
    const auto b = static_cast<size_t>(f) / kBlock;
    const int32_t block_last = std::min(l, static_cast<int32_t>((b + 1) * kBlock) - 1);
    if (BlockMayReach(b, age, error2)) {
      for (; f <= block_last; ++f) {
        if (Within(f, age, error2)) return f;
      }
    }
    f = block_last + 1;
  }
  return f;
}

// The last year from `f` to `l` within reach of the age, or f - 1.
int32_t AnnualCurve::LastWithin(int32_t f, int32_t l, double age, double error2) const {
  while (l >= f) {
    const auto b = static_cast<size_t>(l) / kBlock;
    const int32_t block_first = std::max(f, static_cast<int32_t>(b * kBlock));
    if (BlockMayReach(b, age, error2)) {
      for (; l >= block_first; --l) {
        if (Within(l, age, error2)) return l;
      }
    }
    l = block_first - 1;
  }
  return l;
}

bool AnnualCurve::ReachOf(double age, double error, int32_t* first, int32_t* last) const {
  const double high = age + kReach * error;
  const double low = age - kReach * error;
  // Both running extremes fall as the year grows. (The second bisection looks
  // for the first value below `low`: the largest double under it is at most.)
  const int32_t first_bound = FirstAtMost(low_from_old_, low_coarse_, high);
  const int32_t last_bound =
      FirstAtMost(high_from_young_, high_coarse_, std::nextafter(low, -INFINITY)) - 1;
  const auto years = static_cast<int32_t>(ages_.size());
  if (first_bound == years || last_bound < 0) return false;
  // The extremes allow for error + sigma; the ends are then trimmed to the
  // years that are within reach of the combined sigma itself.
  const int32_t f = FirstWithin(first_bound, last_bound, age, error * error);
  const int32_t l = LastWithin(f, last_bound, age, error * error);
  if (f > l) return false;
  *first = first_year_ + f;
  *last = first_year_ + l;
  return true;
}

Result<AnnualCurve> AnnualCurveFromValues(int32_t first_year, std::vector<double> ages,
                                          std::vector<double> sigmas) {
  const size_t n = ages.size();
  if (n < 2 || sigmas.size() != n) return Error{"the curve covers fewer than two years"};
  if (first_year < AnnualCurve::kOldestYear ||
      int64_t{first_year} + static_cast<int64_t>(n) - 1 > AnnualCurve::kYoungestYear) {
    return Error{"the curve's years lie outside " + std::to_string(AnnualCurve::kOldestYear) +
                 " to " + std::to_string(AnnualCurve::kYoungestYear)};
  }
  for (size_t i = 0; i < n; ++i) {
    const auto year = [&] { return std::to_string(first_year + static_cast<int64_t>(i)); };
    if (!std::isfinite(ages[i]) || !std::isfinite(sigmas[i])) {
      return Error{"the age or sigma of year " + year() + " is not a finite number"};
    }
    if (sigmas[i] < 0) return Error{"the sigma of year " + year() + " is negative"};
  }
  AnnualCurve curve;
  curve.first_year_ = first_year;
  curve.ages_ = std::move(ages);
  curve.sigmas_ = std::move(sigmas);
  curve.sigma_squares_.resize(n);
  for (size_t i = 0; i < n; ++i) curve.sigma_squares_[i] = curve.sigmas_[i] * curve.sigmas_[i];
  curve.low_from_old_.resize(n);
  curve.high_from_young_.resize(n);
  double low = INFINITY;
  for (size_t i = 0; i < n; ++i) {
    low = std::min(low, curve.ages_[i] - AnnualCurve::kReach * curve.sigmas_[i]);
    curve.low_from_old_[i] = low;
  }
  double high = -INFINITY;
  for (size_t i = n; i-- > 0;) {
    high = std::max(high, curve.ages_[i] + AnnualCurve::kReach * curve.sigmas_[i]);
    curve.high_from_young_[i] = high;
  }
  size_t oldest = 0, youngest = 0;
  for (size_t i = 1; i < n; ++i) {
    if (curve.ages_[i] > curve.ages_[oldest]) oldest = i;
    if (curve.ages_[i] <= curve.ages_[youngest]) youngest = i;
  }
  curve.oldest_age_year_ = first_year + static_cast<int32_t>(oldest);
  curve.youngest_age_year_ = first_year + static_cast<int32_t>(youngest);
  for (size_t i = 0; i < n; i += AnnualCurve::kCoarse) {
    curve.low_coarse_.push_back(curve.low_from_old_[i]);
    curve.high_coarse_.push_back(curve.high_from_young_[i]);
  }
  for (size_t i = 0; i < n; i += AnnualCurve::kBlock) {
    AnnualCurve::Block block{INFINITY, -INFINITY, 0};
    for (size_t k = i; k < std::min(n, i + AnnualCurve::kBlock); ++k) {
      block.lowest = std::min(block.lowest, curve.ages_[k]);
      block.highest = std::max(block.highest, curve.ages_[k]);
      block.largest_sigma_square = std::max(block.largest_sigma_square, curve.sigma_squares_[k]);
    }
    curve.blocks_.push_back(block);
  }
  return curve;
}

Result<AnnualCurve> AnnualCurveFromScaled(const AnnualScaledList& list) {
  const size_t n = list.ages.size();
  if (n < 2 || list.sigmas.size() != n) return Error{"the curve covers fewer than two years"};
  std::vector<double> ages(n), sigmas(n);
  for (size_t i = 0; i < n; ++i) {
    if (list.sigmas[i] < 0) {
      return Error{"the sigma of year " +
                   std::to_string(list.start_year + static_cast<int64_t>(i)) + " is negative"};
    }
    // Millionths of a year convert exactly enough: the division is correctly
    // rounded, so the same scaled value always gives the same double.
    ages[i] = static_cast<double>(list.ages[i]) / kCurveScale;
    sigmas[i] = static_cast<double>(list.sigmas[i]) / kCurveScale;
  }
  return AnnualCurveFromValues(list.start_year, std::move(ages), std::move(sigmas));
}

Result<AnnualCurve> AnnualCurveFromNodes(const std::vector<CurveNode>& nodes) {
  return AnnualCurveFromScaled(
      AnnualScaledValues(nodes, AnnualCurve::kOldestYear, AnnualCurve::kYoungestYear));
}

namespace {

// A plain decimal of the lists, "-12.5" or "2512.35" (a sign only where
// `signed_ok`, at most nine whole digits and six decimals), scaled by
// kCurveScale, read from `p` up to `end`; nullptr when the text is not one.
const char* ReadListDecimal(const char* p, const char* end, bool signed_ok, int64_t* scaled) {
  const bool negative = signed_ok && p < end && *p == '-';
  if (negative) ++p;
  int64_t whole = 0;
  const char* digits = p;
  while (p < end && static_cast<unsigned char>(*p - '0') <= 9 && p - digits < 9) {
    whole = whole * 10 + (*p++ - '0');
  }
  if (p == digits) return nullptr;
  int64_t fraction = 0;
  int64_t unit = kCurveScale;
  if (p < end && *p == '.') {
    ++p;
    const char* first = p;
    while (p < end && static_cast<unsigned char>(*p - '0') <= 9 && p - first < 6) {
      fraction = fraction * 10 + (*p++ - '0');
      unit /= 10;
    }
    if (p == first) return nullptr;
  }
  *scaled = (whole * kCurveScale + fraction * unit) * (negative ? -1 : 1);
  return p;
}

}  // namespace

Result<AnnualCurve> LoadAnnualCurve(std::string_view list, int32_t first_year) {
  const auto lines = static_cast<size_t>(std::count(list.begin(), list.end(), '\n')) + 1;
  std::vector<double> ages, sigmas;
  ages.reserve(lines);
  sigmas.reserve(lines);
  size_t line_number = 0;
  size_t pos = 0;
  while (pos < list.size()) {
    size_t end = list.find('\n', pos);
    if (end == std::string_view::npos) end = list.size();
    std::string_view line = list.substr(pos, end - pos);
    pos = end + 1;
    ++line_number;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    // The lists' own lines are read in one pass: a curve has some 55,000 of
    // them. Anything else goes through the general reader, which says why
    // it is refused.
    int64_t age = 0, sigma = 0;
    const char* const stop = line.data() + line.size();
    const char* p = ReadListDecimal(line.data(), stop, true, &age);
    p = p != nullptr && p < stop && *p == ',' ? ReadListDecimal(p + 1, stop, false, &sigma)
                                              : nullptr;
    if (p != stop) {
      const size_t comma = line.find(',');
      const auto slow_age = comma == std::string_view::npos
                                ? std::nullopt
                                : ParseScaledDecimal(line.substr(0, comma));
      const auto slow_sigma = comma == std::string_view::npos
                                  ? std::nullopt
                                  : ParseScaledDecimal(line.substr(comma + 1));
      // The decimal reader takes a leading "+"; the lists never write one.
      if (!slow_age || !slow_sigma || line.find('+') != std::string_view::npos) {
        return Error{"line " + std::to_string(line_number) + ": expected \"age,sigma\", found \"" +
                     std::string(line.substr(0, 40)) + "\""};
      }
      age = *slow_age;
      sigma = *slow_sigma;
    }
    if (sigma < 0) {
      return Error{"the sigma of year " +
                   std::to_string(int64_t{first_year} + static_cast<int64_t>(ages.size())) +
                   " is negative"};
    }
    // Millionths of a year convert exactly enough: the division is correctly
    // rounded, so the same scaled value always gives the same double, as in
    // AnnualCurveFromScaled.
    ages.push_back(static_cast<double>(age) / kCurveScale);
    sigmas.push_back(static_cast<double>(sigma) / kCurveScale);
  }
  return AnnualCurveFromValues(first_year, std::move(ages), std::move(sigmas));
}

std::string AnnualCurveLine(int64_t age_scaled, int64_t sigma_scaled) {
  return ScaledDecimalText(age_scaled) + "," + ScaledDecimalText(sigma_scaled);
}

}  // namespace kal
