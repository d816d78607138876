#include "data/curves.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <vector>

#include "core/curve_file.h"

namespace kal {

extern const std::string_view k_intcal20_list;
extern const std::string_view k_shcal20_list;
extern const std::string_view k_marine20_list;
extern const std::string_view k_intcal20_age_sigma_list;
extern const std::string_view k_shcal20_age_sigma_list;
extern const std::string_view k_marine20_age_sigma_list;

namespace {

// A curve file larger than this is no calibration curve; refuse it rather
// than read it whole.
constexpr std::streamoff kMaxCurveFileBytes = 64 << 20;

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

}  // namespace

std::span<const EmbeddedCurve> EmbeddedCurves() {
  static const std::array<EmbeddedCurve, 3> curves = {{
      {"intcal20", "IntCal20",
       "Reimer P. et al. 2020, The IntCal20 Northern Hemisphere radiocarbon age calibration "
       "curve (0-55 cal kBP), Radiocarbon 62, doi:10.1017/RDC.2020.41",
       k_intcal20_list, CurveTable::kOldestYear, k_intcal20_age_sigma_list},
      {"shcal20", "SHCal20",
       "Hogg A.G. et al. 2020, SHCal20 Southern Hemisphere calibration, 0-55,000 years cal BP, "
       "Radiocarbon 62, doi:10.1017/RDC.2020.59",
       k_shcal20_list, CurveTable::kOldestYear, k_shcal20_age_sigma_list},
      {"marine20", "Marine20",
       "Heaton T.J. et al. 2020, Marine20 - the marine radiocarbon age calibration curve "
       "(0-55,000 cal BP), Radiocarbon 62, doi:10.1017/RDC.2020.68",
       k_marine20_list, CurveTable::kOldestYear, k_marine20_age_sigma_list},
  }};
  return curves;
}

// Where a curve's forms come from, and each form once made. A form is made
// under its once_flag, so threads that ask at the same time wait for one
// making.
struct LoadedCurve::Forms {
  const EmbeddedCurve* embedded = nullptr;  // or, for a file:
  std::string path;
  std::vector<CurveNode> nodes;

  std::once_flag table_once;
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
  Result<CurveTable> MakeTable() const {
    if (embedded != nullptr) {
      const std::string_view lists[] = {embedded->list};
      return LoadCurve(lists, embedded->first_year);
    }
    if (nodes.front().cal_bp > 1950 - CurveTable::kSearchYoungest) {
      return Error{path + ": the curve does not reach the present: its youngest node is cal BP " +
                   std::to_string(nodes.front().cal_bp) + ", it must be cal BP " +
                   std::to_string(1950 - CurveTable::kSearchYoungest) + " or less"};
    }
    const AnnualList list = AnnualAges(nodes, CurveTable::kOldestYear, CurveTable::kYoungestYear);
    auto made = LoadCurveValues(list.values, list.start_year);
    if (!made) return Error{path + ": " + made.error()};
    return made;
  }

  Result<AnnualCurve> MakeAnnual() const {
    if (embedded != nullptr) return LoadAnnualCurve(embedded->age_sigma_list, embedded->first_year);
    auto made = AnnualCurveFromNodes(nodes);
    if (!made) return Error{path + ": " + made.error()};
    return made;
  }
};

namespace {

// A form that cannot be made where it must: an embedded list, which the
// tests check (a broken build), or a file's form its resolver was not asked
// for (a fault of the program).
[[noreturn]] void EndUnusable(const std::string& why) {
  std::fprintf(stderr, "the curve cannot give the form a method reads: %s\n", why.c_str());
  std::abort();
}

template <class T>
const T& UsableOrEnd(const Result<T>& form) {
  if (!form) EndUnusable(form.error());
  return *form;
}

}  // namespace

LoadedCurve::LoadedCurve(std::string name, bool is_default, std::shared_ptr<Forms> forms)
    : name_(std::move(name)), is_default_(is_default), forms_(std::move(forms)) {}

std::string_view LoadedCurve::reference() const {
  return forms_->embedded != nullptr ? forms_->embedded->reference : std::string_view();
}

const CurveTable& LoadedCurve::table() const { return UsableOrEnd(forms_->Table()); }

const AnnualCurve& LoadedCurve::annual() const { return UsableOrEnd(forms_->Annual()); }

std::string CurveHelp() {
  std::string text = "Curves (--curve):\n";
  for (const EmbeddedCurve& curve : EmbeddedCurves()) {
    text += "  " + std::string(curve.key) + std::string(10 - curve.key.size(), ' ') +
            std::string(curve.reference) + "\n";
  }
  text += "  PATH      a curve file in the .14c format (cal BP, 14C age, sigma per line)\n";
  text += "IntCal20 is the default.\n";
  return text;
}

namespace {

// The nodes of a .14c file; errors name the file and line.
Result<std::vector<CurveNode>> ReadCurveNodes(const std::string& path) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) return Error{"cannot read the curve file " + path};
  const std::streamoff size = in.tellg();
  if (size < 0 || size > kMaxCurveFileBytes) {
    return Error{"the curve file " + path + " is not a readable file of at most 64 MiB"};
  }
  in.seekg(0);
  std::string text(static_cast<size_t>(size), '\0');
  if (!in.read(text.data(), size)) return Error{"cannot read the curve file " + path};
  auto nodes = ParseCurveText(text);
  if (!nodes) return Error{path + ": " + nodes.error()};
  return nodes;
}

}  // namespace

Result<LoadedCurve> ResolveCurve(std::string_view key_or_path, CurveUse use) {
  auto forms = std::make_shared<LoadedCurve::Forms>();
  // The form `use` reads is made here, so that its failure is the resolver's.
  auto make_form = [&forms, use]() -> Result<void> {
    if (use == CurveUse::kWindowMethod) {
      if (const auto& table = forms->Table(); !table) return Error{table.error()};
    } else {
      if (const auto& annual = forms->Annual(); !annual) return Error{annual.error()};
    }
    return {};
  };
  for (const EmbeddedCurve& curve : EmbeddedCurves()) {
    if (!EqualsIgnoringCase(curve.key, key_or_path)) continue;
    forms->embedded = &curve;
    if (auto made = make_form(); !made) EndUnusable(made.error());
    return LoadedCurve(std::string(curve.name), curve.key == EmbeddedCurves()[0].key,
                       std::move(forms));
  }
  const std::string path(key_or_path);
  std::error_code ignored;
  if (!std::filesystem::exists(path, ignored)) {
    return Error{"unknown curve \"" + path +
                 "\": give intcal20, shcal20, marine20 or the path of a .14c file"};
  }
  auto nodes = ReadCurveNodes(path);
  if (!nodes) return Error{nodes.error()};
  forms->path = path;
  forms->nodes = std::move(nodes).value();
  if (auto made = make_form(); !made) return Error{made.error()};
  return LoadedCurve(path, false, std::move(forms));
}

LoadedCurve DefaultCurve() {
  return ResolveCurve(EmbeddedCurves()[0].key, CurveUse::kWindowMethod).value();
}

}  // namespace kal
