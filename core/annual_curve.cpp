#include "core/annual_curve.h"

#include <algorithm>
#include <cmath>

namespace kal {

bool AnnualCurve::ReachOf(double age, double error, int32_t* first, int32_t* last) const {
  const double high = age + kReach * error;
  const double low = age - kReach * error;
  // Both running extremes fall as the year grows.
  const auto first_it = std::partition_point(low_from_old_.begin(), low_from_old_.end(),
                                             [&](double v) { return v > high; });
  const auto last_it = std::partition_point(high_from_young_.begin(), high_from_young_.end(),
                                            [&](double v) { return v >= low; });
  if (first_it == low_from_old_.end() || last_it == high_from_young_.begin()) return false;
  // The extremes allow for error + sigma; the ends are then trimmed to the
  // years that are within reach of the combined sigma itself.
  auto within = [&](int32_t i) {
    const double d = age - ages_[static_cast<size_t>(i)];
    return d * d <= kReach * kReach * (error * error + sigma_squares_[static_cast<size_t>(i)]);
  };
  int32_t f = static_cast<int32_t>(first_it - low_from_old_.begin());
  int32_t l = static_cast<int32_t>(last_it - high_from_young_.begin()) - 1;
  while (f <= l && !within(f)) ++f;
  while (l >= f && !within(l)) --l;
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
