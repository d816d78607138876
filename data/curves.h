// The calibration curves the programs offer: the three embedded ones, by key,
// and a user's own .14c file, by path. A loaded curve carries each form a
// method reads: the whole age per year the window's method searches
// (CurveTable) and the unrounded age and sigma per year of the standard
// method (AnnualCurve). Each form is made on first use, once, whatever the
// threads, and only read afterwards, so one loaded curve serves any number of
// calculations; loading the embedded IntCal20 for the window's method makes
// its table alone.
#ifndef KAL_DATA_CURVES_H_
#define KAL_DATA_CURVES_H_

#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "core/annual_curve.h"
#include "core/cal_curve.h"
#include "core/result.h"

namespace kal {

struct EmbeddedCurve {
  std::string_view key;             // as given to --curve: "intcal20"
  std::string_view name;            // as shown: "IntCal20"
  std::string_view reference;       // authors, year, journal and DOI
  std::string_view list;            // annual integer list, one age per line
  int32_t first_year;               // calendar year of the list's first line
  std::string_view age_sigma_list;  // "age,sigma" per line, unrounded, from first_year
};

// IntCal20 first: it is the default.
std::span<const EmbeddedCurve> EmbeddedCurves();

// Which method a curve is loaded for, and so which of its forms must be
// usable: a curve file may serve one and not the other (a file that does not
// reach the present serves the standard method only).
enum class CurveUse { kWindowMethod, kStandardMethod };

class LoadedCurve {
 public:
  const std::string& name() const { return name_; }  // "IntCal20", or the file's path
  bool is_default() const { return is_default_; }
  // The embedded curve's reference (authors, year, journal and DOI); empty
  // for a file.
  std::string_view reference() const;

  // The whole ages per calendar year, for the window's method.
  const CurveTable& table() const;
  // The unrounded ages and sigmas per calendar year, for the standard method.
  // Both forms of an embedded curve, and the form of a curve file its
  // resolver was asked for, are always usable; for a file, asking for the
  // other form is a fault of the program and ends it with a message when the
  // file cannot give it.
  const AnnualCurve& annual() const;

 private:
  struct Forms;
  friend Result<LoadedCurve> ResolveCurve(std::string_view key_or_path, CurveUse use);
  friend LoadedCurve DefaultCurve();
  LoadedCurve(std::string name, bool is_default, std::shared_ptr<Forms> forms);

  std::string name_;
  bool is_default_ = false;
  std::shared_ptr<Forms> forms_;  // shared by copies, which share what was made
};

// The curve for a --curve argument: an embedded curve's key
// (case-insensitive) or the path of a .14c file. A file is read and its form
// for `use` made here: its failures name the file and line.
Result<LoadedCurve> ResolveCurve(std::string_view key_or_path, CurveUse use);

// The default curve, IntCal20.
LoadedCurve DefaultCurve();

// The help text's list of curves for --curve, each with its reference.
std::string CurveHelp();

}  // namespace kal

#endif  // KAL_DATA_CURVES_H_
