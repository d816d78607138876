/*
 * Formats HPD intervals and medians for the batch output: as a single text per range list for CSV,
 * or as JSON arrays and members. Probabilities are shown as percentages with one decimal. The text
 * form drops intervals that round to 0.0%, while the JSON form keeps every interval.
 */
#include "batch/standard_texts.h"

#include <cstdio>

#include "batch/row_writer.h"
#include "core/numbers.h"

namespace kal::batch {

std::string PercentText(double share) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", 100 * share);
  return text;
}

// Judged on the rounded text, so a share of 0.0004 (0.04%) is hidden and 0.002 (0.2%) is shown.
bool ShownInText(const HpdInterval& interval) { return PercentText(interval.probability) != "0.0"; }

std::string IntervalsText(std::span<const HpdInterval> intervals, YearStyle style) {
  std::string text;
  for (const HpdInterval& interval : intervals) {
    if (!ShownInText(interval)) continue;
    if (!text.empty()) text += ", ";
    text += CalendarRangeText(interval.from, interval.to, style) + " " +
            PercentText(interval.probability) + "%";
  }
  return text;
}

std::string YearSpanJsonMembers(int32_t from, int32_t to, YearStyle style) {
  return "\"from\":" + IntToText(from) + ",\"to\":" + IntToText(to) +
         ",\"from_bp\":" + IntToText(CalBpOfYear(from)) +
         ",\"to_bp\":" + IntToText(CalBpOfYear(to)) +
         ",\"from_text\":" + JsonString(CalendarYearText(from, style)) +
         ",\"to_text\":" + JsonString(CalendarYearText(to, style));
}

void AppendIntervalsJson(std::string& out, std::span<const HpdInterval> intervals,
                         YearStyle style) {
  out += '[';
  for (const HpdInterval& interval : intervals) {
    // out ends in '[' only before the first element, so a comma goes before each later one; this
    // relies on the caller having cleared out before.
    if (out.back() != '[') out += ',';
    // probability is a percentage here too, e.g. a share of 0.937 is written as 93.7.
    out += "{" + YearSpanJsonMembers(interval.from, interval.to, style) +
           ",\"probability\":" + PercentText(interval.probability) + "}";
  }
  out += ']';
}

void AppendMedianJson(std::string& out, int32_t median, YearStyle style) {
  out += "\"median\":" + IntToText(median) + ",\"median_bp\":" + IntToText(CalBpOfYear(median)) +
         ",\"median_text\":" + JsonString(CalendarYearText(median, style));
}

}  // namespace kal::batch
