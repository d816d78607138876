// The published curves the tests calibrate on, by name, each resolved once
// for the whole test program (resolving reads and checks a whole curve) and
// kept to its end, so that every test and fixture shares the same object.
#ifndef KAL_TESTS_NAMED_CURVES_H_
#define KAL_TESTS_NAMED_CURVES_H_

#include "data/curves.h"

namespace kal::testing {

// IntCal20 as the standard method (and the lists, and the figures) read it.
inline const LoadedCurve& StandardIntCal20() {
  static const LoadedCurve curve = ResolveCurve("intcal20", CurveUse::kStandardMethod).value();
  return curve;
}

// SHCal20 as the window's method reads it.
inline const LoadedCurve& WindowShCal20() {
  static const LoadedCurve curve = ResolveCurve("shcal20", CurveUse::kWindowMethod).value();
  return curve;
}

}  // namespace kal::testing

#endif  // KAL_TESTS_NAMED_CURVES_H_
