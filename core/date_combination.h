// Dates of one event combined into one, as Ward and Wilson (1978) do for
// measurements of the same sample or of samples that died at the same time:
// the error-weighted mean age with its error, and the test that the dates
// can share one age at all: T = sum((age - mean)^2 / error^2) is chi-square
// distributed with n - 1 degrees of freedom when they do, so a T above the
// distribution's 5% point says they differ more than their errors allow.
#ifndef KAL_CORE_DATE_COMBINATION_H_
#define KAL_CORE_DATE_COMBINATION_H_

#include <span>

#include "core/measurement.h"
#include "core/result.h"

namespace kal {

// The value x with P(X <= x) = p for X chi-square distributed with `df`
// degrees of freedom (p in (0, 1), df from 1 to 1,000,000), to about 12
// significant digits. ChiSquareQuantile(0.95, 1) = 3.841...
double ChiSquareQuantile(double p, int df);

// P(X <= x) for X chi-square distributed with `df` degrees of freedom.
double ChiSquareDistribution(double x, int df);

struct CombinedDates {
  Measurement pooled;   // the weighted mean age and its error
  double t = 0;         // the test statistic
  int df = 0;           // degrees of freedom: the number of dates less one
  double critical = 0;  // the 5% point of chi-square with df degrees (0 for one date)
  // T at most the 5% point: the dates may share one age. A single date
  // passes (there is nothing to test).
  bool passes = true;
};

// The combination of `dates` (at least one; errors above 0):
// mean = sum(a / e^2) / sum(1 / e^2), error = 1 / sqrt(sum(1 / e^2)).
Result<CombinedDates> CombineDates(std::span<const Measurement> dates);

}  // namespace kal

#endif  // KAL_CORE_DATE_COMBINATION_H_
