#include "core/date_combination.h"

#include <algorithm>
#include <cmath>

namespace kal {
namespace {

// The regularized lower incomplete gamma function P(a, x), x >= 0: by its
// series below a + 1, by the continued fraction of its complement above
// (Lentz's method), as numerical texts give them.
double LowerGammaRatio(double a, double x) {
  if (x <= 0) return 0;
  const double log_front = a * std::log(x) - x - std::lgamma(a);
  if (x < a + 1) {
    double term = 1 / a, sum = term;
    for (int n = 1; n < 100000; ++n) {
      term *= x / (a + n);
      sum += term;
      if (term < sum * 1e-17) break;
    }
    return std::min(1.0, sum * std::exp(log_front));
  }
  constexpr double kTiny = 1e-300;
  double b = x + 1 - a, c = 1 / kTiny, d = 1 / b, h = d;
  for (int n = 1; n < 100000; ++n) {
    const double an = -n * (n - a);
    b += 2;
    d = an * d + b;
    if (std::fabs(d) < kTiny) d = kTiny;
    c = b + an / c;
    if (std::fabs(c) < kTiny) c = kTiny;
    d = 1 / d;
    const double delta = d * c;
    h *= delta;
    if (std::fabs(delta - 1) < 1e-16) break;
  }
  return std::max(0.0, 1 - std::exp(log_front) * h);
}

}  // namespace

double ChiSquareDistribution(double x, int df) { return LowerGammaRatio(df / 2.0, x / 2.0); }

double ChiSquareQuantile(double p, int df) {
  // The distribution rises from 0 to 1: bracket p, then halve the bracket
  // until it is as narrow as doubles allow.
  double low = 0, high = std::max(1.0, 2.0 * df);
  while (ChiSquareDistribution(high, df) < p) {
    low = high;
    high *= 2;
  }
  for (int i = 0; i < 200 && high - low > high * 1e-15; ++i) {
    const double middle = (low + high) / 2;
    (ChiSquareDistribution(middle, df) < p ? low : high) = middle;
  }
  return (low + high) / 2;
}

Result<CombinedDates> CombineDates(std::span<const Measurement> dates) {
  if (dates.empty()) return Error{"there are no dates to combine"};
  double weights = 0, weighted_ages = 0;
  for (const Measurement& date : dates) {
    if (!(date.error > 0) || !std::isfinite(date.age) || !std::isfinite(date.error)) {
      return Error{"every date needs a finite age and an error above 0"};
    }
    const double w = 1 / (date.error * date.error);
    weights += w;
    weighted_ages += w * date.age;
  }
  CombinedDates combined;
  combined.pooled = {weighted_ages / weights, 1 / std::sqrt(weights)};
  for (const Measurement& date : dates) {
    const double d = date.age - combined.pooled.age;
    combined.t += d * d / (date.error * date.error);
  }
  combined.df = static_cast<int>(dates.size()) - 1;
  if (combined.df > 0) {
    combined.critical = ChiSquareQuantile(0.95, combined.df);
    combined.passes = combined.t <= combined.critical;
  }
  return combined;
}

}  // namespace kal
