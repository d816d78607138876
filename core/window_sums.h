// The two running sums of a calculation over its window: the normalising sum
// S and the running share that finds the cut points. Both must equal, to the
// last bit, sums carried in extended precision and rounded to double at every
// step; the step-by-step definitions below say exactly that and are what the
// fast version is tested against. Why the fast version gives the same bits is
// argued in docs/exact-sums.md.
#ifndef KAL_CORE_WINDOW_SUMS_H_
#define KAL_CORE_WINDOW_SUMS_H_

#include <cstdint>

namespace kal {

// The weights of a window's years: every year has a curve value and the
// table covers -band..band.
struct WindowWeights {
  const int32_t* ages;    // curve ages of the window's years, oldest first
  int32_t length;         // years in the window
  const double* weights;  // weight table at d = 0
  int32_t band;           // 4 x Sigma
  int32_t age;            // SampleAge

  double Weight(int32_t i) const {
    // In 64 bits: two 32-bit ages may lie further apart than 32 bits hold.
    const int64_t d = int64_t{ages[i]} - age;
    return static_cast<uint64_t>(d + band) <= 2 * static_cast<uint64_t>(band) ? weights[d] : 0.0;
  }
};

// S: the weights added in year order, each addition as if in extended
// precision, then the 0.00001 floor.
double WindowSumExtended(const WindowWeights& window);

// The first years at which the running share (each step double(share +
// weight / sum), the quotient in extended precision) exceeds 0.023 and 0.977;
// a cut that no year reaches stays 0. Years are counted from `first_year`.
struct CutYears {
  int32_t lower = 0;
  int32_t upper = 0;
};
CutYears WindowCutsExtended(const WindowWeights& window, int32_t first_year, double sum);

// Both, with the same results to the last bit, in a fraction of the time.
struct WindowTotals {
  double sum = 0.0;
  CutYears cuts;
};
WindowTotals WindowSumAndCuts(const WindowWeights& window, int32_t first_year);

}  // namespace kal

#endif  // KAL_CORE_WINDOW_SUMS_H_
