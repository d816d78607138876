// Combining the dates of a list that belong to one event (core/
// date_combination.h), per group (the rows sharing a value of the group
// column, empty included) or the whole list: the pooled age and its error,
// Ward and Wilson's T against chi-square's 5% point, "pass" or "fail", and
// when the dates pass (or the caller forces it) the standard calibration of
// the pooled date. The list is read as the batch reads it; a group's dates
// must share one curve, one reservoir offset and one marine fraction, which
// then apply to the pooled date: the offset is a property of the place, not
// of each measurement, so its error is not averaged away. A group holding a
// row that gives no date, or dates on different curves or offsets, gets a
// message instead of a result.
//
// One output row per group, in the order groups first appear: CSV with a
// header line or JSON lines.
#ifndef KAL_BATCH_COMBINE_LIST_H_
#define KAL_BATCH_COMBINE_LIST_H_

#include <optional>
#include <string>

#include "batch/byte_streams.h"
#include "batch/date_list.h"
#include "batch/row_curves.h"
#include "batch/row_writer.h"
#include "core/calendar_years.h"

namespace kal::batch {

struct CombineOptions : ListOptions {
  std::optional<std::string> group_column;  // none: the whole list is one group
  bool force = false;  // calibrate the pooled date of a group that fails the test too
  double delta_r = 0;  // for rows that give no reservoir offset
  double delta_r_error = 0;
  YearStyle years = YearStyle::kBcAd;
  BatchFormat format = BatchFormat::kCsv;
};

struct CombineOutcome {
  ListOutcome list;            // how reading went
  uint64_t groups = 0;         // groups written
  uint64_t failed_groups = 0;  // groups with a message instead of a result
};

// Reads the list, combines each group and writes the rows to `sink`. The
// columns: group, dates, age, error (the pooled date, one decimal), t, df,
// chi2 (three decimals), test ("pass", "fail", or empty for one date),
// median, median_bp, median_text, hpd68, hpd95, note (as the batch writes
// them, empty when the pooled date is not calibrated) and error_message.
CombineOutcome RunCombineList(const ByteSource& source, const ByteSink& sink, RowCurves& curves,
                              const CombineOptions& options);

}  // namespace kal::batch

#endif  // KAL_BATCH_COMBINE_LIST_H_
