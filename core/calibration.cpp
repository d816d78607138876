#include "core/calibration.h"

#include <cassert>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "core/numbers.h"
#include "core/window_sums.h"

namespace kal {
namespace {

constexpr Extended kSumFloor = 0.00001L;

}  // namespace

std::optional<int32_t> SigmaOf(int64_t error) {
  const int64_t sigma = error + 5;
  if (sigma < std::numeric_limits<int32_t>::min() || sigma > std::numeric_limits<int32_t>::max()) {
    return std::nullopt;
  }
  return static_cast<int32_t>(sigma);
}

Result<void> CheckInputs(int64_t sample_age, int64_t sigma) {
  if (sample_age <= 0) return Error{"the age must be above 0"};
  if (sigma <= 0) return Error{"the error must be above -5"};
  if (sigma > kMaxSigma) {
    return Error{"errors above " + std::to_string(kMaxError) + " years are not supported"};
  }
  if (sample_age > std::numeric_limits<int32_t>::max() - 4 * sigma) {
    return Error{"the age is too large for the error (age + 4 x (error + 5) exceeds 2147483647)"};
  }
  return {};
}

Result<int32_t> CheckedSigma(int64_t sample_age, int64_t error) {
  const auto sigma = SigmaOf(error);
  if (!sigma) return Error{"the error is out of range"};
  if (auto accepted = CheckInputs(sample_age, *sigma); !accepted) return Error{accepted.error()};
  return *sigma;
}

CalibrationState CalibrationStateFor(const CurveTable& curve, int32_t sample_age, int32_t sigma) {
  CalibrationState state;
  state.CalCurve = &curve;
  state.SampleAge = sample_age;
  state.Sigma = sigma;
  return state;
}

void BuildGaussTable(CalibrationState& state) {
  if (state.GaussReady) return;
  state.GaussReady = true;
  state.GaussTable.Build(state.Sigma);
}

CalendarWindow FindWindow(const CurveTable& curve, int32_t sample_age, int32_t sigma) {
  // The upward scan stops at the first year whose running minimum from the
  // old end is at most age + 4 sigma (or at kSearchYoungest), the downward
  // one at the last year whose running maximum from the young end is at
  // least age - 4 sigma (or at the table's first year).
  const int64_t high = int64_t{sample_age} + 4 * int64_t{sigma};
  const int64_t low = int64_t{sample_age} - 4 * int64_t{sigma};
  return CalendarWindow{curve.FirstAtMost(high) - 1, curve.LastAtLeast(low) + 1};
}

void FindRange(CalibrationState& state) {
  const CalendarWindow window = FindWindow(*state.CalCurve, state.SampleAge, state.Sigma);
  state.RangeFirst = window.first;
  state.RangeLast = window.last;
}

void FindRangeByScan(CalibrationState& state) {
  const CurveTable& curve = *state.CalCurve;
  const int32_t high = state.SampleAge + 4 * state.Sigma;
  const int32_t low = state.SampleAge - 4 * state.Sigma;
  int32_t y = curve.FirstYear();
  do {
    ++y;
  } while (!(curve[y] <= high || y == CurveTable::kSearchYoungest));
  state.RangeFirst = y - 1;
  y = CurveTable::kSearchYoungest;
  do {
    --y;
  } while (!(curve[y] >= low || y == curve.FirstYear()));
  state.RangeLast = y + 1;
}

double WeightOf(const CalibrationState& state, int32_t year) {
  const CurveTable& curve = *state.CalCurve;
  if (!curve.HasValue(year)) return 0.0;
  const int64_t d = int64_t{curve[year]} - state.SampleAge;
  if (std::llabs(d) > int64_t{4} * state.Sigma) return 0.0;
  return state.GaussTable[d];
}

std::string YearText(int32_t year) {
  const int64_t magnitude = std::llabs(int64_t{year});
  return IntToText(magnitude) + (year < 0 ? "BC" : "AD");
}

int32_t CentreYear(int32_t range_first, int32_t range_last) {
  const int64_t m = RoundHalfEven((int64_t{range_first} + range_last) * 0.5L);
  return static_cast<int32_t>(RoundHalfEven(static_cast<Extended>(m) / 100) * 100);
}

double NormalisingSum(const CalibrationState& state) {
  double sum = 0.0;
  for (int64_t y = state.RangeFirst; y <= state.RangeLast; ++y) {
    sum = static_cast<double>(Extended{sum} + WeightOf(state, static_cast<int32_t>(y)));
  }
  if (sum < kSumFloor) sum = 1.0;
  return sum;
}

namespace {

WindowWeights WindowOf(const CurveTable& curve, const WeightTable& table, CalendarWindow window,
                       int32_t sample_age, int32_t sigma) {
  return WindowWeights{curve.AgesFrom(window.first), window.last - window.first + 1, table.Centre(),
                       4 * sigma, sample_age};
}

WindowWeights WindowOf(const CalibrationState& state) {
  // A table built for another width would weigh every year wrongly: whoever
  // changed Sigma left GaussReady set.
  assert(state.GaussTable.Sigma() == state.Sigma);
  return WindowOf(*state.CalCurve, state.GaussTable, {state.RangeFirst, state.RangeLast},
                  state.SampleAge, state.Sigma);
}

// Steps 5 to 7 once the window and the table are ready.
CalibrationResult SumAndCut(const WindowWeights& window, int32_t first_year) {
  CalibrationResult result;
  const WindowTotals totals = WindowSumAndCuts(window, first_year);
  result.sum = totals.sum;
  result.lower = totals.cuts.lower;
  result.upper = totals.cuts.upper;
  result.text = YearText(result.lower) + " - " + YearText(result.upper);
  return result;
}

CalibrationResult SumAndCut(const CalibrationState& state) {
  return SumAndCut(WindowOf(state), state.RangeFirst);
}

}  // namespace

CalibrationResult CalibrateReference(CalibrationState& state) {
  FindRangeByScan(state);
  BuildGaussTable(state);
  const WindowWeights window = WindowOf(state);
  CalibrationResult result;
  result.sum = WindowSumExtended(window);
  const CutYears cuts = WindowCutsExtended(window, state.RangeFirst, result.sum);
  result.lower = cuts.lower;
  result.upper = cuts.upper;
  result.text = YearText(result.lower) + " - " + YearText(result.upper);
  return result;
}

CalibrationResult Calibrate(CalibrationState& state, CalibrationDrawing* drawing) {
  FindRange(state);
  BuildGaussTable(state);
  if (drawing != nullptr) {
    drawing->DrawRuler(state);
    drawing->DrawDistribution(state);
  }
  return SumAndCut(state);
}

WindowCalibration CalibrateWith(const CurveTable& curve, const WeightTable& table,
                                int32_t sample_age, int32_t sigma) {
  assert(table.Sigma() == sigma);
  WindowCalibration calibration;
  calibration.window = FindWindow(curve, sample_age, sigma);
  calibration.result = SumAndCut(WindowOf(curve, table, calibration.window, sample_age, sigma),
                                 calibration.window.first);
  return calibration;
}

std::string AgeText(double age) {
  char text[48];
  if (age == std::nearbyint(age) && std::fabs(age) < 1e15) {
    std::snprintf(text, sizeof text, "%.0f", age);
  } else {
    std::snprintf(text, sizeof text, "%.1f", age);
  }
  return text;
}

std::string BeyondCurveText(double age, CurveEnd end, std::string_view curve_name, double reach) {
  // "About": the curve's extreme to the nearest ten years, as precise as a
  // reader needs to see how far off the age is.
  const double about = std::nearbyint(reach / 10) * 10;
  return "the age " + AgeText(age) + " BP is " + (end == CurveEnd::kOlder ? "older" : "younger") +
         " than " + std::string(curve_name) + " reaches (about " + AgeText(about) + " BP)";
}

Result<void> CheckWindowWeight(const CurveTable& curve, std::string_view curve_name,
                               CalendarWindow window, const CalibrationResult& result,
                               int32_t sample_age, int32_t sigma) {
  // Without weight the sum takes its floor of 1.0 and no cut is found; the
  // scan settles the rare case of real weights that look the same.
  if (result.lower != 0 || result.upper != 0 || result.sum != 1.0) return {};
  for (int32_t y = window.first; y <= window.last; ++y) {
    if (std::llabs(int64_t{curve[y]} - sample_age) <= int64_t{4} * sigma) return {};
  }
  // The window search stops beside the young or the old end of its span when
  // no year matches: that tells which side of the curve the age lies on, and
  // the running extremes what the curve reaches there.
  const int32_t from = curve.FirstYear() + 1;
  if (window.first == CurveTable::kSearchYoungest - 1) {
    return Error{BeyondCurveText(sample_age, CurveEnd::kYounger, curve_name,
                                 curve.MinFromOld(CurveTable::kSearchYoungest - 1))};
  }
  if (window.last == from) {
    return Error{
        BeyondCurveText(sample_age, CurveEnd::kOlder, curve_name, curve.MaxFromYoung(from))};
  }
  // Ages on both sides of the band, none in it: the curve leaps over it.
  return Error{"the age " + AgeText(sample_age) + " BP falls in a gap of " +
               std::string(curve_name) +
               ": no calendar year's curve age lies within 4 x (error + 5) years of it"};
}

CalibrationResult CalibrateByScan(CalibrationState& state) {
  FindRangeByScan(state);
  BuildGaussTable(state);
  return SumAndCut(state);
}

}  // namespace kal
