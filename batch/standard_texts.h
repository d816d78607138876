// The standard method's results as the command line writes them: the lines
// of `calibrate`, the fields of a date list's rows and the JSON of both, the
// calendar years in the convention the user chose (core/calendar_years.h).
// Text shows only the intervals whose share is visible at one decimal; JSON
// keeps every interval, for readers that add them up.
#ifndef KAL_BATCH_STANDARD_TEXTS_H_
#define KAL_BATCH_STANDARD_TEXTS_H_

#include <cstdint>
#include <span>
#include <string>

#include "core/calendar_years.h"
#include "core/standard_calibration.h"

namespace kal::batch {

// A share (0..1) in percent to one decimal: "93.7".
std::string PercentText(double share);

// Whether text shows the interval: its share does not round to 0.0%.
bool ShownInText(const HpdInterval& interval);

// "789–465 BC 93.7%, 435–422 BC 1.7%": the intervals text shows, oldest
// first, each range as CalendarRangeText writes it.
std::string IntervalsText(std::span<const HpdInterval> intervals, YearStyle style);

// The JSON members of the years from `from` to `to`, braces left to the
// caller: "from":-788,"to":-464,"from_bp":2738,"to_bp":2414,
// "from_text":"789 BC","to_text":"465 BC" (signed years, cal BP, the texts
// in `style`).
std::string YearSpanJsonMembers(int32_t from, int32_t to, YearStyle style);

// Appends the JSON list of every interval, oldest first:
// [{"from":-788,"to":-464,"from_bp":2738,"to_bp":2414,"from_text":"789 BC",
// "to_text":"465 BC","probability":93.7},...] (signed years, cal BP, the
// texts in `style`, the share in percent).
void AppendIntervalsJson(std::string& out, std::span<const HpdInterval> intervals, YearStyle style);

// Appends the median's JSON members, without braces:
// "median":-629,"median_bp":2579,"median_text":"630 BC".
void AppendMedianJson(std::string& out, int32_t median, YearStyle style);

}  // namespace kal::batch

#endif  // KAL_BATCH_STANDARD_TEXTS_H_
