/*
 * Writes a summed distribution as one CSV or JSON-lines row per year, and turns a significance
 * test into a verdict for people and a JSON object. WriteSumRows builds the rows in one buffer and
 * hands it to the sink each time it passes kPieceBytes. It adds the test's model, band and
 * departure columns only for years inside the test's range, and leaves the others empty or null.
 * The verdict's year runs use CalendarRangeText for text and YearSpanJsonMembers for JSON.
 */
#include "batch/sum_rows.h"

#include <charconv>
#include <cmath>
#include <cstdio>

#include "batch/standard_texts.h"
#include "core/numbers.h"

namespace kal::batch {
namespace {

// Rows are handed to the sink in pieces of about this many bytes.
constexpr std::size_t kPieceBytes = 1 << 16;

std::string ShortestFloatText(double value) {
  char text[64];
  // The value is narrowed to float first, so the shortest text that reads back as that float is
  // written. A band value stored from 0.1f prints "0.1", not its longer double digits.
  const auto end = std::to_chars(text, text + sizeof text, static_cast<float>(value)).ptr;
  return std::string(text, end);
}

std::string RunsText(std::span<const YearRun> runs, YearStyle years) {
  // An empty list of runs reads as "none" rather than as an empty line.
  if (runs.empty()) return "none";
  std::string text;
  for (const YearRun& run : runs) {
    if (!text.empty()) text += ", ";
    text += CalendarRangeText(run.from, run.to, years);
  }
  return text;
}

void AppendRunsJson(std::string& out, std::span<const YearRun> runs, YearStyle years) {
  out += '[';
  for (const YearRun& run : runs) {
    // The last character is '[' only straight after the opening bracket, so a comma goes before
    // every run but the first.
    if (out.back() != '[') out += ',';
    out += "{" + YearSpanJsonMembers(run.from, run.to, years) + "}";
  }
  out += ']';
}

}  // namespace

std::string ModelText(const SignificanceResult& test) {
  if (test.model.model == NullModel::kUniform) return "uniform model";
  char text[96];
  // The sign of the rate picks the word, and its size is shown as a percentage: a rate of
  // -0.000312 gives "decline 0.0312% a year".
  std::snprintf(text, sizeof text, "exponential model (%s %.4g%% a year)",
                test.model.rate < 0 ? "decline" : "growth", 100 * std::fabs(test.model.rate));
  return text;
}

std::string ShortestText(double value) {
  char text[64];
  // Without a precision, std::to_chars writes the shortest text that reads back as the same
  // double.
  const auto end = std::to_chars(text, text + sizeof text, value).ptr;
  return std::string(text, end);
}

bool WriteSumRows(const SumRows& rows, const ByteSink& sink) {
  const bool json = rows.format == BatchFormat::kJsonLines;
  const SignificanceResult* test = rows.test;
  std::string out;
  if (!json) {
    out = "cal_bp,year,density";
    if (test != nullptr) out += ",model,envelope_low,envelope_high,departure";
    out += '\n';
  }
  for (std::size_t i = 0; i < rows.density.size(); ++i) {
    const int32_t year = rows.first_year + static_cast<int32_t>(i);
    const std::string cal_bp = IntToText(CalBpOfYear(year));
    const std::string year_text = CalendarYearText(year, rows.years);
    const std::string density = ShortestText(rows.density[i]);
    // The test's values of this year, if it was tested.
    const int64_t t = test == nullptr ? -1 : int64_t{year} - test->first_year;
    const bool tested = test != nullptr && t >= 0 && t < static_cast<int64_t>(test->low.size());
    // Untested years get index 0 only to have a valid value; it is never read for them.
    const auto k = static_cast<std::size_t>(tested ? t : 0);
    const char* departure = "";
    if (tested) {
      // At the band's precision, as the test compares them.
      const double observed = static_cast<float>(test->observed[k]);
      // A value equal to either bound counts as inside the band, with no departure.
      if (observed > test->high[k]) departure = "above";
      if (observed < test->low[k]) departure = "below";
    }
    if (json) {
      out += "{\"cal_bp\":" + cal_bp + ",\"year\":" + JsonString(year_text) +
             ",\"density\":" + density;
      if (test != nullptr) {
        if (tested) {
          out += ",\"model\":" + ShortestText(test->model_values[k]) +
                 ",\"envelope_low\":" + ShortestFloatText(test->low[k]) +
                 ",\"envelope_high\":" + ShortestFloatText(test->high[k]) + ",\"departure\":" +
                 (*departure != 0 ? "\"" + std::string(departure) + "\"" : std::string("null"));
        } else {
          out += ",\"model\":null,\"envelope_low\":null,\"envelope_high\":null,\"departure\":null";
        }
      }
      out += "}\n";
    } else {
      // A year's text never holds a comma or a quote.
      out += cal_bp + "," + year_text + "," + density;
      if (test != nullptr) {
        if (tested) {
          out += "," + ShortestText(test->model_values[k]) + "," + ShortestFloatText(test->low[k]) +
                 "," + ShortestFloatText(test->high[k]) + "," + departure;
        } else {
          // Four empty fields keep the row's columns in line with the header.
          out += ",,,,";
        }
      }
      out += '\n';
    }
    // Flushing at about 64 KiB bounds the buffer, however many years the sum covers.
    if (out.size() >= kPieceBytes) {
      if (!sink(out)) return false;
      out.clear();
    }
  }
  // With no rows, a CSV still writes its header line, while JSON writes nothing.
  return out.empty() || sink(out);
}

std::string SignificanceText(const SignificanceResult& test, uint32_t simulations, uint64_t seed,
                             YearStyle years) {
  // The last year tested is the first year plus the number of observed values, minus one.
  const int32_t last = test.first_year + static_cast<int32_t>(test.observed.size()) - 1;
  char p[32];
  std::snprintf(p, sizeof p, "%.3g", test.p_value);
  return ModelText(test) + " over " + CalendarRangeText(test.first_year, last, years) + ", " +
         std::to_string(simulations) + (simulations == 1 ? " simulation of " : " simulations of ") +
         std::to_string(test.units) + (test.units == 1 ? " date, seed " : " dates, seed ") +
         std::to_string(seed) + "\nglobal p-value: " + p +
         "\nabove the 95% envelope: " + RunsText(test.above, years) +
         "\nbelow the 95% envelope: " + RunsText(test.below, years) + "\n";
}

std::string SignificanceJson(const SignificanceResult& test, uint32_t simulations, uint64_t seed,
                             YearStyle years) {
  const int32_t last = test.first_year + static_cast<int32_t>(test.observed.size()) - 1;
  std::string out = "{\"test\":" + JsonString(NullModelName(test.model.model)) +
                    ",\"rate\":" + ShortestText(test.model.rate) +
                    ",\"simulations\":" + std::to_string(simulations) +
                    ",\"seed\":" + std::to_string(seed) +
                    ",\"dates_per_simulation\":" + std::to_string(test.units) +
                    ",\"from\":" + IntToText(test.first_year) + ",\"to\":" + IntToText(last) +
                    ",\"from_bp\":" + IntToText(CalBpOfYear(test.first_year)) +
                    ",\"to_bp\":" + IntToText(CalBpOfYear(last)) +
                    ",\"sample_from_bp\":" + IntToText(CalBpOfYear(test.sample_first)) +
                    ",\"sample_to_bp\":" + IntToText(CalBpOfYear(test.sample_last)) +
                    ",\"p_value\":" + ShortestText(test.p_value) + ",\"above\":";
  AppendRunsJson(out, test.above, years);
  out += ",\"below\":";
  AppendRunsJson(out, test.below, years);
  out += '}';
  return out;
}

}  // namespace kal::batch
