#include "batch/method.h"

#include <array>
#include <vector>

#include "core/calibration.h"
#include "core/standard_calibration.h"

namespace kal::batch {
namespace {

constexpr std::array<std::string_view, 5> kWindowColumns = {"range_first", "range_last", "lower",
                                                            "upper", "text"};

// Each row is kal::CalibrateWith, the calculation Calibrate makes, with the
// shared table of its width.
class WindowCalculator final : public BatchCalculator {
 public:
  WindowCalculator(const CurveTable& curve, const std::string& curve_name, SharedTables& tables)
      : curve_(curve), curve_name_(curve_name), tables_(tables) {}

  Result<void> Calculate(int32_t age, int32_t error, std::span<BatchValue> values) override {
    const auto sigma = CheckedSigma(age, error);
    if (!sigma) return Error{sigma.error()};
    WindowCalibration calibration = CalibrateWith(curve_, tables_.For(*sigma), age, *sigma);
    const CalendarWindow window = calibration.window;
    const CalibrationResult& result = calibration.result;
    if (auto weight = CheckWindowWeight(curve_, curve_name_, window, result, age, *sigma);
        !weight) {
      return weight;
    }
    text_ = std::move(calibration.result.text);
    values[0] = BatchValue{false, window.first, {}};
    values[1] = BatchValue{false, window.last, {}};
    values[2] = BatchValue{false, result.lower, {}};
    values[3] = BatchValue{false, result.upper, {}};
    values[4] = BatchValue{true, 0, text_};
    return {};
  }

 private:
  const CurveTable& curve_;
  const std::string& curve_name_;
  ThreadTables tables_;
  std::string text_;  // the text of the last row
};

class WindowBatchMethod final : public BatchMethod {
 public:
  WindowBatchMethod(const CurveTable& curve, std::string curve_name, std::size_t budget)
      : curve_(curve), curve_name_(std::move(curve_name)), tables_(budget) {}
  std::span<const std::string_view> ResultColumns() const override { return kWindowColumns; }
  std::unique_ptr<BatchCalculator> NewCalculator() const override {
    return std::make_unique<WindowCalculator>(curve_, curve_name_, tables_);
  }

 private:
  const CurveTable& curve_;
  const std::string curve_name_;
  mutable SharedTables tables_;  // shared by the calculators, which outlive no method
};

constexpr std::array<std::string_view, 4> kStandardColumns = {"median", "hpd68", "hpd95", "note"};

// Each row is kal::CalibrateStandard; the result's buffers are the worker's
// own and are reused from row to row.
class StandardCalculator final : public BatchCalculator {
 public:
  StandardCalculator(const AnnualCurve& curve, const std::string& curve_name, int32_t delta_r,
                     int32_t delta_r_error)
      : curve_(curve), curve_name_(curve_name), delta_r_(delta_r), delta_r_error_(delta_r_error) {}

  Result<void> Calculate(int32_t age, int32_t error, std::span<BatchValue> values) override {
    if (age <= 0) return Error{"the age must be above 0"};
    if (error <= 0) return Error{"the standard method needs an error above 0"};
    const StandardInputs inputs = ReservoirCorrected(age, error, delta_r_, delta_r_error_);
    CalibrateStandard(curve_, inputs, result_);
    if (!result_.found) return Error{StandardRefusal(curve_, curve_name_, inputs, result_)};
    hpd68_ = IntervalsText(result_.hpd68);
    hpd95_ = IntervalsText(result_.hpd95);
    note_ = CutNote(curve_, curve_name_, result_);
    values[0] = BatchValue{false, result_.median, {}};
    values[1] = BatchValue{true, 0, hpd68_};
    values[2] = BatchValue{true, 0, hpd95_};
    values[3] = BatchValue{true, 0, note_};
    return {};
  }

 private:
  const AnnualCurve& curve_;
  const std::string& curve_name_;
  const int32_t delta_r_;
  const int32_t delta_r_error_;
  StandardResult result_;
  std::string hpd68_, hpd95_, note_;  // the texts of the last row
};

class StandardBatchMethod final : public BatchMethod {
 public:
  StandardBatchMethod(const AnnualCurve& curve, std::string curve_name, int32_t delta_r,
                      int32_t delta_r_error)
      : curve_(curve),
        curve_name_(std::move(curve_name)),
        delta_r_(delta_r),
        delta_r_error_(delta_r_error) {}
  std::span<const std::string_view> ResultColumns() const override { return kStandardColumns; }
  std::unique_ptr<BatchCalculator> NewCalculator() const override {
    return std::make_unique<StandardCalculator>(curve_, curve_name_, delta_r_, delta_r_error_);
  }

 private:
  const AnnualCurve& curve_;
  const std::string curve_name_;
  const int32_t delta_r_;
  const int32_t delta_r_error_;
};

}  // namespace

std::unique_ptr<BatchMethod> StandardMethod(const AnnualCurve& curve, std::string curve_name,
                                            int32_t delta_r, int32_t delta_r_error) {
  return std::make_unique<StandardBatchMethod>(curve, std::move(curve_name), delta_r,
                                               delta_r_error);
}

std::unique_ptr<BatchMethod> WindowMethod(const CurveTable& curve, std::string curve_name,
                                          std::size_t table_budget_bytes) {
  return std::make_unique<WindowBatchMethod>(curve, std::move(curve_name), table_budget_bytes);
}

}  // namespace kal::batch
