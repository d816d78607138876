/*
 * Chooses tick steps and places ticks for figure axes. NiceStep picks a step of 1, 2 or 5 times a
 * power of ten, and NextNiceStep and MinorStep derive coarser and finer steps from its mantissa.
 * NumberTicks and CalendarTicks list the multiples of a step inside a range. Calendar axes count
 * in the style's year numbers through YearNumber and YearOfNumber and convert back.
 */
#include "figure/axis_ticks.h"

#include <algorithm>
#include <cmath>

namespace kal {

namespace {

// More ticks than this on one axis is a caller's mistake, not a figure.
constexpr int64_t kMaxTicks = 10000;

// Rounds toward minus infinity, which plain division does not do for negatives: n = -7 with step 5
// gives q = -1, then -2, so -10. The step must be positive.
int64_t FloorToMultiple(int64_t n, int64_t step) {
  const int64_t q = n / step;
  return (n % step != 0 && n < 0 ? q - 1 : q) * step;
}

int64_t CeilToMultiple(int64_t n, int64_t step) { return -FloorToMultiple(-n, step); }

// The mantissa of a tidy step: 1, 2 or 5.
int Mantissa(double step) {
  // The 1e-9 keeps a step computed as, say, 999.9999999 in the decade of 1000, so its mantissa
  // comes out as 1.
  const double power = std::pow(10.0, std::floor(std::log10(step) + 1e-9));
  return static_cast<int>(std::lround(step / power));
}

}  // namespace

double NiceStep(double extent, int max_ticks, double smallest) {
  if (!(extent > 0) || max_ticks <= 0 || !std::isfinite(extent)) return smallest;
  const double rough = extent / max_ticks;
  double power = std::pow(10.0, std::floor(std::log10(rough)));
  // Tries 1, 2 and 5 times each decade, starting from the one at or below the rough step. Extent
  // 730 with 10 ticks gives rough 73: 10, 20 and 50 fall short, so the result is 100.
  for (;;) {
    for (double m : {1.0, 2.0, 5.0}) {
      const double step = m * power;
      if (step >= smallest && step * max_ticks >= extent * (1 - 1e-12)) return step;
    }
    power *= 10;
  }
}

double NextNiceStep(double step) {
  const int m = Mantissa(step);
  return m == 2 ? step * 2.5 : step * 2;
}

double MinorStep(double step, double smallest) {
  const double minor = Mantissa(step) == 2 ? step / 2 : step / 5;
  return minor >= smallest * (1 - 1e-12) ? minor : 0;
}

std::vector<Tick> NumberTicks(double low, double high, double step, bool labelled) {
  std::vector<Tick> ticks;
  // The tick limit stops a huge range from being looped over. The 1e-9 margins keep an end that is
  // a multiple of the step up to rounding.
  if (!(step > 0) || !(high >= low) || (high - low) / step > kMaxTicks) return ticks;
  const auto first = static_cast<int64_t>(std::ceil(low / step - 1e-9));
  const auto last = static_cast<int64_t>(std::floor(high / step + 1e-9));
  for (int64_t k = first; k <= last; ++k) {
    const double value = static_cast<double>(k) * step;
    ticks.push_back({value, labelled ? std::to_string(std::llround(value)) : std::string()});
  }
  return ticks;
}

std::vector<Tick> CalendarTicks(int32_t first, int32_t last, YearStyle style, int32_t step,
                                bool labelled) {
  std::vector<Tick> ticks;
  if (step <= 0 || last < first || (int64_t{last} - first) / step > kMaxTicks) return ticks;
  int64_t low = YearNumber(first, style), high = YearNumber(last, style);
  if (low > high) std::swap(low, high);  // cal BP counts backwards
  for (int64_t n = CeilToMultiple(low, step); n <= high; n += step) {
    const int32_t year = YearOfNumber(static_cast<int32_t>(n), style);
    ticks.push_back(
        {static_cast<double>(year), labelled ? AxisYearText(year, style) : std::string()});
  }
  // Converting back to years reverses the order for cal BP, so the ticks are sorted by ascending
  // position.
  std::sort(ticks.begin(), ticks.end(),
            [](const Tick& a, const Tick& b) { return a.position < b.position; });
  return ticks;
}

YearSpan RoundedOutward(YearSpan span, YearStyle style, int32_t step) {
  if (step <= 0) return span;
  const int64_t a = YearNumber(span.first, style), b = YearNumber(span.last, style);
  // For cal BP, numbers fall as years rise, so the first year's number is rounded up and the
  // last's rounded down: 3217 and 2950 with step 100 become 3300 and 2900.
  if (style == YearStyle::kCalBp) {
    return {YearOfNumber(static_cast<int32_t>(CeilToMultiple(a, step)), style),
            YearOfNumber(static_cast<int32_t>(FloorToMultiple(b, step)), style)};
  }
  return {YearOfNumber(static_cast<int32_t>(FloorToMultiple(a, step)), style),
          YearOfNumber(static_cast<int32_t>(CeilToMultiple(b, step)), style)};
}

}  // namespace kal
