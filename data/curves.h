// The calibration curves the programs offer, and the one resolver that turns
// any curve name into the loaded curve the methods read: an embedded curve by
// key ("intcal20", "intcal13", "bomb-nh1"), a pre-bomb curve joined to a
// post-bomb zone ("intcal20+bomb-nh1"), or a user's own .14c file by path.
// A loaded curve carries each form a method reads, the whole age per year the
// window's method searches (CurveTable) and the unrounded age and sigma per
// year of the standard method (AnnualCurve), with the name to show and the
// reference to credit. Each form is made on first use, once, whatever the
// threads, and only read afterwards, so one loaded curve serves any number of
// calculations; loading the embedded IntCal20 for the window's method makes
// its table alone.
#ifndef KAL_DATA_CURVES_H_
#define KAL_DATA_CURVES_H_

#include <cstddef>
#include <map>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/annual_curve.h"
#include "core/cal_curve.h"
#include "core/mixed_curve.h"
#include "core/result.h"

namespace kal {

enum class CurveKind {
  kAtmospheric,  // a pre-bomb atmospheric curve, to cal BP 0
  kMarine,       // a pre-bomb marine curve, to cal BP 0
  kPostBomb,     // an atmospheric zone after 1950 (cal BP below 0)
};

struct EmbeddedCurve {
  std::string_view key;   // as given to --curve: "intcal20"
  std::string_view name;  // as shown: "IntCal20"
  CurveKind kind;
  std::string_view reference;  // authors, year, title, journal and DOI
  // Whole radiocarbon ages, one per line, from first_year on: the window's
  // list, read fast at start-up. Empty for curves whose whole ages are the
  // age_sigma_list's ages rounded (halves to even), which is what the list
  // would hold.
  std::string_view list;
  int32_t first_year;               // calendar year of both lists' first line
  std::string_view age_sigma_list;  // "age,sigma" per line, unrounded
  // The marine curve of the same generation, mixed into this atmospheric
  // curve by MixMarine; empty for marine and post-bomb curves.
  std::string_view marine_key;
};

// IntCal20 first: it is the default. Then the other 2020 curves, the older
// ones newest first, and the post-bomb zones.
std::span<const EmbeddedCurve> EmbeddedCurves();

// Which method a curve is loaded for, and so which of its forms must be
// usable: a curve may serve one and not the other (a file that does not
// reach the present, a post-bomb zone on its own or a mixed curve serve the
// standard method only).
enum class CurveUse { kWindowMethod, kStandardMethod };

class LoadedCurve {
 public:
  // "IntCal20", "IntCal20 + post-bomb NH1", or the file's path.
  const std::string& name() const { return name_; }
  bool is_default() const { return is_default_; }
  // The references to credit (authors, year, journal and DOI; two for a
  // joined or mixed curve, separated by "; "); empty for a file.
  const std::string& reference() const;

  // The whole ages per calendar year, for the window's method.
  const CurveTable& table() const;
  // The unrounded ages and sigmas per calendar year, for the standard method.
  // The form its resolver was asked for is always usable; asking for the
  // other is a fault of the program when the curve cannot give it, and ends
  // the program with a message.
  const AnnualCurve& annual() const;
  // The standard method's form, or why the curve cannot give it: the way to
  // ask a curve file resolved for the window's method without ending the
  // program.
  const Result<AnnualCurve>& annual_form() const;

  struct Forms;  // where the forms come from, and each once made

 private:
  friend Result<LoadedCurve> ResolveCurve(std::string_view name, CurveUse use);
  friend Result<LoadedCurve> MixMarine(const LoadedCurve& atmospheric, const MarineMix& mix);
  friend LoadedCurve DefaultCurve();
  LoadedCurve(std::string name, bool is_default, std::shared_ptr<Forms> forms);

  std::string name_;
  bool is_default_ = false;
  std::shared_ptr<Forms> forms_;  // shared by copies, which share what was made
};

// The curve of a curve name, loaded with the form `use` reads made: an
// embedded curve's key (case-insensitive), "PRE+bomb-ZONE" (a pre-bomb curve,
// embedded or a file, followed after 1950 by a post-bomb zone), or the path
// of a .14c file. A file is opened without blocking and must be a regular
// file. Failures say what is wrong: an unknown name, a file that does not
// exist, is a directory or no regular file, cannot be read, or whose text is
// refused (naming the file and line).
Result<LoadedCurve> ResolveCurve(std::string_view name, CurveUse use);

// `atmospheric` mixed with the marine curve of its generation (Marine20 for
// the 2020 curves, a file and a joined curve; Marine13, Marine09, Marine04
// for the older ones) as core's MixedCurve does, over the years both cover:
// a curve for the standard method. Refused for a marine or a post-bomb curve
// and for a mix CheckMarineMix refuses.
Result<LoadedCurve> MixMarine(const LoadedCurve& atmospheric, const MarineMix& mix);

// The default curve, IntCal20.
LoadedCurve DefaultCurve();

// The help text's list of curves for --curve, each with its reference.
std::string CurveHelp();

// Curves by name for work that meets many names (a date list with a curve
// per row): each distinct name and use is resolved once, each distinct mix
// made once, whatever the threads; a failure is kept like a curve, so a bad
// name costs one resolution too. Thread-safe. At most kMaxNames results are
// kept (beyond them a name is resolved afresh) and kMaxMixes mixed curves
// (the least recently used goes first; a curve handed out stays valid).
class CurveCache {
 public:
  static constexpr size_t kMaxNames = 4096;
  static constexpr size_t kMaxMixes = 16;

  Result<LoadedCurve> Get(std::string_view name, CurveUse use);
  // The curve of `name` mixed by MixMarine, for the standard method.
  Result<LoadedCurve> GetMixed(std::string_view name, const MarineMix& mix);

 private:
  struct Mixed {
    std::string name;
    MarineMix mix;
    Result<LoadedCurve> curve;
    size_t last_use;
  };
  std::mutex mutex_;
  std::map<std::pair<std::string, CurveUse>, Result<LoadedCurve>> curves_;
  std::vector<Mixed> mixes_;
  size_t uses_ = 0;
};

}  // namespace kal

#endif  // KAL_DATA_CURVES_H_
