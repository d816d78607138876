// The standard method's loops over a span of years, written for each vector
// width a processor may offer: eight doubles at a time (AVX-512), four (AVX2)
// or two (SSE2, part of every x86-64). Every width gives the same results to
// the last bit: a year's arithmetic is the same operations in the same order
// in every lane, and where a loop adds many values it splits them into the
// same parts, by position, whatever the width. So a calculation's results do
// not depend on the machine that makes it.
//
// Only core/standard_calibration.cpp uses these; the tests compare the widths.
#ifndef KAL_CORE_STANDARD_LOOPS_H_
#define KAL_CORE_STANDARD_LOOPS_H_

#include <cstddef>

namespace kal {

// Which loops to run: the widest the processor has, or a narrower set (a
// width the processor lacks falls back to the next narrower one it has).
enum class StandardLanes { kWidest, kFour, kTwo };

// What a split of values at a bracket [low, high] finds.
struct Split {
  double above = 0;   // the sum of the values above `high`
  double within = 0;  // the sum of those from `low` to `high`, both included
  size_t kept = 0;    // how many of those there are
};

struct Normalized {
  // The first value at which the running sum of the values reaches 0.5:
  // summed by blocks of eight, ((v0 + v1) + (v2 + v3)) + ((v4 + v5) + (v6 +
  // v7)), from the first value, and one value at a time from the block that
  // reaches it (and after the last whole block); n - 1 when none does.
  size_t median = 0;
  // The first value at or above the floor, and one past the last; both n
  // when there is none.
  size_t begin = 0;
  size_t end = 0;
};

struct StandardLoops {
  // The likelihood of each of n years, exp(-(age - mu)^2 / (2 s^2)) / s with
  // s^2 = error2 + sigma_c^2 and mu, sigma_c^2 from `ages` and
  // `sigma_squares`, into `out`. Returns their sum, made as two running sums,
  // of the even and of the odd years, added together at the end.
  double (*likelihoods)(const double* ages, const double* sigma_squares, size_t n, double age,
                        double error2, double* out);
  // Every value multiplied by `factor`, in place, and where the scaled
  // values put the median and the years at or above `floor` (see Normalized).
  Normalized (*normalize)(double* values, size_t n, double factor, double floor);
  // The values from `low` to `high`, both included, copied in their order to
  // `out`, which has room for n + 8 values and may be `values` itself; and
  // the sums of the values above the bracket and within it, each made in
  // eight parts (value i into part i mod 8) added at the end in a fixed order.
  Split (*split)(const double* values, size_t n, double low, double high, double* out);
  // The first i in [from, to) whose value is at least / at most `level`, or
  // `to` when there is none.
  size_t (*first_at_least)(const double* values, size_t from, size_t to, double level);
  size_t (*first_at_most)(const double* values, size_t from, size_t to, double level);
  // One past the last i in [from, to) whose value is at least `level`, or
  // `from` when there is none.
  size_t (*last_at_least)(const double* values, size_t from, size_t to, double level);
};

const StandardLoops& LoopsOf(StandardLanes lanes);

}  // namespace kal

#endif  // KAL_CORE_STANDARD_LOOPS_H_
