// A calibration curve that is a straight line, age = 1950 - year: the fixture
// of the worked examples, where every answer can be followed by hand. For
// the window's method as its table of whole ages, for the standard method as
// an annual curve with a constant sigma of 30.
#ifndef KAL_TESTS_CORE_STRAIGHT_LINE_H_
#define KAL_TESTS_CORE_STRAIGHT_LINE_H_

#include <vector>

#include "core/annual_curve.h"
#include "core/cal_curve.h"
#include "core/curve_file.h"

namespace kal::testing {

inline CurveTable StraightLineCurve() {
  std::vector<int32_t> values;
  for (int32_t y = CurveTable::kOldestYear; y <= CurveTable::kYoungestYear; ++y) {
    values.push_back(1950 - y);
  }
  return LoadCurveValues(values, CurveTable::kOldestYear).value();
}

// Age = cal BP = 1950 - year with sigma 30: a date's distribution is then a
// Gaussian in calendar years centred on 1950 - age.
inline const AnnualCurve& StraightLineAnnual() {
  static const AnnualCurve line =
      AnnualCurveFromNodes(ParseCurveText("0,0,30\n51950,51950,30\n").value()).value();
  return line;
}

}  // namespace kal::testing

#endif  // KAL_TESTS_CORE_STRAIGHT_LINE_H_
