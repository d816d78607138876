#include "core/random_draws.h"

#include <bit>
#include <cmath>

namespace kal {
namespace {

uint64_t SplitMix64(uint64_t& state) {
  uint64_t z = (state += 0x9E3779B97F4A7C15u);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
  return z ^ (z >> 31);
}

}  // namespace

RandomStream::RandomStream(uint64_t seed, uint64_t stream) {
  // The seed and the stream mixed apart first, so that neighbouring seeds and
  // neighbouring streams start far from each other.
  uint64_t mix = seed;
  const uint64_t seed_key = SplitMix64(mix);
  mix = seed_key ^ (stream * 0xD1B54A32D192ED03u);
  SplitMix64(mix);
  for (uint64_t& word : state_) word = SplitMix64(mix);
  // An all-zero state would stay zero; splitmix64 never gives four zeros in
  // a row, but the generator's contract is kept explicitly.
  if ((state_[0] | state_[1] | state_[2] | state_[3]) == 0) state_[0] = 1;
}

uint64_t RandomStream::Next() {
  const uint64_t result = std::rotl(state_[1] * 5, 7) * 9;
  const uint64_t t = state_[1] << 17;
  state_[2] ^= state_[0];
  state_[3] ^= state_[1];
  state_[1] ^= state_[2];
  state_[0] ^= state_[3];
  state_[2] ^= t;
  state_[3] = std::rotl(state_[3], 45);
  return result;
}

double RandomStream::Uniform() { return static_cast<double>(Next() >> 11) * 0x1.0p-53; }

uint32_t RandomStream::Below(uint32_t n) {
  // Lemire's multiply-and-shift, rejecting the few values that would favour
  // some results.
  uint64_t product = (Next() >> 32) * n;
  auto low = static_cast<uint32_t>(product);
  if (low < n) {
    const uint32_t threshold = static_cast<uint32_t>(-n) % n;
    while (low < threshold) {
      product = (Next() >> 32) * n;
      low = static_cast<uint32_t>(product);
    }
  }
  return static_cast<uint32_t>(product >> 32);
}

double RandomStream::Normal() {
  if (has_spare_) {
    has_spare_ = false;
    return spare_;
  }
  for (;;) {
    const double u = 2 * Uniform() - 1;
    const double v = 2 * Uniform() - 1;
    const double s = u * u + v * v;
    if (s >= 1 || s == 0) continue;
    const double factor = std::sqrt(-2 * NaturalLog(s) / s);
    spare_ = v * factor;
    has_spare_ = true;
    return u * factor;
  }
}

double NaturalLog(double x) {
  // x = m 2^e with m in [sqrt(1/2), sqrt(2)); ln m = 2 atanh(s), s = (m - 1) /
  // (m + 1), |s| < 0.172, by its series to s^25 (the next term is below
  // 1e-20 of ln m).
  auto bits = std::bit_cast<uint64_t>(x);
  int exponent = static_cast<int>((bits >> 52) & 0x7FF);
  if (exponent == 0) {  // subnormal: scaled into the normal range first
    bits = std::bit_cast<uint64_t>(x * 0x1.0p64);
    exponent = static_cast<int>((bits >> 52) & 0x7FF) - 64;
  }
  exponent -= 1023;
  double m = std::bit_cast<double>((bits & 0x000FFFFFFFFFFFFFu) | 0x3FF0000000000000u);
  if (m > 1.4142135623730951) {
    m *= 0.5;
    ++exponent;
  }
  const double s = (m - 1) / (m + 1);
  const double s2 = s * s;
  double series = 1.0 / 25;
  for (int k = 23; k >= 3; k -= 2) series = 1.0 / k + s2 * series;
  const double log_m = 2 * s + 2 * s * s2 * series;
  // ln 2 in two parts, the first with few enough bits that e times it is
  // exact.
  const double e = exponent;
  return e * 0x1.62e42fee00000p-1 + (log_m + e * 0x1.a39ef35793c76p-33);
}

}  // namespace kal
