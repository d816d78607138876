// A calibration method as the batch runs it: the names of the columns it adds
// to each output row, and a calculator per worker thread that turns one row's
// date into the values of those columns, or into the message that says why
// the row has none. The batch reads, orders and writes the rows; a method
// only calculates, so a second method needs nothing but these two.
#ifndef KAL_BATCH_METHOD_H_
#define KAL_BATCH_METHOD_H_

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "batch/date_list.h"
#include "batch/row_curves.h"
#include "batch/row_writer.h"
#include "core/calendar_years.h"
#include "core/result.h"
#include "core/shared_tables.h"
#include "core/standard_calibration.h"

namespace kal::batch {

// Calculates row after row for one worker, keeping what it likes between
// rows (the weight tables of the errors seen). Never shared between threads.
class BatchCalculator {
 public:
  virtual ~BatchCalculator() = default;
  // Fills `values`, one per result column (texts valid until the next
  // call), for a date ReadDate gave without a problem; or says to the row's
  // reader why the row has no result.
  virtual Result<void> Calculate(const RowDate& date, std::span<BatchValue> values) = 0;
  // The standard method's result of the last row Calculate succeeded on, for
  // a figure of the list; nullptr for a method that gives none.
  virtual const StandardResult* LastResult() const { return nullptr; }
};

class BatchMethod {
 public:
  virtual ~BatchMethod() = default;
  virtual std::span<const std::string_view> ResultColumns() const = 0;
  virtual std::unique_ptr<BatchCalculator> NewCalculator() const = 0;
};

// The window's calculation, as kal::Calibrate makes it, row by row: the
// columns range_first, range_last, lower, upper and text, on the curve the
// row names or the list's (`curves`, loaded for the window's method). A row
// whose window holds no weight fails with CheckWindowWeight's message (which
// names the curve) instead of giving "0AD - 0AD"; a row given as F14C or pMC, or with a reservoir
// offset or a marine fraction, fails too: the window's method takes whole
// ages and nothing else. `table_budget_bytes` bounds the weight tables its
// calculators share (all widths up to some 2,000 years of error fit in the
// default). The method must outlive its calculators, and `curves` the method.
std::unique_ptr<BatchMethod> WindowMethod(
    RowCurves& curves, std::size_t table_budget_bytes = SharedTables::kDefaultBudgetBytes);

// The curve and the inputs the standard method calibrates a row's date
// with: the curve the row names or the list's, and the measurement after the
// row's reservoir offset (or, when it gives none, delta_r +- delta_r_error);
// for a row with a marine fraction, that curve mixed with its marine curve,
// the offset then being the marine curve's and the measurement as given. The
// curve lives in `curves` until its next call.
struct StandardDate {
  const LoadedCurve* curve = nullptr;
  StandardInputs inputs;
};
Result<StandardDate> StandardDateOf(RowCurveMemo& curves, const RowDate& date, double delta_r,
                                    double delta_r_error);

struct StandardMethodOptions {
  // The reservoir offset of rows that give none of their own.
  double delta_r = 0;
  double delta_r_error = 0;
  YearStyle years = YearStyle::kBcAd;
  BatchFormat format = BatchFormat::kCsv;
};

// The standard method row by row, on the curve the row names or the list's
// (`curves`, loaded for the standard method), after the row's reservoir
// offset or the list's, or, for a row with a marine fraction, on that curve
// mixed with its marine curve (the offset then the marine curve's): the
// columns median (a signed year), median_bp, median_text, hpd68 and hpd95 in
// the year convention of `options`, and note (CutNote: the end of the curve
// that cuts the distribution, else empty). In CSV the ranges are texts
// ("789–465 BC 93.7%, 435–422 BC 1.7%", batch/standard_texts.h); in JSON
// lists of objects. A measurement beyond the curve fails with
// StandardRefusal's message. The method must outlive its calculators, and
// `curves` the method.
std::unique_ptr<BatchMethod> StandardMethod(RowCurves& curves,
                                            const StandardMethodOptions& options);

}  // namespace kal::batch

#endif  // KAL_BATCH_METHOD_H_
