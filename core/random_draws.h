// Random numbers for the Monte Carlo test of summed distributions, drawn the
// same way everywhere: a stream is fixed by a seed and a stream number (one
// stream per simulation), so a simulation's draws do not depend on which
// thread makes it or in what order the simulations run, and the same seed
// gives the same numbers with every compiler, standard library and
// processor. The generator is xoshiro256** (Blackman and Vigna), seeded
// through splitmix64; the normal draw is Marsaglia's polar method with a
// logarithm of our own, so only integer operations and the IEEE operations
// + - * / and sqrt, which round one way on every machine, make a number.
// (The standard library's distributions are not fixed by the C++ standard
// and differ between library versions.)
#ifndef KAL_CORE_RANDOM_DRAWS_H_
#define KAL_CORE_RANDOM_DRAWS_H_

#include <array>
#include <cstdint>

namespace kal {

class RandomStream {
 public:
  // The stream `stream` of `seed`: different streams of one seed, and the
  // same stream of different seeds, are unrelated sequences.
  RandomStream(uint64_t seed, uint64_t stream);

  // 64 random bits.
  uint64_t Next();
  // Uniform in [0, 1), a multiple of 2^-53.
  double Uniform();
  // Uniform among 0 .. n - 1 (n > 0), without bias.
  uint32_t Below(uint32_t n);
  // Standard normal: mean 0, standard deviation 1.
  double Normal();

 private:
  std::array<uint64_t, 4> state_;
  double spare_ = 0;  // the polar method makes two values at a time
  bool has_spare_ = false;
};

// The natural logarithm of x > 0 (finite), from its binary exponent and a
// series: within 2 ulp of the true value, and the same bits on every
// machine.
double NaturalLog(double x);

}  // namespace kal

#endif  // KAL_CORE_RANDOM_DRAWS_H_
