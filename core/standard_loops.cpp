#include "core/standard_loops.h"

#include <immintrin.h>

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

#include "core/exp_pair.h"
#include "core/processor.h"

namespace kal {
namespace {

// The helpers here are inlined into each width's loops: a call from a wide
// loop into code built for two lanes would mix the two kinds of instruction,
// which costs more than the helper's work.

// One pair of years' likelihoods, as every width computes each lane.
__attribute__((always_inline)) inline DoublePair PairLikelihoods(const double* ages,
                                                                 const double* sigma_squares,
                                                                 double age, double error2) {
  DoublePair mu, sigma_c2;
  std::memcpy(&mu, ages, sizeof mu);
  std::memcpy(&sigma_c2, sigma_squares, sizeof sigma_c2);
  const DoublePair inverse = 1.0 / (error2 + sigma_c2);
  const DoublePair d = age - mu;
  return ExpPair(-0.5 * d * d * inverse) * SqrtPair(inverse);
}

// The years from i on, two at a time, and an odd last one paired with itself;
// `sum` holds the running sums of the even and the odd years before i.
__attribute__((always_inline)) inline double FinishLikelihoods(const double* ages,
                                                               const double* sigma_squares,
                                                               size_t n, double age, double error2,
                                                               double* out, size_t i,
                                                               DoublePair sum) {
  for (; i + 2 <= n; i += 2) {
    const DoublePair likelihood = PairLikelihoods(ages + i, sigma_squares + i, age, error2);
    std::memcpy(out + i, &likelihood, sizeof likelihood);
    sum += likelihood;
  }
  if (i < n) {
    const double mu[2] = {ages[i], ages[i]}, sigma_c2[2] = {sigma_squares[i], sigma_squares[i]};
    const double likelihood = PairLikelihoods(mu, sigma_c2, age, error2)[0];
    out[i] = likelihood;
    sum[0] += likelihood;
  }
  return sum[0] + sum[1];
}

// The sum of eight parts in the one order every width uses.
__attribute__((always_inline)) inline double PartsTotal(const double part[8]) {
  return ((part[0] + part[1]) + (part[2] + part[3])) + ((part[4] + part[5]) + (part[6] + part[7]));
}

// Split from value i on, i being a multiple of eight, one value at a time.
// A value outside a sum's bracket adds 0 to its part, which leaves the part
// as it was: the parts are sums of positive values, never -0.
__attribute__((always_inline)) inline Split FinishSplit(const double* values, size_t i, size_t n,
                                                        double low, double high, double* out,
                                                        double above[8], double within[8],
                                                        size_t kept) {
  for (size_t k = 0; i < n; ++i, k = (k + 1) & 7) {
    const double v = values[i];
    const bool in = (v >= low) & (v <= high);
    above[k] += v > high ? v : 0.0;
    within[k] += in ? v : 0.0;
    out[kept] = v;
    kept += in;
  }
  return {PartsTotal(above), PartsTotal(within), kept};
}

// The median from value i on, i being a multiple of eight, all values scaled,
// the running sum before value i being `cumulative`.
__attribute__((always_inline)) inline size_t MedianFrom(const double* p, size_t i, size_t n,
                                                        double cumulative) {
  for (; i + 8 <= n; i += 8) {
    const double block = ((p[i] + p[i + 1]) + (p[i + 2] + p[i + 3])) +
                         ((p[i + 4] + p[i + 5]) + (p[i + 6] + p[i + 7]));
    if (cumulative + block >= 0.5) break;
    cumulative += block;
  }
  for (; i < n; ++i) {
    cumulative += p[i];
    if (cumulative >= 0.5) break;
  }
  return i < n ? i : n - 1;
}

__attribute__((always_inline)) inline size_t FirstAtLeastScalar(const double* values, size_t from,
                                                                size_t to, double level) {
  while (from < to && !(values[from] >= level)) ++from;
  return from;
}

__attribute__((always_inline)) inline size_t FirstAtMostScalar(const double* values, size_t from,
                                                               size_t to, double level) {
  while (from < to && !(values[from] <= level)) ++from;
  return from;
}

__attribute__((always_inline)) inline size_t LastAtLeastScalar(const double* values, size_t from,
                                                               size_t to, double level) {
  while (to > from && !(values[to - 1] >= level)) --to;
  return to;
}

// Normalizing from value i on, after the whole blocks of eight: the median
// search goes on from `median_from` with the running sum `cumulative`, and
// the years at or above the floor so far are [begin, end).
__attribute__((always_inline)) inline Normalized FinishNormalize(double* values, size_t i, size_t n,
                                                                 double factor, double floor,
                                                                 size_t median_from,
                                                                 double cumulative, size_t begin,
                                                                 size_t end) {
  for (; i < n; ++i) {
    values[i] *= factor;
    if (values[i] >= floor) {
      if (begin == n) begin = i;
      end = i + 1;
    }
  }
  return {MedianFrom(values, median_from, n, cumulative), begin, end};
}

// ---- Two lanes: SSE2, on every x86-64 ----

double LikelihoodsTwo(const double* ages, const double* sigma_squares, size_t n, double age,
                      double error2, double* out) {
  return FinishLikelihoods(ages, sigma_squares, n, age, error2, out, 0, DoublePair{0, 0});
}

Normalized NormalizeTwo(double* values, size_t n, double factor, double floor) {
  for (size_t i = 0; i < n; ++i) values[i] *= factor;
  const size_t begin = FirstAtLeastScalar(values, 0, n, floor);
  return {MedianFrom(values, 0, n, 0), begin,
          begin == n ? n : LastAtLeastScalar(values, begin, n, floor)};
}

Split SplitTwo(const double* values, size_t n, double low, double high, double* out) {
  double above[8] = {}, within[8] = {};
  return FinishSplit(values, 0, n, low, high, out, above, within, 0);
}

size_t FirstAtLeastTwo(const double* values, size_t from, size_t to, double level) {
  return FirstAtLeastScalar(values, from, to, level);
}

size_t FirstAtMostTwo(const double* values, size_t from, size_t to, double level) {
  return FirstAtMostScalar(values, from, to, level);
}

size_t LastAtLeastTwo(const double* values, size_t from, size_t to, double level) {
  return LastAtLeastScalar(values, from, to, level);
}

// ---- Four lanes: AVX2 ----

__attribute__((target("avx2"))) double LikelihoodsFour(const double* ages,
                                                       const double* sigma_squares, size_t n,
                                                       double age, double error2, double* out) {
  DoublePair sum = {0, 0};
  size_t i = 0;
  for (; i + 4 <= n; i += 4) {
    DoubleQuad mu, sigma_c2;
    std::memcpy(&mu, ages + i, sizeof mu);
    std::memcpy(&sigma_c2, sigma_squares + i, sizeof sigma_c2);
    const DoubleQuad inverse = 1.0 / (error2 + sigma_c2);
    const DoubleQuad d = age - mu;
    DoubleQuad e = -0.5 * d * d * inverse;
    ExpInPlace<DoubleQuad, Int64Quad>(e);
    const DoubleQuad likelihood = e * (DoubleQuad)_mm256_sqrt_pd((__m256d)inverse);
    std::memcpy(out + i, &likelihood, sizeof likelihood);
    sum += __builtin_shufflevector(likelihood, likelihood, 0, 1);
    sum += __builtin_shufflevector(likelihood, likelihood, 2, 3);
  }
  return FinishLikelihoods(ages, sigma_squares, n, age, error2, out, i, sum);
}

// Scales the block of eight at i, its halves into a and b, widening
// [begin, end) to the years in it at or above the floor.
__attribute__((target("avx2"), always_inline)) inline void ScaleFourAt(double* values, size_t i,
                                                                       size_t n, __m256d f,
                                                                       __m256d at_floor, __m256d& a,
                                                                       __m256d& b, size_t& begin,
                                                                       size_t& end) {
  a = _mm256_mul_pd(_mm256_loadu_pd(values + i), f);
  b = _mm256_mul_pd(_mm256_loadu_pd(values + i + 4), f);
  _mm256_storeu_pd(values + i, a);
  _mm256_storeu_pd(values + i + 4, b);
  const unsigned reached =
      static_cast<unsigned>(_mm256_movemask_pd(_mm256_cmp_pd(a, at_floor, _CMP_GE_OQ))) |
      static_cast<unsigned>(_mm256_movemask_pd(_mm256_cmp_pd(b, at_floor, _CMP_GE_OQ))) << 4;
  if (reached != 0) {
    if (begin == n) begin = i + static_cast<size_t>(std::countr_zero(reached));
    end = i + 32 - static_cast<size_t>(std::countl_zero(reached));
  }
}

// The median's block sums are taken as the values are scaled, up to the block
// that reaches 0.5, and then only the scaling goes on; the year within the
// block is found once every value is scaled, as the running sum may go on
// past the block.
__attribute__((target("avx2"))) Normalized NormalizeFour(double* values, size_t n, double factor,
                                                         double floor) {
  const __m256d f = _mm256_set1_pd(factor), at_floor = _mm256_set1_pd(floor);
  size_t begin = n, end = n;
  double cumulative = 0;
  size_t i = 0;
  __m256d a, b;
  for (; i + 8 <= n; i += 8) {
    ScaleFourAt(values, i, n, f, at_floor, a, b, begin, end);
    // [v0 + v1, v4 + v5, v2 + v3, v6 + v7], then the halves added.
    const __m256d pairs = _mm256_hadd_pd(a, b);
    const __m128d halves =
        _mm_add_pd(_mm256_castpd256_pd128(pairs), _mm256_extractf128_pd(pairs, 1));
    const double block = _mm_cvtsd_f64(halves) + _mm_cvtsd_f64(_mm_unpackhi_pd(halves, halves));
    if (cumulative + block >= 0.5) break;
    cumulative += block;
  }
  const size_t median_from = i;
  if (i + 8 <= n) {
    for (i += 8; i + 8 <= n; i += 8) ScaleFourAt(values, i, n, f, at_floor, a, b, begin, end);
  }
  return FinishNormalize(values, i, n, factor, floor, median_from, cumulative, begin, end);
}

// For each mask of four lanes, the 32-bit lanes that move the chosen doubles
// to the front, in order.
constexpr std::array<std::array<int32_t, 8>, 16> CompressOrders() {
  std::array<std::array<int32_t, 8>, 16> orders{};
  for (int mask = 0; mask < 16; ++mask) {
    int to = 0;
    for (int lane = 0; lane < 4; ++lane) {
      if (mask & (1 << lane)) {
        orders[mask][2 * to] = 2 * lane;
        orders[mask][2 * to + 1] = 2 * lane + 1;
        ++to;
      }
    }
  }
  return orders;
}
alignas(32) constexpr std::array<std::array<int32_t, 8>, 16> kCompressOrders = CompressOrders();

__attribute__((target("avx2"))) Split SplitFour(const double* values, size_t n, double low,
                                                double high, double* out) {
  const __m256d lo = _mm256_set1_pd(low), hi = _mm256_set1_pd(high);
  __m256d above[2] = {_mm256_setzero_pd(), _mm256_setzero_pd()};
  __m256d within[2] = {_mm256_setzero_pd(), _mm256_setzero_pd()};
  size_t kept = 0, i = 0;
  for (; i + 8 <= n; i += 8) {
    for (int k = 0; k < 2; ++k) {
      const __m256d v = _mm256_loadu_pd(values + i + 4 * k);
      const __m256d in =
          _mm256_and_pd(_mm256_cmp_pd(v, lo, _CMP_GE_OQ), _mm256_cmp_pd(v, hi, _CMP_LE_OQ));
      above[k] = _mm256_add_pd(above[k], _mm256_and_pd(v, _mm256_cmp_pd(v, hi, _CMP_GT_OQ)));
      within[k] = _mm256_add_pd(within[k], _mm256_and_pd(v, in));
      const int keep = _mm256_movemask_pd(in);
      const __m256i order =
          _mm256_load_si256(reinterpret_cast<const __m256i*>(kCompressOrders[keep].data()));
      _mm256_storeu_pd(out + kept,
                       _mm256_castps_pd(_mm256_permutevar8x32_ps(_mm256_castpd_ps(v), order)));
      kept += static_cast<size_t>(std::popcount(static_cast<unsigned>(keep)));
    }
  }
  double a[8], w[8];
  _mm256_storeu_pd(a, above[0]);
  _mm256_storeu_pd(a + 4, above[1]);
  _mm256_storeu_pd(w, within[0]);
  _mm256_storeu_pd(w + 4, within[1]);
  return FinishSplit(values, i, n, low, high, out, a, w, kept);
}

template <int kPredicate>
__attribute__((target("avx2"))) size_t FirstFour(const double* values, size_t from, size_t to,
                                                 double level) {
  const __m256d l = _mm256_set1_pd(level);
  for (; from + 4 <= to; from += 4) {
    const int hit =
        _mm256_movemask_pd(_mm256_cmp_pd(_mm256_loadu_pd(values + from), l, kPredicate));
    if (hit != 0) return from + static_cast<size_t>(std::countr_zero(static_cast<unsigned>(hit)));
  }
  return kPredicate == _CMP_GE_OQ ? FirstAtLeastScalar(values, from, to, level)
                                  : FirstAtMostScalar(values, from, to, level);
}

__attribute__((target("avx2"))) size_t LastAtLeastFour(const double* values, size_t from, size_t to,
                                                       double level) {
  const __m256d l = _mm256_set1_pd(level);
  for (; to - from >= 4; to -= 4) {
    const int hit =
        _mm256_movemask_pd(_mm256_cmp_pd(_mm256_loadu_pd(values + to - 4), l, _CMP_GE_OQ));
    if (hit != 0)
      return to - 3 + static_cast<size_t>(31 - std::countl_zero(static_cast<unsigned>(hit)));
  }
  return LastAtLeastScalar(values, from, to, level);
}

// ---- Eight lanes: AVX-512 ----

__attribute__((target("avx512f"))) double LikelihoodsEight(const double* ages,
                                                           const double* sigma_squares, size_t n,
                                                           double age, double error2, double* out) {
  const __m256d e2 = _mm256_set1_pd(error2), one = _mm256_set1_pd(1.0);
  DoublePair sum = {0, 0};
  size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    // Division and square root go in halves: at full width they take the
    // ports the rest of the arithmetic needs, for no gain in their own speed.
    const DoubleQuad low_inverse =
        (DoubleQuad)_mm256_div_pd(one, _mm256_add_pd(e2, _mm256_loadu_pd(sigma_squares + i)));
    const DoubleQuad high_inverse =
        (DoubleQuad)_mm256_div_pd(one, _mm256_add_pd(e2, _mm256_loadu_pd(sigma_squares + i + 4)));
    const DoubleQuad low_root = (DoubleQuad)_mm256_sqrt_pd((__m256d)low_inverse);
    const DoubleQuad high_root = (DoubleQuad)_mm256_sqrt_pd((__m256d)high_inverse);
    const DoubleOctet inverse =
        __builtin_shufflevector(low_inverse, high_inverse, 0, 1, 2, 3, 4, 5, 6, 7);
    const DoubleOctet root = __builtin_shufflevector(low_root, high_root, 0, 1, 2, 3, 4, 5, 6, 7);
    DoubleOctet mu;
    std::memcpy(&mu, ages + i, sizeof mu);
    const DoubleOctet d = age - mu;
    DoubleOctet e = -0.5 * d * d * inverse;
    ExpInPlace<DoubleOctet, Int64Octet>(e);
    const DoubleOctet likelihood = e * root;
    std::memcpy(out + i, &likelihood, sizeof likelihood);
    sum += __builtin_shufflevector(likelihood, likelihood, 0, 1);
    sum += __builtin_shufflevector(likelihood, likelihood, 2, 3);
    sum += __builtin_shufflevector(likelihood, likelihood, 4, 5);
    sum += __builtin_shufflevector(likelihood, likelihood, 6, 7);
  }
  return FinishLikelihoods(ages, sigma_squares, n, age, error2, out, i, sum);
}

// Scales the block of eight at i, widening [begin, end) to the years in it
// at or above the floor.
__attribute__((target("avx512f"), always_inline)) inline __m512d ScaleEightAt(
    double* values, size_t i, size_t n, __m512d f, __m512d at_floor, size_t& begin, size_t& end) {
  const __m512d scaled = _mm512_mul_pd(_mm512_loadu_pd(values + i), f);
  _mm512_storeu_pd(values + i, scaled);
  const unsigned reached = _mm512_cmp_pd_mask(scaled, at_floor, _CMP_GE_OQ);
  if (reached != 0) {
    if (begin == n) begin = i + static_cast<size_t>(std::countr_zero(reached));
    end = i + 32 - static_cast<size_t>(std::countl_zero(reached));
  }
  return scaled;
}

// As NormalizeFour.
__attribute__((target("avx512f"))) Normalized NormalizeEight(double* values, size_t n,
                                                             double factor, double floor) {
  const __m512d f = _mm512_set1_pd(factor), at_floor = _mm512_set1_pd(floor);
  size_t begin = n, end = n;
  double cumulative = 0;
  size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    // Neighbours added, then neighbouring pairs, then the two halves.
    const DoubleOctet v = (DoubleOctet)ScaleEightAt(values, i, n, f, at_floor, begin, end);
    const DoubleOctet pairs = v + __builtin_shufflevector(v, v, 1, 0, 3, 2, 5, 4, 7, 6);
    const DoubleOctet quads = pairs + __builtin_shufflevector(pairs, pairs, 2, 3, 0, 1, 6, 7, 4, 5);
    const double block = quads[0] + quads[4];
    if (cumulative + block >= 0.5) break;
    cumulative += block;
  }
  const size_t median_from = i;
  if (i + 8 <= n) {
    for (i += 8; i + 8 <= n; i += 8) ScaleEightAt(values, i, n, f, at_floor, begin, end);
  }
  return FinishNormalize(values, i, n, factor, floor, median_from, cumulative, begin, end);
}

// The lanes of a last, partial block of eight.
__attribute__((target("avx512f"))) __mmask8 PresentLanes(size_t left) {
  return left >= 8 ? __mmask8{0xFF} : static_cast<__mmask8>((1u << left) - 1);
}

__attribute__((target("avx512f"))) Split SplitEight(const double* values, size_t n, double low,
                                                    double high, double* out) {
  const __m512d lo = _mm512_set1_pd(low), hi = _mm512_set1_pd(high);
  __m512d above = _mm512_setzero_pd(), within = _mm512_setzero_pd();
  size_t kept = 0;
  for (size_t i = 0; i < n; i += 8) {
    // The last block reads only the values there are, lane k still holding
    // value i + k for part k; `out` has room for the whole store.
    const __mmask8 present = PresentLanes(n - i);
    const __m512d v = _mm512_maskz_loadu_pd(present, values + i);
    const __mmask8 over = _mm512_mask_cmp_pd_mask(present, v, hi, _CMP_GT_OQ);
    const __mmask8 in =
        _mm512_mask_cmp_pd_mask(present, v, lo, _CMP_GE_OQ) & _mm512_cmp_pd_mask(v, hi, _CMP_LE_OQ);
    above = _mm512_mask_add_pd(above, over, above, v);
    within = _mm512_mask_add_pd(within, in, within, v);
    _mm512_storeu_pd(out + kept, _mm512_maskz_compress_pd(in, v));
    kept += static_cast<size_t>(std::popcount(static_cast<unsigned>(in)));
  }
  double a[8], w[8];
  _mm512_storeu_pd(a, above);
  _mm512_storeu_pd(w, within);
  return {PartsTotal(a), PartsTotal(w), kept};
}

template <int kPredicate>
__attribute__((target("avx512f"))) size_t FirstEight(const double* values, size_t from, size_t to,
                                                     double level) {
  const __m512d l = _mm512_set1_pd(level);
  for (; from < to; from += 8) {
    const __mmask8 present = PresentLanes(to - from);
    const __m512d v = _mm512_maskz_loadu_pd(present, values + from);
    const __mmask8 hit = _mm512_mask_cmp_pd_mask(present, v, l, kPredicate);
    if (hit != 0) return from + static_cast<size_t>(std::countr_zero(static_cast<unsigned>(hit)));
  }
  return to;
}

__attribute__((target("avx512f"))) size_t LastAtLeastEight(const double* values, size_t from,
                                                           size_t to, double level) {
  const __m512d l = _mm512_set1_pd(level);
  for (; to - from >= 8; to -= 8) {
    const __mmask8 hit = _mm512_cmp_pd_mask(_mm512_loadu_pd(values + to - 8), l, _CMP_GE_OQ);
    if (hit != 0)
      return to - 7 + static_cast<size_t>(31 - std::countl_zero(static_cast<unsigned>(hit)));
  }
  return LastAtLeastScalar(values, from, to, level);
}

constexpr StandardLoops kTwo = {LikelihoodsTwo,  NormalizeTwo,   SplitTwo,
                                FirstAtLeastTwo, FirstAtMostTwo, LastAtLeastTwo};
constexpr StandardLoops kFour = {LikelihoodsFour,       NormalizeFour,         SplitFour,
                                 FirstFour<_CMP_GE_OQ>, FirstFour<_CMP_LE_OQ>, LastAtLeastFour};
constexpr StandardLoops kEight = {LikelihoodsEight,       NormalizeEight,         SplitEight,
                                  FirstEight<_CMP_GE_OQ>, FirstEight<_CMP_LE_OQ>, LastAtLeastEight};

}  // namespace

const StandardLoops& LoopsOf(StandardLanes lanes) {
  const ProcessorFeatures& has = Processor();
  if (lanes == StandardLanes::kWidest && has.avx512) return kEight;
  if (lanes != StandardLanes::kTwo && has.avx2) return kFour;
  return kTwo;
}

}  // namespace kal
