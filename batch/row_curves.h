// The calibration curves of a date list: the list's own, any that rows name
// in a curve column ("shcal20", "intcal20+bomb-nh1", a path), and the mixes
// of a marine fraction per row. Each distinct name and mix is resolved once
// for the whole list (kal::CurveCache), on whichever worker thread meets it
// first, so a list of a million rows naming three curves loads three curves.
#ifndef KAL_BATCH_ROW_CURVES_H_
#define KAL_BATCH_ROW_CURVES_H_

#include <optional>
#include <string>
#include <string_view>

#include "core/mixed_curve.h"
#include "core/result.h"
#include "data/curves.h"

namespace kal::batch {

class RowCurves {
 public:
  // `list_curve` serves the rows that name none, `list_name` being the name
  // it was resolved from; `use` is the method the curves are loaded for.
  RowCurves(LoadedCurve list_curve, std::string list_name, CurveUse use);

  // The curve `name` names, the list's own for an empty name, or the message
  // that says why it cannot be used. Safe to call from any thread.
  Result<LoadedCurve> Named(std::string_view name);
  // The same curve mixed with its marine curve (core/mixed_curve.h).
  Result<LoadedCurve> Mixed(std::string_view name, const MarineMix& mix);

 private:
  const LoadedCurve list_curve_;
  const std::string list_name_;
  const CurveUse use_;
  CurveCache cache_;
};

// One worker's memory of the last curve it was given: lists mostly name the
// same curve row after row, and then no lock is taken and nothing copied.
class RowCurveMemo {
 public:
  explicit RowCurveMemo(RowCurves& curves) : curves_(curves) {}
  const Result<LoadedCurve>& Named(std::string_view name);
  const Result<LoadedCurve>& Mixed(std::string_view name, const MarineMix& mix);

 private:
  RowCurves& curves_;
  std::string name_;  // of the last curve, and of the last mix
  std::optional<Result<LoadedCurve>> curve_;
  std::string mixed_name_;
  MarineMix mix_;
  std::optional<Result<LoadedCurve>> mixed_;
};

}  // namespace kal::batch

#endif  // KAL_BATCH_ROW_CURVES_H_
