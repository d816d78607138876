#include "core/simulated_calibration.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/lanes.h"
#include "core/processor.h"

namespace kal {

namespace {

// Years are worked in blocks of this many, whatever the width, so that a
// total splits into the same parts at every width.
constexpr size_t kBlock = 16;

// The helpers are always inlined into each width's loops, so they are
// compiled for that width, and take vectors by reference, so that a wide
// vector never crosses a call.
#define KAL_INLINE __attribute__((always_inline)) inline

// 2^t for t <= 0, in place: within 2 ulp of the true value down to 2^-80,
// and 0 below, where a year's likelihood is nothing beside the peak's (and
// the products made from it stay clear of the slow subnormal numbers).
template <class F, class I>
KAL_INLINE void Exp2InPlace(F& t) {
  const I tiny = t < -80.0f;
  t = tiny ? F{} - 80.0f : t;
  // t = k + f with k whole and |f| <= 1/2, k rounded by the 1.5 x 2^23 trick.
  const F round = F{} + 0x1.8p23f;
  const F shifted = t + round;
  const F k = shifted - round;
  const F r = (t - k) * 0.693147182f;  // f ln 2, |r| <= 0.347
  // e^r by its Taylor series to r^6 (the next term is below 1.2e-7).
  F p = (1.0f / 120) + r * (1.0f / 720);
  p = (1.0f / 24) + r * p;
  p = (1.0f / 6) + r * p;
  p = 0.5f + r * p;
  p = 1.0f + r * p;
  p = 1.0f + r * p;
  // 2^k straight into the exponent field (a cast between vectors of one
  // size keeps the bits).
  const I two_to_k = (((I)shifted - (I)round) + 127) << 23;
  const F power = p * (F)two_to_k;
  t = tiny ? F{} : power;
}

// One vector of years' likelihoods exp(-d^2 / (2 s^2)) / s, d = age - mu,
// s^2 = error2 + sigma_c^2. 1 / s comes from the classic bit-level first
// guess and three Newton steps, to float precision: cheaper than a square
// root and a division, and plain arithmetic at every width.
template <class F, class I>
KAL_INLINE void Likelihoods(const float* ages, const float* sigma_squares, float age, float error2,
                            F& out) {
  F mu, sigma_c2;
  std::memcpy(&mu, ages, sizeof mu);
  std::memcpy(&sigma_c2, sigma_squares, sizeof sigma_c2);
  const F s2 = sigma_c2 + error2;
  const F half = s2 * 0.5f;
  F q = (F)(0x5f375a86 - ((I)s2 >> 1));
  q = q * (1.5f - half * q * q);
  q = q * (1.5f - half * q * q);
  q = q * (1.5f - half * q * q);
  const F d = (age - mu) * q;
  // -d^2 / 2 as a power of two: -0.5 log2(e).
  F t = (d * d) * -0.72134752f;
  Exp2InPlace<F, I>(t);
  out = t * q;
}

// The sum of 16 parts in the one order every width uses.
KAL_INLINE float PartsTotal(const float* part) {
  float pairs[8];
  for (int i = 0; i < 8; ++i) pairs[i] = part[2 * i] + part[2 * i + 1];
  return ((pairs[0] + pairs[1]) + (pairs[2] + pairs[3])) +
         ((pairs[4] + pairs[5]) + (pairs[6] + pairs[7]));
}

// The likelihoods of n years into `out` (which has room for n rounded up
// to a whole block), and their total: year i into part i mod 16.
template <class F, class I>
KAL_INLINE float LikelihoodsBody(const float* ages, const float* sigma_squares, size_t n, float age,
                                 float error2, float* out) {
  constexpr size_t kWidth = sizeof(F) / sizeof(float);
  constexpr size_t kVectors = kBlock / kWidth;
  F parts[kVectors] = {};
  size_t i = 0;
  for (; i + kBlock <= n; i += kBlock) {
    for (size_t v = 0; v < kVectors; ++v) {
      F likelihood;
      Likelihoods<F, I>(ages + i + v * kWidth, sigma_squares + i + v * kWidth, age, error2,
                        likelihood);
      std::memcpy(out + i + v * kWidth, &likelihood, sizeof likelihood);
      parts[v] += likelihood;
    }
  }
  if (i < n) {  // the last block, its years beyond n counting 0
    I lane;
    for (size_t k = 0; k < kWidth; ++k) lane[k] = static_cast<int32_t>(k);
    for (size_t v = 0; v < kVectors; ++v) {
      F likelihood;
      Likelihoods<F, I>(ages + i + v * kWidth, sigma_squares + i + v * kWidth, age, error2,
                        likelihood);
      const I present = (lane + static_cast<int32_t>(i + v * kWidth)) < static_cast<int32_t>(n);
      likelihood = present ? likelihood : F{};
      std::memcpy(out + i + v * kWidth, &likelihood, sizeof likelihood);
      parts[v] += likelihood;
    }
  }
  float part[kBlock];
  std::memcpy(part, parts, sizeof part);
  return PartsTotal(part);
}

template <class F>
KAL_INLINE void AddScaledBody(const float* values, size_t n, float factor, float* sum) {
  constexpr size_t kWidth = sizeof(F) / sizeof(float);
  size_t i = 0;
  for (; i + kWidth <= n; i += kWidth) {
    F v, s;
    std::memcpy(&v, values + i, sizeof v);
    std::memcpy(&s, sum + i, sizeof s);
    s += v * factor;
    std::memcpy(sum + i, &s, sizeof s);
  }
  for (; i < n; ++i) sum[i] += values[i] * factor;
}

}  // namespace

struct SimulationLoops {
  float (*likelihoods)(const float* ages, const float* sigma_squares, size_t n, float age,
                       float error2, float* out);
  void (*add_scaled)(const float* values, size_t n, float factor, float* sum);
};

namespace {

#define KAL_SIMULATION_LOOPS(NAME, TARGET, LANES)                                              \
  TARGET float Likelihoods##NAME(const float* ages, const float* sigma_squares, size_t n,      \
                                 float age, float error2, float* out) {                        \
    return LikelihoodsBody<Lanes<float, LANES>, Lanes<int32_t, LANES>>(ages, sigma_squares, n, \
                                                                       age, error2, out);      \
  }                                                                                            \
  TARGET void AddScaled##NAME(const float* values, size_t n, float factor, float* sum) {       \
    AddScaledBody<Lanes<float, LANES>>(values, n, factor, sum);                                \
  }                                                                                            \
  constexpr SimulationLoops k##NAME##Loops = {Likelihoods##NAME, AddScaled##NAME};

KAL_SIMULATION_LOOPS(Four, , 4)
KAL_SIMULATION_LOOPS(Eight, __attribute__((target("avx2"))), 8)
KAL_SIMULATION_LOOPS(Sixteen, __attribute__((target("avx512f"))), 16)

#undef KAL_SIMULATION_LOOPS

}  // namespace

SimulationCurve::SimulationCurve(const AnnualCurve& curve) : curve_(&curve) {
  const auto n = static_cast<size_t>(curve.LastYear() - curve.FirstYear()) + 1;
  const double* ages = curve.AgesFrom(curve.FirstYear());
  const double* sigmas = curve.SigmasFrom(curve.FirstYear());
  // The padding is read by the last block of a reach and counted as 0.
  ages_.assign(n + kPadding, 0.0f);
  sigma_squares_.assign(n + kPadding, 1.0f);
  for (size_t i = 0; i < n; ++i) {
    ages_[i] = static_cast<float>(ages[i]);
    sigma_squares_[i] = static_cast<float>(sigmas[i] * sigmas[i]);
  }
  low_from_old_.resize(n);
  high_from_young_.resize(n);
  double low = INFINITY;
  for (size_t i = 0; i < n; ++i) {
    low = std::min(low, ages[i] - kSimulationReach * sigmas[i]);
    low_from_old_[i] = low;
  }
  double high = -INFINITY;
  for (size_t i = n; i-- > 0;) {
    high = std::max(high, ages[i] + kSimulationReach * sigmas[i]);
    high_from_young_[i] = high;
  }
  for (size_t i = 0; i < n; i += kCoarse) {
    low_coarse_.push_back(low_from_old_[i]);
    high_coarse_.push_back(high_from_young_[i]);
  }
  for (size_t b = 0; b * kBlockYears < n; ++b) {
    Block block{INFINITY, -INFINITY, 0};
    for (size_t i = b * kBlockYears; i < std::min(n, (b + 1) * kBlockYears); ++i) {
      block.lowest = std::min(block.lowest, ages_[i]);
      block.highest = std::max(block.highest, ages_[i]);
      block.largest_sigma_square = std::max(block.largest_sigma_square, sigma_squares_[i]);
    }
    blocks_.push_back(block);
  }
}

namespace {

// The first index whose value is at most `bound` in `values`, which never
// increase (or their size): a bisection over every kCoarse-th value, then a
// count among the kCoarse it points to.
size_t FirstAtMost(const std::vector<double>& values, const std::vector<double>& coarse,
                   size_t step, double bound) {
  size_t k = 0;
  for (size_t length = coarse.size(); length > 1;) {
    const size_t half = length / 2;
    k = coarse[k + half - 1] > bound ? k + half : k;
    length -= half;
  }
  k += coarse[k] > bound;  // the first coarse value at most the bound, or the size
  const size_t from = k == 0 ? 0 : step * (k - 1) + 1;
  const size_t to = std::min(values.size(), step * k + 1);
  // The values never increase, so those above the bound come first.
  return static_cast<size_t>(
      std::partition_point(values.begin() + static_cast<std::ptrdiff_t>(from),
                           values.begin() + static_cast<std::ptrdiff_t>(to),
                           [bound](double v) { return v > bound; }) -
      values.begin());
}

}  // namespace

bool SimulationCurve::Within(size_t i, float age, float error2) const {
  const float d = age - ages_[i];
  constexpr auto kReach2 = static_cast<float>(kSimulationReach * kSimulationReach);
  return d * d <= kReach2 * (error2 + sigma_squares_[i]);
}

bool SimulationCurve::BlockMayReach(size_t b, float age, float error2) const {
  const Block& block = blocks_[b];
  const float d =
      age > block.highest ? age - block.highest : (age < block.lowest ? block.lowest - age : 0.0f);
  constexpr auto kReach2 = static_cast<float>(kSimulationReach * kSimulationReach);
  return d * d <= kReach2 * (error2 + block.largest_sigma_square);
}

bool SimulationCurve::ReachOf(float age, float error2, size_t* first, size_t* last) const {
  // The running extremes allow for reach x (error + sigma), more than the
  // combined sigma: they bound the years, and the walks then keep to the
  // years within reach of the combined sigma itself.
  const double reach_error = kSimulationReach * std::sqrt(static_cast<double>(error2));
  size_t f = FirstAtMost(low_from_old_, low_coarse_, kCoarse, age + reach_error);
  // The running maxima from the end never increase either: the last year at
  // least the low bound is the one before the first below it.
  const double low = age - reach_error;
  size_t k = 0;
  for (size_t length = high_coarse_.size(); length > 1;) {
    const size_t half = length / 2;
    k = high_coarse_[k + half - 1] >= low ? k + half : k;
    length -= half;
  }
  k += high_coarse_[k] >= low;
  const size_t from = k == 0 ? 0 : kCoarse * (k - 1) + 1;
  const size_t to = std::min(high_from_young_.size(), kCoarse * k + 1);
  // One past the last year at least the low bound.
  const auto end = static_cast<size_t>(
      std::partition_point(high_from_young_.begin() + static_cast<std::ptrdiff_t>(from),
                           high_from_young_.begin() + static_cast<std::ptrdiff_t>(to),
                           [low](double v) { return v >= low; }) -
      high_from_young_.begin());
  if (f >= end) return false;
  size_t l = end - 1;
  // Inward from each end, a block at a time where none of its years can be
  // within reach.
  while (f <= l) {
    const size_t block_end = (f / kBlockYears + 1) * kBlockYears;
    if (!BlockMayReach(f / kBlockYears, age, error2)) {
      f = block_end;
      continue;
    }
    while (f < block_end && f <= l && !Within(f, age, error2)) ++f;
    if (f < block_end && f <= l) break;
  }
  if (f > l) return false;
  while (l > f) {
    const size_t block_start = l / kBlockYears * kBlockYears;
    if (!BlockMayReach(l / kBlockYears, age, error2)) {
      l = block_start - 1;  // block_start > f: the block of f has a year within reach
      continue;
    }
    while (l >= block_start && l > f && !Within(l, age, error2)) --l;
    if (l >= block_start) break;
  }
  *first = f;
  *last = l;
  return true;
}

SimulatedCalibrator::SimulatedCalibrator(SimulationLanes lanes) {
  const ProcessorFeatures& features = Processor();
  const bool sixteen = features.avx512 && lanes == SimulationLanes::kWidest;
  const bool eight = features.avx2 && lanes != SimulationLanes::kFour;
  loops_ = sixteen ? &kSixteenLoops : eight ? &kEightLoops : &kFourLoops;
}

SimulatedCalibrator::Reach SimulatedCalibrator::ReachOf(const SimulationCurve& curve, double age,
                                                        double error) {
  Reach reach;
  reach.age = static_cast<float>(age);
  reach.error2 = static_cast<float>(error * error);
  reach.found = curve.ReachOf(reach.age, reach.error2, &reach.first, &reach.last);
  return reach;
}

bool SimulatedCalibrator::Add(const SimulationCurve& curve, double age, double error,
                              bool normalised, int32_t sum_first, std::span<float> sum) {
  return Add(curve, ReachOf(curve, age, error), normalised, sum_first, sum);
}

bool SimulatedCalibrator::Add(const SimulationCurve& curve, const Reach& reach, bool normalised,
                              int32_t sum_first, std::span<float> sum) {
  if (!reach.found) return false;
  const float age_f = reach.age;
  const float error2 = reach.error2;
  const size_t first = reach.first, last = reach.last;
  const float* ages = curve.Ages();
  const float* sigma_squares = curve.SigmaSquares();
  const size_t n = last - first + 1;
  if (likelihoods_.size() < n + kBlock) likelihoods_.resize(n + kBlock);
  const float total = loops_->likelihoods(ages + first, sigma_squares + first, n, age_f, error2,
                                          likelihoods_.data());
  if (!(total > 0)) return false;
  // 1 / sqrt(2 pi) for a density.
  const float factor = normalised ? 1.0f / total : 0.398942280f;
  // The years the sum and the distribution share.
  const int64_t from_year =
      std::max<int64_t>(curve.FirstYear() + static_cast<int64_t>(first), sum_first);
  const int64_t to_year = std::min<int64_t>(curve.FirstYear() + static_cast<int64_t>(last),
                                            sum_first + static_cast<int64_t>(sum.size()) - 1);
  if (from_year <= to_year) {
    loops_->add_scaled(
        likelihoods_.data() + (from_year - curve.FirstYear() - static_cast<int64_t>(first)),
        static_cast<size_t>(to_year - from_year + 1), factor, sum.data() + (from_year - sum_first));
  }
  return true;
}

}  // namespace kal
