// What `sum` writes: one row per calendar year, oldest first, as CSV with a
// header line or as JSON lines: cal_bp, year (in the chosen convention's
// text) and density; with a significance test also model (the fitted null
// model), envelope_low and envelope_high (the band 95% of the simulations
// stay in) and departure ("above", "below" or empty), empty (CSV) or null
// (JSON) for years outside those tested. Densities are written as the
// shortest decimals that read back as the same doubles; the band, made in
// single precision, as the shortest that read back as the same floats.
//
// And the test's verdict: a few lines for people, and one JSON object.
#ifndef KAL_BATCH_SUM_ROWS_H_
#define KAL_BATCH_SUM_ROWS_H_

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "batch/byte_streams.h"
#include "batch/row_writer.h"
#include "batch/sum_significance.h"
#include "core/calendar_years.h"

namespace kal::batch {

struct SumRows {
  int32_t first_year = 0;
  std::span<const double> density;  // one per year from first_year
  const SignificanceResult* test = nullptr;
  YearStyle years = YearStyle::kBcAd;
  BatchFormat format = BatchFormat::kCsv;
};

// Writes the rows to `sink` in pieces; false when the sink refused one.
bool WriteSumRows(const SumRows& rows, const ByteSink& sink);

// The shortest decimal that reads back as `value`: "0.0123", "1e-300".
std::string ShortestText(double value);

// The null model as people read it: "uniform model", "exponential model
// (growth 0.0312% a year)".
std::string ModelText(const SignificanceResult& test);

// What the test found, for people:
//   exponential model (growth 0.0312% a year) over 5000–1000 BC,
//     1000 simulations of 812 dates, seed 1
//   global p-value: 0.001
//   above the 95% envelope: 4300–4100 BC, 3500–3420 BC
//   below the 95% envelope: none
std::string SignificanceText(const SignificanceResult& test, uint32_t simulations, uint64_t seed,
                             YearStyle years);

// The same as one JSON object (without a line end): "test", "rate",
// "simulations", "seed", "dates_per_simulation", the years tested and the
// years drawn from ("from", "to", "from_bp", "to_bp", "sample_from_bp",
// "sample_to_bp"), "p_value", and "above" and "below" as lists of
// {"from", "to", "from_bp", "to_bp", "from_text", "to_text"}.
std::string SignificanceJson(const SignificanceResult& test, uint32_t simulations, uint64_t seed,
                             YearStyle years);

}  // namespace kal::batch

#endif  // KAL_BATCH_SUM_ROWS_H_
