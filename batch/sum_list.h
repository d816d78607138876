// Summing a date list: every row's date calibrated by the standard method
// (on its own curve, reservoir offset and marine fraction, as the batch takes
// them) and its distribution added into one summed distribution, normalised
// to 1 per date or as the measurement's density (unnormalised). The rows run
// through the list's parallel pipeline; each block of rows is summed on its
// own and the blocks added in input order, so the sum has the same bits for
// any number of workers and its memory follows the years covered, not the
// rows.
//
// Binned, the dates of a site whose medians lie within the bin width count
// together as one (core/summed_distribution.h's BinDates): their
// distributions are summed and divided by their count. The medians must be
// known before anything is added, so a binned list keeps a few numbers per
// date and calibrates its dates a second time; so does a list whose dates a
// significance test will simulate again.
#ifndef KAL_BATCH_SUM_LIST_H_
#define KAL_BATCH_SUM_LIST_H_

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "batch/byte_streams.h"
#include "batch/date_list.h"
#include "batch/row_curves.h"
#include "core/standard_calibration.h"
#include "core/summed_distribution.h"
#include "data/curves.h"

namespace kal::batch {

struct SumOptions : ListOptions {
  bool normalised = true;
  // Binning: the column that names each date's site (among named_columns
  // too), and the width in years; no column, no binning.
  std::optional<std::string> bin_column;
  int32_t bin_width = 0;
  // The reservoir offset of rows that give none of their own.
  double delta_r = 0;
  double delta_r_error = 0;
  // Keep every summed date's curve, inputs and median, for a test that
  // simulates the list again.
  bool keep_dates = false;
  // How many failed rows' messages are kept.
  std::size_t kept_problems = 10;
};

// A date of the list as it was summed.
struct SummedDate {
  uint32_t curve = 0;  // in SumResult::curves
  StandardInputs inputs;
  int32_t median = 0;
  uint32_t bin = 0;  // its bin; without binning, its own place among the dates
};

struct RowProblem {
  uint64_t line = 0;
  std::string message;
};

struct SumResult {
  ListOutcome outcome;
  SummedDistribution sum;
  uint64_t dates = 0;  // rows calibrated and summed
  uint64_t bins = 0;   // the units each counting 1: bins, or dates without binning
  // The curves the dates were calibrated on, in order of first use.
  std::vector<LoadedCurve> curves;
  // With keep_dates or binning, every summed date in list order.
  std::vector<SummedDate> kept;
  // The first rows that could not be calibrated, in list order.
  std::vector<RowProblem> problems;
};

// Reads the list from `source` and sums it on `curves` (loaded for the
// standard method).
SumResult RunSumList(const ByteSource& source, RowCurves& curves, const SumOptions& options);

// The density of each year of a result as the standard method gives it for
// a sum: probability x likelihood_sum / sqrt(2 pi).
double DensityFactor(const StandardResult& result);

}  // namespace kal::batch

#endif  // KAL_BATCH_SUM_LIST_H_
