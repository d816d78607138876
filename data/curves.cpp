/*
 * Builds every curve form the methods read, from three sources: the embedded lists, a user's file
 * read whole, and compositions of these. FormsNamed turns a name into a shared Forms record with
 * nothing made yet. ResolveCurve then makes the one form the requested method reads, so a failure
 * comes back as an error instead of ending the program later. Table and Annual each compute once
 * under their own once_flag and cache a Result; joined and mixed records make their result from
 * the forms of the Forms records they hold. CurveCache sits in front of ResolveCurve and MixMarine
 * and keeps their results, failures included, under one mutex.
 */
#include "data/curves.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "core/curve_file.h"
#include "core/numbers.h"

namespace kal {

// The embedded lists' text, reached through EmbeddedCurves below; only the three 2020 curves have
// a whole-age list.
extern const std::string_view k_intcal20_list;
extern const std::string_view k_shcal20_list;
extern const std::string_view k_marine20_list;
extern const std::string_view k_intcal20_age_sigma_list;
extern const std::string_view k_shcal20_age_sigma_list;
extern const std::string_view k_marine20_age_sigma_list;
extern const std::string_view k_intcal13_age_sigma_list;
extern const std::string_view k_shcal13_age_sigma_list;
extern const std::string_view k_marine13_age_sigma_list;
extern const std::string_view k_intcal09_age_sigma_list;
extern const std::string_view k_marine09_age_sigma_list;
extern const std::string_view k_intcal04_age_sigma_list;
extern const std::string_view k_marine04_age_sigma_list;
extern const std::string_view k_bomb_nh1_age_sigma_list;
extern const std::string_view k_bomb_nh2_age_sigma_list;
extern const std::string_view k_bomb_nh3_age_sigma_list;
extern const std::string_view k_bomb_sh1_2_age_sigma_list;
extern const std::string_view k_bomb_sh3_age_sigma_list;

namespace {

// A curve file larger than this is no calibration curve; refuse it rather
// than read it whole.
constexpr off_t kMaxCurveFileBytes = off_t{64} << 20;

// Where every pre-bomb curve ends and the post-bomb zones take over.
constexpr int32_t kLastPreBombYear = 1950;

// The size check comes first, so std::equal never reads past b; each char goes through unsigned
// char because std::tolower of a negative char is undefined. "IntCal20" matches the key
// "intcal20".
bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

// Linear search in table order; the first case-insensitive match wins, and null means no key
// matched.
const EmbeddedCurve* EmbeddedNamed(std::string_view key) {
  for (const EmbeddedCurve& curve : EmbeddedCurves()) {
    if (EqualsIgnoringCase(curve.key, key)) return &curve;
  }
  return nullptr;
}

constexpr std::string_view kReimer2013 =
    "Reimer P.J. et al. 2013, IntCal13 and Marine13 radiocarbon age calibration curves "
    "0-50,000 years cal BP, Radiocarbon 55(4), 1869-1887, doi:10.2458/azu_js_rc.55.16947";
constexpr std::string_view kReimer2009 =
    "Reimer P.J. et al. 2009, IntCal09 and Marine09 radiocarbon age calibration curves, "
    "0-50,000 years cal BP, Radiocarbon 51(4), 1111-1150, doi:10.1017/S0033822200034202";
constexpr std::string_view kHua2022 =
    "Hua Q. et al. 2022, Atmospheric radiocarbon for the period 1950-2019, Radiocarbon 64(4), "
    "723-745, doi:10.1017/RDC.2021.95";

// What each curve covers, for the help: the region and the span.
struct CurveCover {
  std::string_view key;
  std::string_view covers;
};
// CurveHelp matches entries to EmbeddedCurves by key; a curve missing here is listed with an empty
// span.
constexpr CurveCover kCovers[] = {
    {"intcal20", "Northern Hemisphere atmosphere, 0-55,000 cal BP (the default)"},
    {"shcal20", "Southern Hemisphere atmosphere, 0-55,000 cal BP"},
    {"marine20", "global marine, 0-55,000 cal BP"},
    {"intcal13", "Northern Hemisphere atmosphere, 0-50,000 cal BP"},
    {"shcal13", "Southern Hemisphere atmosphere, 0-50,000 cal BP"},
    {"marine13", "global marine, 0-50,000 cal BP"},
    {"intcal09", "Northern Hemisphere atmosphere, 0-50,000 cal BP"},
    {"marine09", "global marine, 0-50,000 cal BP"},
    {"intcal04", "Northern Hemisphere atmosphere, 0-26,000 cal BP"},
    {"marine04", "global marine, 0-26,000 cal BP"},
    {"bomb-nh1", "post-bomb atmosphere, zone NH1, AD 1951-2019"},
    {"bomb-nh2", "post-bomb atmosphere, zone NH2, AD 1951-2019"},
    {"bomb-nh3", "post-bomb atmosphere, zone NH3, AD 1951-2019"},
    {"bomb-sh1-2", "post-bomb atmosphere, zones SH1-2, AD 1950-2019"},
    {"bomb-sh3", "post-bomb atmosphere, zone SH3, AD 1950-2019"},
};

}  // namespace

std::span<const EmbeddedCurve> EmbeddedCurves() {
  using K = CurveKind;
  // A function-local static, built once on first call, so the spans and pointers handed out
  // (EmbeddedNamed, Forms::embedded, the default check in ResolveCurve) stay valid for the
  // program's life. first_year is a calendar year with cal BP = 1950 - year: -53050 is cal BP
  // 55000, and 1951 is cal BP -1. Entries with an empty list get their whole ages by rounding in
  // MakeTable.
  static const std::array<EmbeddedCurve, 15> curves = {{
      {"intcal20", "IntCal20", K::kAtmospheric,
       "Reimer P. et al. 2020, The IntCal20 Northern Hemisphere radiocarbon age calibration "
       "curve (0-55 cal kBP), Radiocarbon 62, doi:10.1017/RDC.2020.41",
       k_intcal20_list, -53050, k_intcal20_age_sigma_list, "marine20"},
      {"shcal20", "SHCal20", K::kAtmospheric,
       "Hogg A.G. et al. 2020, SHCal20 Southern Hemisphere calibration, 0-55,000 years cal BP, "
       "Radiocarbon 62, doi:10.1017/RDC.2020.59",
       k_shcal20_list, -53050, k_shcal20_age_sigma_list, "marine20"},
      {"marine20", "Marine20", K::kMarine,
       "Heaton T.J. et al. 2020, Marine20 - the marine radiocarbon age calibration curve "
       "(0-55,000 cal BP), Radiocarbon 62, doi:10.1017/RDC.2020.68",
       k_marine20_list, -53050, k_marine20_age_sigma_list, ""},
      {"intcal13", "IntCal13", K::kAtmospheric, kReimer2013, "", -48050, k_intcal13_age_sigma_list,
       "marine13"},
      {"shcal13", "SHCal13", K::kAtmospheric,
       "Hogg A.G. et al. 2013, SHCal13 Southern Hemisphere calibration, 0-50,000 years cal BP, "
       "Radiocarbon 55(4), 1889-1903, doi:10.2458/azu_js_rc.55.16783",
       "", -48050, k_shcal13_age_sigma_list, "marine13"},
      {"marine13", "Marine13", K::kMarine, kReimer2013, "", -48050, k_marine13_age_sigma_list, ""},
      {"intcal09", "IntCal09", K::kAtmospheric, kReimer2009, "", -48050, k_intcal09_age_sigma_list,
       "marine09"},
      {"marine09", "Marine09", K::kMarine, kReimer2009, "", -48050, k_marine09_age_sigma_list, ""},
      {"intcal04", "IntCal04", K::kAtmospheric,
       "Reimer P.J. et al. 2004, IntCal04 terrestrial radiocarbon age calibration, 0-26 cal kyr "
       "BP, Radiocarbon 46(3), 1029-1058, doi:10.1017/S0033822200032999",
       "", -24050, k_intcal04_age_sigma_list, "marine04"},
      {"marine04", "Marine04", K::kMarine,
       "Hughen K.A. et al. 2004, Marine04 marine radiocarbon age calibration, 0-26 cal kyr BP, "
       "Radiocarbon 46(3), 1059-1086, doi:10.1017/S0033822200033002",
       "", -24050, k_marine04_age_sigma_list, ""},
      {"bomb-nh1", "Post-bomb NH1", K::kPostBomb, kHua2022, "", 1951, k_bomb_nh1_age_sigma_list,
       ""},
      {"bomb-nh2", "Post-bomb NH2", K::kPostBomb, kHua2022, "", 1951, k_bomb_nh2_age_sigma_list,
       ""},
      {"bomb-nh3", "Post-bomb NH3", K::kPostBomb, kHua2022, "", 1951, k_bomb_nh3_age_sigma_list,
       ""},
      {"bomb-sh1-2", "Post-bomb SH1-2", K::kPostBomb, kHua2022, "", 1950,
       k_bomb_sh1_2_age_sigma_list, ""},
      {"bomb-sh3", "Post-bomb SH3", K::kPostBomb, kHua2022, "", 1950, k_bomb_sh3_age_sigma_list,
       ""},
  }};
  return curves;
}

// Where a curve's forms come from (one of: an embedded curve, a file's nodes,
// a pre-bomb curve joined to a post-bomb zone, a mix), and each form once
// made. A form is made under its once_flag, so threads that ask at the same
// time wait for one making.
struct LoadedCurve::Forms {
  std::string name;       // as shown and as messages name it
  std::string reference;  // empty for a file
  CurveKind kind = CurveKind::kAtmospheric;
  std::string_view marine_key;  // the marine curve MixMarine mixes in; empty: none

  // Set for an embedded curve only; its lists feed both forms.
  const EmbeddedCurve* embedded = nullptr;
  bool is_file = false;
  // A file's parsed nodes; empty for every other source.
  std::vector<CurveNode> nodes;
  // Set together by FormsNamed: before is the pre-bomb part, after the post-bomb zone.
  std::shared_ptr<Forms> before, after;  // a joined curve
  // Set together by MixMarine; atmospheric is the forms record of the curve mixed from, so an
  // annual form it has already made is reused.
  std::shared_ptr<Forms> atmospheric, marine;
  MarineMix mix;  // a mixed curve

  // Each form has its own flag, so MakeTable can call Annual (an embedded curve without a
  // whole-age list) without waiting on its own call_once.
  std::once_flag table_once;
  // Empty until the first Table call and only read afterwards, so the reference Table returns
  // stays valid while this record lives.
  std::optional<Result<CurveTable>> table;
  std::once_flag annual_once;
  std::optional<Result<AnnualCurve>> annual;

  const Result<CurveTable>& Table() {
    std::call_once(table_once, [this] { table.emplace(MakeTable()); });
    return *table;
  }
  const Result<AnnualCurve>& Annual() {
    std::call_once(annual_once, [this] { annual.emplace(MakeAnnual()); });
    return *annual;
  }

 private:
  // Tries the sources in order. A lone post-bomb zone and a mixed curve are refused. A joined
  // curve hands over its pre-bomb part's table, so the window's method never sees post-bomb years.
  // An embedded curve reads its whole-age list or rounds its annual form, and a file's nodes are
  // turned into one age per year.
  Result<CurveTable> MakeTable() {
    // Only EmbeddedForms makes a post-bomb record, so embedded is set here and the message can
    // name the zone's key.
    if (kind == CurveKind::kPostBomb && before == nullptr) {
      return Error{name +
                   " covers only years after 1950, which the window's method does not search: "
                   "give a pre-bomb curve (the standard method also takes one joined to the "
                   "zone, intcal20+" +
                   std::string(embedded->key) + ")"};
    }
    if (atmospheric != nullptr) return Error{name + " serves the standard method only"};
    if (before != nullptr) return before->Table();
    if (embedded != nullptr && !embedded->list.empty()) {
      // LoadCurve takes a span of lists; here it is the single list, starting at first_year.
      const std::string_view lists[] = {embedded->list};
      return LoadCurve(lists, embedded->first_year);
    }
    if (embedded != nullptr) {
      // The whole ages are the unrounded ones rounded, halves to even.
      const Result<AnnualCurve>& from = Annual();
      if (!from) return Error{from.error()};
      std::vector<int32_t> ages;
      // One slot per year with both ends included: years -10 to 10 give 21.
      ages.reserve(static_cast<size_t>(from->LastYear() - from->FirstYear() + 1));
      for (int32_t y = from->FirstYear(); y <= from->LastYear(); ++y) {
        // Halves to even: 2.5 becomes 2 and 3.5 becomes 4.
        ages.push_back(static_cast<int32_t>(RoundHalfEven(from->Age(y))));
      }
      return CurveTableOf(ages, from->FirstYear());
    }
    // The front node is taken as the youngest. Its cal BP, in kCurveScale units, must not exceed
    // 1950 - kSearchYoungest, the youngest year the window's method searches.
    if (nodes.front().cal_bp_scaled > (1950 - int64_t{CurveTable::kSearchYoungest}) * kCurveScale) {
      return Error{name + ": the curve does not reach the present: its youngest node is cal BP " +
                   ScaledDecimalText(nodes.front().cal_bp_scaled) + ", it must be cal BP " +
                   std::to_string(1950 - CurveTable::kSearchYoungest) + " or less"};
    }
    // The years the file covers and no others: nothing is invented before
    // its oldest node.
    const AnnualList list = AnnualAges(nodes, CurveTable::kOldestYear, CurveTable::kYoungestYear);
    // A failure from CurveTableOf is prefixed with the file's name.
    auto made = CurveTableOf(list.values, list.start_year);
    if (!made) return Error{name + ": " + made.error()};
    return made;
  }

  // Uses the same sources as MakeTable, but each yields an annual form. A joined curve splices its
  // parts' forms at kLastPreBombYear, and a mixed curve mixes its parts' forms. A file's nodes go
  // to AnnualCurveFromNodes.
  Result<AnnualCurve> MakeAnnual() {
    if (embedded != nullptr) return LoadAnnualCurve(embedded->age_sigma_list, embedded->first_year);
    if (before != nullptr) {
      const Result<AnnualCurve>& early = before->Annual();
      if (!early) return Error{early.error()};
      const Result<AnnualCurve>& late = after->Annual();
      if (!late) return Error{late.error()};
      // The pre-bomb part must reach 1950 to hand over to the zone: a curve ending at year 1900 is
      // refused as ending at cal BP 50.
      if (early->LastYear() < kLastPreBombYear) {
        return Error{before->name + " ends at cal BP " + std::to_string(1950 - early->LastYear()) +
                     ": a post-bomb zone can only follow a curve that reaches cal BP 0"};
      }
      return JoinedCurve(*early, *late, kLastPreBombYear);
    }
    if (atmospheric != nullptr) {
      const Result<AnnualCurve>& land = atmospheric->Annual();
      if (!land) return Error{land.error()};
      const Result<AnnualCurve>& sea = marine->Annual();
      if (!sea) return Error{sea.error()};
      auto made = MixedCurve(*land, *sea, mix);
      if (!made) return Error{name + ": " + made.error()};
      return made;
    }
    auto made = AnnualCurveFromNodes(nodes);
    if (!made) return Error{name + ": " + made.error()};
    return made;
  }
};

namespace {

// A form that cannot be made where it must: one its resolver was not asked
// for (a fault of the program).
[[noreturn]] void EndUnusable(const std::string& why) {
  std::fprintf(stderr, "the curve cannot give the form a method reads: %s\n", why.c_str());
  std::abort();
}

// Hands out a made form or ends the program. ResolveCurve and MixMarine make the requested form
// beforehand, so only asking for the other form can end here.
template <class T>
const T& UsableOrEnd(const Result<T>& form) {
  if (!form) EndUnusable(form.error());
  return *form;
}

// Each call builds a new record with nothing made, so two resolutions of the same key make their
// forms separately; CurveCache is what shares them.
std::shared_ptr<LoadedCurve::Forms> EmbeddedForms(const EmbeddedCurve& curve) {
  auto forms = std::make_shared<LoadedCurve::Forms>();
  forms->name = std::string(curve.name);
  forms->reference = std::string(curve.reference);
  forms->kind = curve.kind;
  forms->marine_key = curve.marine_key;
  forms->embedded = &curve;
  return forms;
}

// Only reached for a descriptor that is neither a directory nor a regular file, to name it in the
// refusal.
std::string KindOf(mode_t mode) {
  if (S_ISFIFO(mode)) return "a named pipe";
  if (S_ISCHR(mode)) return "a character device";
  if (S_ISBLK(mode)) return "a block device";
  if (S_ISSOCK(mode)) return "a socket";
  return "something else";
}

// The text of a curve file. Opened without blocking, so that a named pipe or
// a device is refused instead of waited on, and read whole only when it is a
// regular file of at most kMaxCurveFileBytes.
Result<std::string> ReadCurveFile(const std::string& path) {
  // O_NONBLOCK makes opening a pipe with no writer return at once instead of hanging. O_NOCTTY
  // keeps a terminal from becoming the controlling one, and O_CLOEXEC keeps the descriptor out of
  // child processes.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    // errno is saved before the messages are built, since building them can allocate and overwrite
    // it.
    const int error = errno;
    if (error == ENOENT || error == ENOTDIR)
      return Error{"the curve file " + path + " does not exist"};
    if (error == EACCES || error == EPERM)
      return Error{"the curve file " + path + ": permission denied"};
    return Error{"the curve file " + path + " cannot be opened: " + std::strerror(error)};
  }
  // Closes the descriptor on every return below.
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  struct stat info {};
  // fstat on the open descriptor checks the very file that was opened, whatever the path names by
  // now.
  if (::fstat(fd, &info) != 0) {
    return Error{"the curve file " + path + " cannot be read: " + std::strerror(errno)};
  }
  if (S_ISDIR(info.st_mode)) return Error{path + " is a directory, not a curve file"};
  if (!S_ISREG(info.st_mode)) {
    return Error{path + " is not a regular file (it is " + KindOf(info.st_mode) + ")"};
  }
  // 64 << 20 = 67108864 bytes.
  if (info.st_size > kMaxCurveFileBytes) {
    return Error{"the curve file " + path + " is larger than 64 MiB: no calibration curve is"};
  }
  // Sized from st_size, so a file that grew after fstat is read only up to that first size.
  std::string text(static_cast<size_t>(info.st_size), '\0');
  size_t done = 0;
  while (done < text.size()) {
    const ssize_t got = ::read(fd, text.data() + done, text.size() - done);
    // A read interrupted by a signal is simply retried.
    if (got < 0 && errno == EINTR) continue;
    if (got < 0)
      return Error{"the curve file " + path + " cannot be read: " + std::strerror(errno)};
    if (got == 0) break;  // shorter than it was: what is there is the file
    done += static_cast<size_t>(got);
  }
  text.resize(done);
  return text;
}

// The name shown is the path and the reference stays empty. The kind stays the default
// atmospheric, so a file can head a join. marine_key "marine20" lets MixMarine mix Marine20 into
// any file.
Result<std::shared_ptr<LoadedCurve::Forms>> FileForms(const std::string& path) {
  auto text = ReadCurveFile(path);
  if (!text) return Error{text.error()};
  auto nodes = ParseCurveText(*text);
  // Parse errors are prefixed with the path.
  if (!nodes) return Error{path + ": " + nodes.error()};
  auto forms = std::make_shared<LoadedCurve::Forms>();
  forms->name = path;
  forms->is_file = true;
  forms->nodes = std::move(nodes).value();
  forms->marine_key = "marine20";
  return forms;
}

// Keys of one kind in table order: kMarine gives "marine20, marine13, marine09, marine04".
std::string CurveKeys(CurveKind kind) {
  std::string keys;
  for (const EmbeddedCurve& curve : EmbeddedCurves()) {
    if (curve.kind != kind) continue;
    if (!keys.empty()) keys += ", ";
    keys += curve.key;
  }
  return keys;
}

bool Exists(const std::string& path) {
  struct stat info {};
  // stat follows symbolic links, so a link whose target is missing counts as absent.
  return ::stat(path.c_str(), &info) == 0;
}

// The forms of a curve name, none made yet.
Result<std::shared_ptr<LoadedCurve::Forms>> FormsNamed(std::string_view name) {
  // Order matters here. An embedded key wins over a file of the same name in the working
  // directory, and an existing path wins over the '+' split, so a file whose name holds '+' is
  // read as a file.
  if (const EmbeddedCurve* embedded = EmbeddedNamed(name)) return EmbeddedForms(*embedded);
  const std::string path(name);
  if (Exists(path)) return FileForms(path);
  // The last '+' splits the name: "a+b+bomb-nh1" tries the zone "bomb-nh1" after "a+b". The left
  // part resolves recursively and, since it is then a joined curve, is refused below.
  const size_t plus = name.rfind('+');
  if (plus != std::string_view::npos) {
    const std::string_view left = name.substr(0, plus);
    const std::string_view right = name.substr(plus + 1);
    const EmbeddedCurve* zone = EmbeddedNamed(right);
    if (zone == nullptr || zone->kind != CurveKind::kPostBomb) {
      return Error{"unknown post-bomb curve \"" + std::string(right) + "\" in \"" + path +
                   "\": after \"+\" give one of " + CurveKeys(CurveKind::kPostBomb)};
    }
    auto early = FormsNamed(left);
    if (!early) return early;
    // Kind alone would let a joined curve through, since joined records are atmospheric too;
    // before marks them.
    if ((*early)->kind != CurveKind::kAtmospheric || (*early)->before != nullptr) {
      return Error{"a post-bomb zone follows a pre-bomb atmospheric curve: " + (*early)->name +
                   " is none (give, for example, intcal20+" + std::string(zone->key) + ")"};
    }
    auto forms = std::make_shared<LoadedCurve::Forms>();
    // For example "IntCal20 + Post-bomb NH1".
    forms->name = (*early)->name + " + " + std::string(zone->name);
    // A file's empty reference leaves only the zone's.
    forms->reference = (*early)->reference.empty()
                           ? std::string(zone->reference)
                           : (*early)->reference + "; " + std::string(zone->reference);
    forms->kind = CurveKind::kAtmospheric;
    // The join keeps the pre-bomb curve's marine generation, so the joined curve can still be
    // mixed.
    forms->marine_key = (*early)->marine_key;
    forms->before = std::move(*early);
    forms->after = EmbeddedForms(*zone);
    return forms;
  }
  // A name that looks like a file's is one that is missing; anything else is
  // a curve the program does not know.
  if (name.find('/') != std::string_view::npos || name.find('.') != std::string_view::npos) {
    // The path is missing, so ReadCurveFile reports that it does not exist.
    return FileForms(path);
  }
  return Error{"unknown curve \"" + path + "\": give one of " + CurveKeys(CurveKind::kAtmospheric) +
               ", " + CurveKeys(CurveKind::kMarine) + ", " + CurveKeys(CurveKind::kPostBomb) +
               ", a pre-bomb curve joined to a post-bomb one (intcal20+bomb-nh1), or the path "
               "of a .14c file"};
}

// Makes the form `use` reads, so that its failure is the resolver's.
Result<void> MakeForm(LoadedCurve::Forms& forms, CurveUse use) {
  // The window's method reads the table; every other use reads the annual form.
  if (use == CurveUse::kWindowMethod) {
    if (const auto& table = forms.Table(); !table) return Error{table.error()};
  } else {
    if (const auto& annual = forms.Annual(); !annual) return Error{annual.error()};
  }
  return {};
}

// %.4g keeps four significant digits: 100 × 0.125 gives "12.5", and 100 × 0.33333 gives "33.33".
std::string Number(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.4g", value);
  return text;
}

}  // namespace

LoadedCurve::LoadedCurve(std::string name, bool is_default, std::shared_ptr<Forms> forms)
    : name_(std::move(name)), is_default_(is_default), forms_(std::move(forms)) {}

const std::string& LoadedCurve::reference() const { return forms_->reference; }

// Copies of a LoadedCurve share forms_, so the first caller to ask makes the form for all of them.
const CurveTable& LoadedCurve::table() const { return UsableOrEnd(forms_->Table()); }

const AnnualCurve& LoadedCurve::annual() const { return UsableOrEnd(forms_->Annual()); }

// Returns the stored Result itself, so a failure can be inspected instead of ending the program.
const Result<AnnualCurve>& LoadedCurve::annual_form() const { return forms_->Annual(); }

// Only the requested form is made now; the other is made on its first request, if one ever comes.
Result<LoadedCurve> ResolveCurve(std::string_view name, CurveUse use) {
  auto forms = FormsNamed(name);
  if (!forms) return Error{forms.error()};
  if (auto made = MakeForm(**forms, use); !made) return Error{made.error()};
  // Pointer identity with the first embedded entry: "intcal20" in any letter case is the default,
  // while a join built on it or a file is not.
  const bool is_default = (*forms)->embedded == &EmbeddedCurves()[0];
  // The name is copied before forms is moved into the call, since argument order is unspecified
  // and the move could come first.
  std::string shown = (*forms)->name;
  return LoadedCurve(std::move(shown), is_default, std::move(forms).value());
}

Result<LoadedCurve> MixMarine(const LoadedCurve& atmospheric, const MarineMix& mix) {
  if (auto checked = CheckMarineMix(mix); !checked) return Error{checked.error()};
  const LoadedCurve::Forms& land = *atmospheric.forms_;
  // Refuses marine and post-bomb curves, whose marine_key is empty, and a curve that is already
  // mixed.
  if (land.marine_key.empty() || land.atmospheric != nullptr) {
    return Error{"a marine fraction mixes a marine curve into an atmospheric one: " + land.name +
                 " is none"};
  }
  // Each marine_key set in this file names an embedded marine curve, so sea is found.
  const EmbeddedCurve* sea = EmbeddedNamed(land.marine_key);
  auto forms = std::make_shared<LoadedCurve::Forms>();
  // For example "IntCal20 with 20% Marine20"; the ± part is added only for a nonzero fraction
  // error, and the ΔR part only when either ΔR value is nonzero.
  forms->name = land.name + " with " + Number(100 * mix.fraction) + "%";
  if (mix.fraction_error != 0) forms->name += " ± " + Number(100 * mix.fraction_error) + "%";
  forms->name += " " + std::string(sea->name);
  if (mix.delta_r != 0 || mix.delta_r_error != 0) {
    forms->name += " (ΔR " + Number(mix.delta_r) + " ± " + Number(mix.delta_r_error) + ")";
  }
  forms->reference = land.reference.empty() ? std::string(sea->reference)
                                            : land.reference + "; " + std::string(sea->reference);
  forms->kind = CurveKind::kAtmospheric;
  // Shared, not copied: the forms the atmospheric curve has already made serve the mix.
  forms->atmospheric = atmospheric.forms_;
  forms->marine = EmbeddedForms(*sea);
  forms->mix = mix;
  // Made at once for the standard method, the only one a mixed curve serves, so a mix that cannot
  // be made is refused here.
  if (auto made = MakeForm(*forms, CurveUse::kStandardMethod); !made) return Error{made.error()};
  std::string shown = forms->name;
  return LoadedCurve(std::move(shown), false, std::move(forms));
}

LoadedCurve DefaultCurve() {
  // The first embedded curve, resolved for the window's method, whose table comes from its
  // whole-age list.
  return ResolveCurve(EmbeddedCurves()[0].key, CurveUse::kWindowMethod).value();
}

namespace {

// `words` in lines of at most 90 characters, each after `indent`.
std::string Wrapped(std::string_view words, std::string_view indent) {
  // Fills lines greedily, splitting words at single blanks. A line always takes at least one word,
  // so a word wider than 90 characters stands alone and overruns.
  constexpr size_t kWidth = 90;
  std::string text, line(indent);
  while (!words.empty()) {
    const size_t blank = words.find(' ');
    const std::string_view word = words.substr(0, blank);
    words = blank == std::string_view::npos ? std::string_view() : words.substr(blank + 1);
    // A line longer than the indent already holds a word.
    if (line.size() > indent.size() && line.size() + 1 + word.size() > kWidth) {
      text += line + "\n";
      line = indent;
    }
    if (line.size() > indent.size()) line += ' ';
    line += word;
  }
  return text + line + "\n";
}

}  // namespace

std::string CurveHelp() {
  std::string text = "Curves (--curve):\n";
  for (const EmbeddedCurve& curve : EmbeddedCurves()) {
    std::string_view covers;
    for (const CurveCover& cover : kCovers) {
      if (cover.key == curve.key) covers = cover.covers;
    }
    // Keys are padded to 12 columns ("intcal20" gets 4 blanks). This needs every key to be at most
    // 12 characters; the longest, "bomb-sh1-2", has 10.
    text += "  " + std::string(curve.key) + std::string(12 - curve.key.size(), ' ') +
            std::string(curve.name) + ": " + std::string(covers) + "\n";
    // The 14-blank indent (2 + 12) puts the reference under the name column.
    text += Wrapped(curve.reference, "              ");
  }
  text +=
      "  PRE+ZONE    a pre-bomb atmospheric curve followed after 1950 by a post-bomb zone,\n"
      "              e.g. intcal20+bomb-nh1 or shcal20+bomb-sh1-2: the standard method then\n"
      "              reaches AD 2019\n"
      "  PATH        a curve file: cal BP, 14C age and sigma per line, separated by commas or\n"
      "              blanks, decimals with a point; lines starting with # are comments\n"
      "Please cite the curve's authors when you publish dates calibrated with it.\n";
  return text;
}

Result<LoadedCurve> CurveCache::Get(std::string_view name, CurveUse use) {
  // The whole resolution, file reading included, runs under the mutex, so concurrent first
  // requests take turns and each name and use is resolved once while the map has room.
  std::lock_guard lock(mutex_);
  const auto key = std::make_pair(std::string(name), use);
  // A stored Result is returned as a copy that shares its forms, so a hit loads nothing.
  if (const auto found = curves_.find(key); found != curves_.end()) return found->second;
  Result<LoadedCurve> curve = ResolveCurve(name, use);
  // Failures are stored like curves; beyond kMaxNames nothing more is stored.
  if (curves_.size() < kMaxNames) curves_.emplace(key, curve);
  return curve;
}

Result<LoadedCurve> CurveCache::GetMixed(std::string_view name, const MarineMix& mix) {
  std::unique_lock lock(mutex_);
  const auto same = [&](const Mixed& m) {
    return m.name == name && m.mix.fraction == mix.fraction &&
           m.mix.fraction_error == mix.fraction_error && m.mix.delta_r == mix.delta_r &&
           m.mix.delta_r_error == mix.delta_r_error;
  };
  if (const auto found = std::find_if(mixes_.begin(), mixes_.end(), same); found != mixes_.end()) {
    // A hit refreshes the entry's last_use for eviction.
    found->last_use = ++uses_;
    return found->curve;
  }
  // Unlocked because Get takes the same std::mutex, which one thread cannot lock twice, and so
  // that mixing does not hold up other callers.
  lock.unlock();
  const Result<LoadedCurve> base = Get(name, CurveUse::kStandardMethod);
  Result<LoadedCurve> curve =
      base ? MixMarine(*base, mix) : Result<LoadedCurve>(Error{base.error()});
  lock.lock();
  // Another thread may have made the same mix meanwhile: either is the curve.
  if (const auto found = std::find_if(mixes_.begin(), mixes_.end(), same); found != mixes_.end()) {
    // This thread's curve is dropped, so every caller gets the same stored one.
    return found->curve;
  }
  // At the cap, the entry with the smallest last_use goes; curves already handed out live on
  // through their shared forms.
  if (mixes_.size() == kMaxMixes) {
    mixes_.erase(std::min_element(mixes_.begin(), mixes_.end(), [](const Mixed& a, const Mixed& b) {
      return a.last_use < b.last_use;
    }));
  }
  // A failed mix is stored too, so it is not attempted again while it stays.
  mixes_.push_back(Mixed{std::string(name), mix, curve, ++uses_});
  return curve;
}

}  // namespace kal
