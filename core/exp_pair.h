// The exponential (and the square root) of several numbers at once, for the
// standard method's likelihoods, where it runs once per calendar year and
// dominates the time. Written out in plain arithmetic on vectors of doubles
// (two, four or eight lanes) so the compiler keeps it in vector registers,
// with no table and no branch: within 3 ulp of the true value for arguments
// from -700 to 0, and the same bits from run to run and at every lane count,
// each lane going through the same operations in the same order. Arguments
// below -700 give e^-700 (about 1e-304), which for a likelihood is nothing.
#ifndef KAL_CORE_EXP_PAIR_H_
#define KAL_CORE_EXP_PAIR_H_

#include <emmintrin.h>

#include <cstdint>

#include "core/lanes.h"

namespace kal {

using DoublePair = Lanes<double, 2>;
using Int64Pair = Lanes<int64_t, 2>;
using DoubleQuad = Lanes<double, 4>;
using Int64Quad = Lanes<int64_t, 4>;
using DoubleOctet = Lanes<double, 8>;
using Int64Octet = Lanes<int64_t, 8>;

// e^x in every lane of x, in place: the lanes are taken by reference so that
// a wider vector never crosses a call in a register the caller's processor
// may lack. Always inlined, so it is compiled for the width of its caller.
template <typename Doubles, typename Int64s>
__attribute__((always_inline)) inline void ExpInPlace(Doubles& x) {
  const Doubles lowest = Doubles{} - 700.0;
  x = x < lowest ? lowest : x;
  // x = k ln 2 + r with |r| <= ln 2 / 2: k rounded by the 1.5 x 2^52 trick,
  // ln 2 in two parts so that k x ln2_high is exact (Cody and Waite).
  const Doubles round = Doubles{} + 0x1.8p52;
  const Doubles shifted = x * 1.4426950408889634 + round;
  const Doubles k = shifted - round;
  const Doubles r = (x - k * 0x1.62e42fee00000p-1) - k * 0x1.a39ef35793c76p-33;
  // e^r by its Taylor series to r^13 (the next term is below 4e-18),
  // in Estrin's order: short chains of dependent operations.
  const Doubles r2 = r * r, r4 = r2 * r2, r8 = r4 * r4;
  const Doubles p01 = 1.0 + r;
  const Doubles p23 = 0.5 + r * (1.0 / 6);
  const Doubles p45 = (1.0 / 24) + r * (1.0 / 120);
  const Doubles p67 = (1.0 / 720) + r * (1.0 / 5040);
  const Doubles p89 = (1.0 / 40320) + r * (1.0 / 362880);
  const Doubles p1011 = (1.0 / 3628800) + r * (1.0 / 39916800);
  const Doubles p1213 = (1.0 / 479001600) + r * (1.0 / 6227020800);
  const Doubles p03 = p01 + r2 * p23;
  const Doubles p47 = p45 + r2 * p67;
  const Doubles p811 = p89 + r2 * p1011;
  const Doubles p07 = p03 + r4 * p47;
  const Doubles p813 = p811 + r4 * p1213;
  const Doubles e_r = p07 + r8 * p813;
  // 2^k: k sits in the low bits of `shifted`; move it into the exponent field.
  // (A cast between vectors of the same size keeps the bits.)
  const Int64s k_bits = (Int64s)shifted - (Int64s)round;
  const Int64s two_to_k = (k_bits + 1023) << 52;
  x = e_r * (Doubles)two_to_k;
}

inline DoublePair ExpPair(DoublePair x) {
  ExpInPlace<DoublePair, Int64Pair>(x);
  return x;
}

// The square roots of a pair, in one instruction (SSE2's sqrtpd).
inline DoublePair SqrtPair(DoublePair x) { return _mm_sqrt_pd(x); }

}  // namespace kal

#endif  // KAL_CORE_EXP_PAIR_H_
