// Where an axis puts its ticks: tidy steps of 1, 2 or 5 times a power of ten,
// and the tick positions with their labels for a radiocarbon (or any plain
// number) axis and for a calendar axis in any year convention. Plain C++, so
// that every figure (one date, a stack of dates, a summed distribution) and
// its tests share the same choices.
#ifndef KAL_FIGURE_AXIS_TICKS_H_
#define KAL_FIGURE_AXIS_TICKS_H_

#include <cstdint>
#include <string>
#include <vector>

#include "core/calendar_years.h"

namespace kal {

// The smallest step of 1, 2 or 5 times a power of ten (at least `smallest`)
// that divides `extent` into at most `max_ticks` steps. A nonpositive extent
// or max_ticks gives `smallest`.
double NiceStep(double extent, int max_ticks, double smallest = 1);

// The next tidy step after `step` (1 -> 2 -> 5 -> 10 ...).
double NextNiceStep(double step);

// The step between the unlabelled ticks inside one labelled step: a fifth of
// steps of 1 and 5 times a power of ten, a half of steps of 2; 0 when that
// falls below `smallest`.
double MinorStep(double step, double smallest = 1);

struct Tick {
  double position = 0;  // the axis's own value: a radiocarbon age, a signed year
  std::string label;    // empty for an unlabelled tick
};

// Ticks at every multiple of `step` from low to high (both included),
// labelled with the whole number (steps below 1 are not used).
std::vector<Tick> NumberTicks(double low, double high, double step, bool labelled = true);

// Ticks of a calendar axis from year `first` to `last` (signed years, both
// included): every year whose number in `style` is a multiple of `step`, at
// the year's own position, labelled as AxisYearText writes it. On a BC/AD
// axis the multiple 0 is the era's boundary, which the tick puts at AD 1.
std::vector<Tick> CalendarTicks(int32_t first, int32_t last, YearStyle style, int32_t step,
                                bool labelled = true);

// The years first..last widened to the nearest multiples of `step` outside
// them in the style's numbering, so that the axis begins and ends on a tick.
struct YearSpan {
  int32_t first = 0;
  int32_t last = 0;
};
YearSpan RoundedOutward(YearSpan span, YearStyle style, int32_t step);

}  // namespace kal

#endif  // KAL_FIGURE_AXIS_TICKS_H_
