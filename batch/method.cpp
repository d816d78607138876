/*
 * Supplies the batch's two methods, window and standard, each as a BatchMethod that names its
 * result columns and hands out one BatchCalculator per worker. A calculator turns a RowDate into
 * column values through its own RowCurveMemo over the shared RowCurves. The window calculator also
 * draws weight tables through a ThreadTables built from the method's SharedTables. Text values are
 * string_views into strings the calculator owns, so each row's texts hold only until its next
 * Calculate. StandardDateOf chooses the curve and the inputs the standard calculator calibrates
 * with.
 */
#include "batch/method.h"

#include <array>
#include <cmath>
#include <vector>

#include "batch/standard_texts.h"
#include "core/calibration.h"
#include "core/measurement.h"
#include "core/mixed_curve.h"
#include "core/standard_calibration.h"

namespace kal::batch {
namespace {

// The order here is the order in which Calculate fills values[0..4].
constexpr std::array<std::string_view, 5> kWindowColumns = {"range_first", "range_last", "lower",
                                                            "upper", "text"};

// Each row is kal::CalibrateWith, the calculation Calibrate makes, with the
// shared table of its width.
class WindowCalculator final : public BatchCalculator {
 public:
  // Each calculator gets its own curve memo and its own ThreadTables, but both reach the same
  // RowCurves and SharedTables, which is why the method must outlive its calculators.
  WindowCalculator(RowCurves& curves, SharedTables& tables) : curves_(curves), tables_(tables) {}

  Result<void> Calculate(const RowDate& date, std::span<BatchValue> values) override {
    // Only an age with an error is accepted, so fraction input, ΔR and marine fractions are
    // refused before anything is looked up.
    if (date.from_fraction) {
      return Error{"the window's method takes an age and an error, not F14C or pMC"};
    }
    if (date.has_delta_r) return Error{"the window's method takes no \u0394R"};
    if (date.has_marine_fraction) return Error{"the window's method takes no marine fraction"};
    // Dereferences age and error unchecked, relying on the date having both once the fraction case
    // is excluded.
    const int32_t age = *date.age;
    const auto sigma = CheckedSigma(age, *date.error);
    if (!sigma) return Error{sigma.error()};
    const Result<LoadedCurve>& curve = curves_.Named(date.curve);
    if (!curve) return Error{curve.error()};
    const CurveTable& table = curve->table();
    // The weight table is chosen by sigma, so rows with the same error reuse one table from the
    // shared store.
    WindowCalibration calibration = CalibrateWith(table, tables_.For(*sigma), age, *sigma);
    const CalendarWindow window = calibration.window;
    const CalibrationResult& result = calibration.result;
    // Checked before any value is written, so a row whose window carries no weight fails with
    // CheckWindowWeight's message rather than returning an empty window.
    if (auto weight = CheckWindowWeight(table, curve->name(), window, result, age, *sigma);
        !weight) {
      return weight;
    }
    // The text column is a string_view, so the text is moved into text_ to outlive this call;
    // result.lower and result.upper are numbers and stay readable after the move.
    text_ = std::move(calibration.result.text);
    values[0] = BatchValue::Number(window.first);
    values[1] = BatchValue::Number(window.last);
    values[2] = BatchValue::Number(result.lower);
    values[3] = BatchValue::Number(result.upper);
    values[4] = BatchValue::Text(text_);
    return {};
  }

 private:
  RowCurveMemo curves_;
  ThreadTables tables_;
  std::string text_;  // the text of the last row
};

class WindowBatchMethod final : public BatchMethod {
 public:
  // The byte budget goes to the SharedTables that every calculator from this method draws on.
  WindowBatchMethod(RowCurves& curves, std::size_t budget) : curves_(curves), tables_(budget) {}
  std::span<const std::string_view> ResultColumns() const override { return kWindowColumns; }
  std::unique_ptr<BatchCalculator> NewCalculator() const override {
    return std::make_unique<WindowCalculator>(curves_, tables_);
  }

 private:
  RowCurves& curves_;
  mutable SharedTables tables_;  // shared by the calculators, which outlive no method
};

constexpr std::array<std::string_view, 6> kStandardColumns = {"median", "median_bp", "median_text",
                                                              "hpd68",  "hpd95",     "note"};

// Each row is kal::CalibrateStandard; the result's buffers are the worker's
// own and are reused from row to row.
class StandardCalculator final : public BatchCalculator {
 public:
  StandardCalculator(RowCurves& curves, const StandardMethodOptions& options)
      : curves_(curves), options_(options) {}

  Result<void> Calculate(const RowDate& date, std::span<BatchValue> values) override {
    // Resolves the curve and the reservoir-corrected or marine-mixed inputs. A failing
    // measurement, curve name or mix ends the row here with that message.
    const auto standard = StandardDateOf(curves_, date, options_.delta_r, options_.delta_r_error);
    if (!standard) return Error{standard.error()};
    const LoadedCurve& curve = *standard->curve;
    const AnnualCurve& annual = curve.annual();
    // result_ is overwritten in place, so its buffers are reused from row to row instead of being
    // allocated again.
    CalibrateStandard(annual, standard->inputs, result_);
    if (!result_.found) {
      return Error{StandardRefusal(annual, curve.name(), standard->inputs, result_)};
    }
    note_ = CutNote(annual, curve.name(), result_);
    median_text_ = CalendarYearText(result_.median, options_.years);
    // Needed because the JSON branch appends; without the clear, each row's intervals would follow
    // the previous row's.
    hpd68_.clear();
    hpd95_.clear();
    if (options_.format == BatchFormat::kCsv) {
      hpd68_ = IntervalsText(result_.hpd68, options_.years);
      hpd95_ = IntervalsText(result_.hpd95, options_.years);
    } else {
      AppendIntervalsJson(hpd68_, result_.hpd68, options_.years);
      AppendIntervalsJson(hpd95_, result_.hpd95, options_.years);
    }
    // Only two formats exist, so JSON lines is exactly the case the else branch above handled. Its
    // interval arrays go out as raw JSON, and CSV's as quoted text.
    const bool json = options_.format == BatchFormat::kJsonLines;
    values[0] = BatchValue::Number(result_.median);
    values[1] = BatchValue::Number(CalBpOfYear(result_.median));
    values[2] = BatchValue::Text(median_text_);
    values[3] = json ? BatchValue::Json(hpd68_) : BatchValue::Text(hpd68_);
    values[4] = json ? BatchValue::Json(hpd95_) : BatchValue::Text(hpd95_);
    values[5] = BatchValue::Text(note_);
    return {};
  }

  // Points at the calculator's own result_, so what it shows changes with the next row's
  // calculation.
  const StandardResult* LastResult() const override { return &result_; }

 private:
  RowCurveMemo curves_;
  // Refers to the StandardBatchMethod's own copy of the options, which is one more reason the
  // method must outlive its calculators.
  const StandardMethodOptions& options_;
  StandardResult result_;
  std::string median_text_, hpd68_, hpd95_, note_;  // the texts of the last row
};

class StandardBatchMethod final : public BatchMethod {
 public:
  StandardBatchMethod(RowCurves& curves, const StandardMethodOptions& options)
      : curves_(curves), options_(options) {}
  std::span<const std::string_view> ResultColumns() const override { return kStandardColumns; }
  std::unique_ptr<BatchCalculator> NewCalculator() const override {
    return std::make_unique<StandardCalculator>(curves_, options_);
  }

 private:
  RowCurves& curves_;
  // Held by value, so the caller's options object need not outlive the method.
  const StandardMethodOptions options_;
};

}  // namespace

Result<StandardDate> StandardDateOf(RowCurveMemo& curves, const RowDate& date, double delta_r,
                                    double delta_r_error) {
  if (auto usable = CheckMeasurement(date.measurement); !usable) return Error{usable.error()};
  // A row's own ΔR replaces the list's default, the pair together.
  if (date.has_delta_r) {
    delta_r = date.delta_r;
    delta_r_error = date.delta_r_error;
  }
  // With a marine fraction the offset belongs to the mixed curve's marine
  // part; without, it corrects the measurement.
  const Result<LoadedCurve>& curve =
      date.has_marine_fraction
          ? curves.Mixed(date.curve, MarineMix{date.marine_fraction, date.marine_fraction_error,
                                               delta_r, delta_r_error})
          : curves.Named(date.curve);
  if (!curve) return Error{curve.error()};
  // With a marine fraction, the offset already sits in the mixed curve, so the measurement passes
  // unchanged; otherwise ReservoirCorrected applies delta_r ± delta_r_error to it.
  const StandardInputs inputs =
      date.has_marine_fraction ? StandardInputs{date.measurement.age, date.measurement.error}
                               : ReservoirCorrected(date.measurement.age, date.measurement.error,
                                                    delta_r, delta_r_error);
  // Points into the memo's stored result, so it stays valid only until the memo replaces that
  // entry.
  return StandardDate{&curve.value(), inputs};
}

std::unique_ptr<BatchMethod> StandardMethod(RowCurves& curves,
                                            const StandardMethodOptions& options) {
  return std::make_unique<StandardBatchMethod>(curves, options);
}

std::unique_ptr<BatchMethod> WindowMethod(RowCurves& curves, std::size_t table_budget_bytes) {
  return std::make_unique<WindowBatchMethod>(curves, table_budget_bytes);
}

}  // namespace kal::batch
