#include "core/window_sums.h"

#include <emmintrin.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <vector>

#include "core/numbers.h"

namespace kal {
namespace {

constexpr Extended kSumFloor = 0.00001L;
constexpr Extended kLowerShare = 0.023L;
constexpr Extended kUpperShare = 0.977L;

// One year's addition as the definition does it.
double ExtendedStep(double sum, double weight) {
  return static_cast<double>(Extended{sum} + weight);
}

// The fast try adds each year by one of two rules that give the extended
// step's result without carrying extended precision; docs/exact-sums.md
// argues both, and the tests beside it check them bit for bit.
//
// Close values: a double addition of two doubles within a factor 2^10 of
// each other, or with a zero, is the extended step. Their exponents are at
// most 10 apart, so the exact sum fits in 64 bits and the only rounding is
// the one to double.
bool AddsExactly(double sum, double weight) {
  return (sum <= weight * 0x1p10 && weight <= sum * 0x1p10) || sum == 0.0 || weight == 0.0;
}

// The whole-ulp grid: while the sum stays in one binade, each year adds the
// whole number of the binade's ulps nearest to its weight, unless the weight
// in ulps lies within 2^-12 of a half. Sums of whole numbers are exact, so
// two years go at once. Only for sums in [2^-960, 2^50), where scaling a
// weight to ulps loses no bits.
constexpr double kGridLowest = 0x1p-960;
constexpr double kGridHighest = 0x1p50;

bool OnGrid(double sum) { return sum >= kGridLowest && sum < kGridHighest; }

struct Grid {
  double ulp;    // the step between doubles in the binade of the sum
  double scale;  // 1 / ulp, a power of two: weight * scale is the weight in ulps, exactly
  double units;  // sum / ulp, a whole number in [2^52, 2^53)
};

Grid GridOf(double sum) {
  // The exponent field alone is 2^k; 2^(k-52) and 2^(52-k) are made from it
  // directly, as the sum lies in the grid's range.
  const uint64_t power = std::bit_cast<uint64_t>(sum) & 0x7FF0000000000000ULL;
  const double scale = std::bit_cast<double>((uint64_t{2098} << 52) - power);
  return Grid{std::bit_cast<double>(power - (uint64_t{52} << 52)), scale, sum * scale};
}

// The fast try: the running sums from `year` on, partial[year] being known.
// Years whose weight is close to the sum are double additions; from the
// first that is not, the years go on the grid, two at a time (SSE2), until
// the window's end or a year the grid cannot take on its ulp: a step into
// the next binade or a weight near half an ulp. That year must then be close
// to the sum, and the try goes on from the year after it. True when every
// year has its sum; false when it cannot vouch for year `year`, every sum up
// to partial[year] being right. `partial` has room for length + 2 sums.
bool TryGridSums(const WindowWeights& window, int32_t& year, double* partial) {
  // A copy: the vector stores into partial could otherwise alias its fields.
  const WindowWeights w = window;
  const int32_t length = w.length;
  const __m128d whole = _mm_set1_pd(0x1p52);
  const __m128d next_binade = _mm_set1_pd(0x1p53);
  const __m128d near_half = _mm_set1_pd(0.5 - 0x1p-12);
  const __m128d magnitude = _mm_castsi128_pd(_mm_set1_epi64x(0x7FFFFFFFFFFFFFFFLL));
  const __m128d zero = _mm_setzero_pd();
  int32_t i = year;
  double sum = partial[i];
  while (i < length) {
    double weight = w.Weight(i);
    while (AddsExactly(sum, weight)) {
      sum += weight;
      partial[++i] = sum;
      if (i == length) {
        year = length;
        return true;
      }
      weight = w.Weight(i);
    }

    if (!OnGrid(sum)) break;
    const Grid grid = GridOf(sum);
    const __m128d scale = _mm_set1_pd(grid.scale);
    const __m128d ulp = _mm_set1_pd(grid.ulp);
    __m128d units = _mm_set1_pd(grid.units);
    int stops = 0;
    while (i < length) {
      // Past the window's end the second lane adds nothing.
      const double next = i + 1 < length ? w.Weight(i + 1) : 0.0;
      // The weights in ulps, clamped to 2^52 (which still steps out of the
      // binade), and the nearest whole numbers: adding and taking away 2^52
      // leaves no fraction.
      const __m128d q = _mm_min_pd(_mm_mul_pd(_mm_set_pd(next, w.Weight(i)), scale), whole);
      const __m128d u = _mm_sub_pd(_mm_add_pd(q, whole), whole);
      const __m128d near_tie = _mm_cmpge_pd(_mm_and_pd(_mm_sub_pd(q, u), magnitude), near_half);
      // Running totals in ulps: [u0, u0 + u1] on top of the sum's.
      const __m128d run = _mm_add_pd(u, _mm_unpacklo_pd(zero, u));
      const __m128d total = _mm_add_pd(units, run);
      _mm_storeu_pd(partial + i + 1, _mm_mul_pd(total, ulp));
      stops = _mm_movemask_pd(_mm_or_pd(near_tie, _mm_cmpge_pd(total, next_binade)));
      if (stops != 0) break;
      units = _mm_add_pd(units, _mm_unpackhi_pd(run, run));
      i += 2;
    }
    if (stops == 0) break;  // the window's end

    i += std::countr_zero(static_cast<unsigned>(stops));
    sum = partial[i];
    weight = w.Weight(i);
    if (!AddsExactly(sum, weight)) break;
    sum += weight;
    partial[++i] = sum;
  }
  year = std::min(i, length);
  return year == length;
}

// The dispatcher: partial[0] = 0 and partial[i + 1] = the running sum after
// year i, each exactly as the definition has it. The fast try takes nearly
// every year; a year it cannot vouch for takes the definition's own step.
void RunningSums(const WindowWeights& window, double* partial) {
  partial[0] = 0.0;
  for (int32_t year = 0; !TryGridSums(window, year, partial); ++year) {
    partial[year + 1] = ExtendedStep(partial[year], window.Weight(year));
  }
}

}  // namespace

double WindowSumExtended(const WindowWeights& window) {
  double sum = 0.0;
  for (int32_t i = 0; i < window.length; ++i) sum = ExtendedStep(sum, window.Weight(i));
  if (sum < kSumFloor) sum = 1.0;
  return sum;
}

CutYears WindowCutsExtended(const WindowWeights& window, int32_t first_year, double sum) {
  CutYears cuts;
  const Extended divisor = sum;
  double share = 0.0;
  bool lower_found = false;
  for (int32_t i = 0; i < window.length; ++i) {
    share = static_cast<double>(share + window.Weight(i) / divisor);
    if (!lower_found && share > kLowerShare) {
      cuts.lower = first_year + i;
      lower_found = true;
    }
    if (share > kUpperShare) {  // the upper cut is the last thing to find
      cuts.upper = first_year + i;
      break;
    }
  }
  return cuts;
}

WindowTotals WindowSumAndCuts(const WindowWeights& window, int32_t first_year) {
  // The running sum after every year of the window; a thread's buffer grows
  // to its widest window once and is reused. It never shrinks, so a narrower
  // window after a wide one clears nothing: every entry read is written first.
  thread_local std::vector<double> partial;
  if (partial.size() < static_cast<size_t>(window.length) + 2) {
    partial.resize(static_cast<size_t>(window.length) + 2);
  }
  RunningSums(window, partial.data());
  WindowTotals totals;
  totals.sum = partial[static_cast<size_t>(window.length)];
  if (totals.sum < kSumFloor) totals.sum = 1.0;

  // The cuts: the running sum over S is within `tolerance` of the share the
  // definition sums step by step, and both only grow, so each cut is the
  // first year whose sum over S passes its threshold, found by bisection. A
  // year within the tolerance of a threshold hands over to the definition
  // (docs/exact-sums.md).
  const double tolerance = (window.length + 1.0) * 0x1p-48;
  const double reciprocal = 1.0 / totals.sum;
  const double* const first = partial.data() + 1;
  const double* const last = first + window.length;
  int32_t* const found[2] = {&totals.cuts.lower, &totals.cuts.upper};
  const Extended limits[2] = {kLowerShare, kUpperShare};
  for (int k = 0; k < 2; ++k) {
    const double limit = static_cast<double>(limits[k]);
    const double* year = std::upper_bound(first, last, limit - tolerance,
                                          [&](double v, double p) { return v < p * reciprocal; });
    if (year == last) break;  // no year reaches it: the cut stays at year 0
    if (*year * reciprocal <= limit + tolerance) {
      totals.cuts = WindowCutsExtended(window, first_year, totals.sum);
      break;
    }
    *found[k] = first_year + static_cast<int32_t>(year - first);
  }
  return totals;
}

}  // namespace kal
