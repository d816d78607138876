/*
 * Resolves the curve for each row. RowCurves answers from the list's own curve or the shared
 * CurveCache, and each worker's RowCurveMemo keeps the last answer, so consecutive rows naming the
 * same curve or mix reuse it.
 */
#include "batch/row_curves.h"

#include <utility>

namespace kal::batch {

RowCurves::RowCurves(LoadedCurve list_curve, std::string list_name, CurveUse use)
    : list_curve_(std::move(list_curve)), list_name_(std::move(list_name)), use_(use) {}

Result<LoadedCurve> RowCurves::Named(std::string_view name) {
  if (name.empty()) return list_curve_;
  return cache_.Get(name, use_);
}

Result<LoadedCurve> RowCurves::Mixed(std::string_view name, const MarineMix& mix) {
  // An empty row name falls back to list_name_, because the cache resolves mixes by name and not
  // from list_curve_.
  return cache_.GetMixed(name.empty() ? std::string_view(list_name_) : name, mix);
}

const Result<LoadedCurve>& RowCurveMemo::Named(std::string_view name) {
  if (!curve_ || name != name_) {
    curve_.emplace(curves_.Named(name));
    name_.assign(name);
  }
  return *curve_;
}

const Result<LoadedCurve>& RowCurveMemo::Mixed(std::string_view name, const MarineMix& mix) {
  // All four mix fields are compared exactly, so any change in fraction or offset resolves a new
  // mix. A failed result is memoised too, so a repeated bad name is not resolved again.
  const bool same = mixed_ && name == mixed_name_ && mix.fraction == mix_.fraction &&
                    mix.fraction_error == mix_.fraction_error && mix.delta_r == mix_.delta_r &&
                    mix.delta_r_error == mix_.delta_r_error;
  if (!same) {
    mixed_.emplace(curves_.Mixed(name, mix));
    mixed_name_.assign(name);
    mix_ = mix;
  }
  return *mixed_;
}

}  // namespace kal::batch
