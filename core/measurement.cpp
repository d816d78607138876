/*
 * Checks radiocarbon measurements and reservoir offsets against shared limits, and turns
 * fraction-modern readings (F14C or pMC) into conventional ages. The converters scale the reading
 * to a fraction, take the logarithmic age with its first-order error, then pass the result through
 * CheckMeasurement, so a converted value meets the same limits as a typed age. Refusal messages
 * quote the value in the unit the user gave.
 */
#include "core/measurement.h"

#include <cmath>
#include <string>
#include <string_view>

#include "core/numbers.h"
#include "core/weight_table.h"

namespace kal {

// The build fails if these two limits ever differ, so an error accepted here is never refused by
// the other limit's checks.
static_assert(kMaxMeasurementError == kMaxError, "both methods take errors up to the same limit");

namespace {

const std::string kMaxAgeText = DecimalText(kMaxAbsAge);
const std::string kMaxErrorText = DecimalText(kMaxMeasurementError);

}  // namespace

Result<void> CheckMeasurement(const Measurement& measurement) {
  // isfinite comes first so NaN and infinities are refused; fabs lets negative ages (samples
  // younger than 1950) through down to -kMaxAbsAge.
  if (!std::isfinite(measurement.age) || std::fabs(measurement.age) > kMaxAbsAge) {
    return Error{"the age must lie between -" + kMaxAgeText + " and " + kMaxAgeText + " years BP"};
  }
  // Written as !(x > 0) so that a NaN error fails too, which a plain x <= 0 test would let
  // through.
  if (!(measurement.error > 0)) return Error{"the error must be above 0"};
  if (!(measurement.error <= kMaxMeasurementError)) {
    return Error{"errors above " + kMaxErrorText + " years are not supported"};
  }
  return {};
}

Result<void> CheckReservoirOffset(double delta_r, double delta_r_error) {
  if (!std::isfinite(delta_r) || std::fabs(delta_r) > kMaxAbsAge) {
    return Error{"the reservoir offset must lie between -" + kMaxAgeText + " and " + kMaxAgeText +
                 " years"};
  }
  // Unlike a measurement's error, an offset's error may be exactly 0; the negated comparison again
  // catches NaN.
  if (!(delta_r_error >= 0)) return Error{"the reservoir offset's error must not be negative"};
  if (!(delta_r_error <= kMaxMeasurementError)) {
    return Error{"reservoir offset errors above " + kMaxErrorText + " years are not supported"};
  }
  return {};
}

namespace {

// The age of fraction modern f +- e, which the user gave as `unit` value +-
// error (F14C, or pMC = 100 f): messages quote what the user gave.
Result<Measurement> AgeOfFraction(std::string_view unit, double value, double error, double scale) {
  if (!std::isfinite(value) || !(value > 0)) return Error{std::string(unit) + " must be above 0"};
  if (!std::isfinite(error) || !(error > 0)) {
    return Error{"the error of " + std::string(unit) + " must be above 0"};
  }
  // Worked example: F14C 0.5 ± 0.005 (or pMC 50 ± 0.5 with scale 100) gives f = 0.5, e = 0.005,
  // age = -8033 ln 0.5 ≈ 5568 BP and error 8033 × 0.005 / 0.5 ≈ 80.3 years.
  const double f = value / scale, e = error / scale;
  const Measurement measurement{-kLibbyMeanLife * std::log(f), kLibbyMeanLife * e / f};
  // On refusal the rounded age and error are quoted beside the input, so a very small fraction
  // shows the age beyond kMaxAbsAge that it would mean.
  if (auto usable = CheckMeasurement(measurement); !usable) {
    return Error{std::string(unit) + " " + DecimalText(value) + " ± " + DecimalText(error) +
                 " is " + DecimalText(std::round(measurement.age)) + " ± " +
                 DecimalText(std::round(measurement.error)) + " BP: " + usable.error()};
  }
  return measurement;
}

}  // namespace

Result<Measurement> MeasurementOfF14c(double f14c, double f14c_error) {
  return AgeOfFraction("F14C", f14c, f14c_error, 1);
}

Result<Measurement> MeasurementOfPmc(double pmc, double pmc_error) {
  return AgeOfFraction("pMC", pmc, pmc_error, 100);
}

}  // namespace kal
