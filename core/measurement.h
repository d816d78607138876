// A radiocarbon measurement as the standard method takes it, and the limits
// every command applies to it: a conventional age (years BP) with its
// one-sigma error, given as such or as the fraction modern carbon a
// laboratory reports (F14C, or pMC = 100 F14C), and a reservoir offset.
// Every command and every row of a date list checks through here, so a value
// one of them refuses no other accepts.
//
// Ages may be 0 or negative: a sample younger than 1950 (F14C above 1) has a
// negative conventional age, and a curve that reaches it calibrates it.
#ifndef KAL_CORE_MEASUREMENT_H_
#define KAL_CORE_MEASUREMENT_H_

#include "core/result.h"

namespace kal {

// The mean life of radiocarbon by Libby's half-life, 5568 / ln 2 rounded as
// the conventional age defines it: age = -8033 ln F14C.
inline constexpr double kLibbyMeanLife = 8033;

// Conventional ages from -kMaxAbsAge to kMaxAbsAge years BP; errors above 0
// and at most kMaxMeasurementError years (the window's limit too,
// core/weight_table.h). Reservoir offsets within +-kMaxAbsAge, their errors
// from 0 to kMaxMeasurementError.
inline constexpr double kMaxAbsAge = 1000000;
inline constexpr double kMaxMeasurementError = 10000;

struct Measurement {
  double age = 0;    // conventional radiocarbon age, years BP
  double error = 0;  // its one-sigma error, years
};

// Whether a measurement gets a calculation, or why not, speaking of the age
// and the error as given.
Result<void> CheckMeasurement(const Measurement& measurement);

// Whether a reservoir offset Delta R +- E is usable, or why not.
Result<void> CheckReservoirOffset(double delta_r, double delta_r_error);

// The conventional age of a fraction modern F14C = f with error e:
// -8033 ln f, with error 8033 e / f (the first-order propagation labs use).
// f and e must be finite and above 0; the age must pass CheckMeasurement.
Result<Measurement> MeasurementOfF14c(double f14c, double f14c_error);

// The same for percent modern carbon: pMC = 100 F14C.
Result<Measurement> MeasurementOfPmc(double pmc, double pmc_error);

}  // namespace kal

#endif  // KAL_CORE_MEASUREMENT_H_
