// A user's .14c curve file: whatever its text, reading it, making both
// methods' forms of it and calibrating on them never crashes, overflows or
// leaves a table, for ages up to the largest the calculation accepts.
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string_view>

#include "core/annual_curve.h"
#include "core/cal_curve.h"
#include "core/calibration.h"
#include "core/curve_file.h"
#include "core/standard_calibration.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto nodes = kal::ParseCurveText(text);
  if (!nodes) return 0;
  constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
  // The window's method, on the years the file covers.
  const kal::AnnualList list =
      kal::AnnualAges(*nodes, kal::CurveTable::kOldestYear, kal::CurveTable::kYoungestYear);
  if (const auto curve = kal::CurveTableOf(list.values, list.start_year)) {
    for (int32_t sigma : {1, 55, 2005, kal::kMaxSigma}) {
      for (int32_t age : {1, 2500, 45000, 1000000, 1000000000, kMax - 4 * sigma}) {
        if (!kal::CheckInputs(age, sigma)) continue;
        kal::CalibrationState state = kal::CalibrationStateFor(*curve, age, sigma);
        const kal::CalibrationResult result = kal::Calibrate(state);
        (void)kal::CheckWindowWeight(*curve, "the curve", {state.RangeFirst, state.RangeLast},
                                     result, age, sigma);
      }
    }
  }
  // The standard method.
  if (const auto annual = kal::AnnualCurveFromNodes(*nodes)) {
    kal::StandardResult result;
    for (double age : {-1e9, -1500.0, 0.0, 2500.0, 45000.0, 2e9}) {
      for (double error : {1.0, 50.0, 1e6}) {
        kal::CalibrateStandard(*annual, {age, error}, result);
        (void)kal::StandardRefusal(*annual, "the curve", {age, error}, result);
        (void)kal::CutNote(*annual, "the curve", result);
      }
    }
  }
  return 0;
}
