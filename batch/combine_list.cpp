/*
 * Reads a date list into groups and writes one combined row per group. CombineWorker turns each
 * block's rows into CombineRows, each carrying its group, curve and setting or its problem.
 * CombineConsumer gathers these rows into groups in the order their names first appear. Only after
 * the whole list is read does RunCombineList pass each group to WriteGroup, which checks the rows,
 * pools their dates, calibrates the pooled date when allowed and writes the row through RowOut as
 * CSV or JSON lines. Output reaches the sink in pieces of at least 65536 bytes, plus a final
 * remainder.
 */
#include "batch/combine_list.h"

#include <cstdio>
#include <memory>
#include <unordered_map>
#include <vector>

#include "batch/method.h"
#include "batch/standard_texts.h"
#include "core/date_combination.h"
#include "core/standard_calibration.h"

namespace kal::batch {
namespace {

// What a group's dates must share to be combined.
struct Setting {
  // Filled from the curve that was resolved, not from the name the row gave.
  std::string curve;  // the resolved curve's name
  double delta_r = 0;
  double delta_r_error = 0;
  bool mixed = false;
  double fraction = 0;
  double fraction_error = 0;

  // Compares every field exactly, doubles included; the fraction fields take part even when mixed
  // is false.
  bool operator==(const Setting&) const = default;

  // The setting as a mismatch message shows it: the offset only when it or its error is nonzero,
  // and the fraction only for a mixed curve. For example, delta_r 58 with error 24 adds ", ΔR 58 ±
  // 24".
  std::string Text() const {
    std::string text = curve;
    if (delta_r != 0 || delta_r_error != 0) {
      text += ", \u0394R " + ShortDecimal(delta_r) + " \u00b1 " + ShortDecimal(delta_r_error);
    }
    if (mixed) {
      text +=
          ", marine fraction " + ShortDecimal(fraction) + " \u00b1 " + ShortDecimal(fraction_error);
    }
    return text;
  }
  // %g drops trailing zeros: 58.0 gives "58" and 0.25 gives "0.25".
  static std::string ShortDecimal(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", v);
    return text;
  }
};

// One row as read: its group and its date, or why it gives none.
struct CombineRow {
  std::string group;
  uint64_t line = 0;
  Measurement measurement;
  Setting setting;
  std::optional<LoadedCurve> curve;  // the curve (mixed, with a marine fraction) it calibrates on
  std::string problem;
};

class CombineWorker final : public BlockWorker<std::vector<CombineRow>> {
 public:
  CombineWorker(RowCurves& curves, const CombineOptions& options, const ListColumns& columns,
                std::optional<std::size_t> group_column)
      : curves_(curves), options_(options), columns_(columns), group_column_(group_column) {}

  // Refuses no row itself and so returns 0. A row's problem is kept in the row, and WriteGroup
  // later fails the row's whole group for it.
  uint64_t Work(const DateBlock& block, std::vector<CombineRow>& output) override {
    output.clear();
    for (std::size_t i = 0; i < block.size(); ++i) {
      const DateRow row = block[i];
      CombineRow& out = output.emplace_back();
      out.line = row.line();
      if (group_column_) {
        std::string_view group = row.Field(group_column_).value_or("");
        // Trims blanks and tabs from both ends: "  A1\t" becomes "A1", and a field of blanks only
        // becomes the empty group.
        const std::size_t first = group.find_first_not_of(" \t");
        group = first == std::string_view::npos
                    ? std::string_view()
                    : group.substr(first, group.find_last_not_of(" \t") - first + 1);
        out.group = std::string(group);
      }
      const RowDate date = ReadDate(row, columns_);
      if (!date.problem.empty()) {
        out.problem = date.problem;
        continue;
      }
      if (auto usable = CheckMeasurement(date.measurement); !usable) {
        out.problem = usable.error();
        continue;
      }
      out.measurement = date.measurement;
      // A row's own offset wins over the options' default. The offset actually used goes into the
      // setting, so the rows of a group are compared on what was applied.
      out.setting.delta_r = date.has_delta_r ? date.delta_r : options_.delta_r;
      out.setting.delta_r_error = date.has_delta_r ? date.delta_r_error : options_.delta_r_error;
      out.setting.mixed = date.has_marine_fraction;
      out.setting.fraction = date.marine_fraction;
      out.setting.fraction_error = date.marine_fraction_error;
      // A marine fraction selects a mixed curve built with the fraction and the offset, so the
      // offset is inside that curve. Without one, the named curve is used and WriteGroup applies
      // the offset to the pooled date.
      const Result<LoadedCurve>& curve =
          date.has_marine_fraction
              ? curves_.Mixed(date.curve,
                              MarineMix{date.marine_fraction, date.marine_fraction_error,
                                        out.setting.delta_r, out.setting.delta_r_error})
              : curves_.Named(date.curve);
      if (!curve) {
        out.problem = curve.error();
        continue;
      }
      out.curve = *curve;
      out.setting.curve = curve->name();
    }
    return 0;
  }

 private:
  // Each worker keeps its own RowCurveMemo over the shared RowCurves.
  RowCurveMemo curves_;
  const CombineOptions& options_;
  const ListColumns& columns_;
  const std::optional<std::size_t> group_column_;
};

struct Group {
  std::string name;
  std::vector<CombineRow> rows;
};

class CombineConsumer final : public ListConsumer<std::vector<CombineRow>> {
 public:
  CombineConsumer(RowCurves& curves, const CombineOptions& options)
      : curves_(curves), options_(options) {}

  bool Start(const ListColumns& columns) override {
    columns_ = columns;
    // With no group column, group_column_ stays empty, every row's group is "" and the whole list
    // forms one group.
    if (options_.group_column) group_column_ = FindNamedColumn(columns_, *options_.group_column);
    return true;
  }

  std::unique_ptr<BlockWorker<std::vector<CombineRow>>> NewWorker() override {
    return std::make_unique<CombineWorker>(curves_, options_, columns_, group_column_);
  }

  // index_ maps a group name to its place in groups_. Groups therefore keep the order of their
  // first rows, and each holds at least one row, which WriteGroup relies on when it calls front().
  bool Deliver(std::vector<CombineRow>& rows) override {
    for (CombineRow& row : rows) {
      const auto [at, added] = index_.try_emplace(row.group, groups_.size());
      if (added) groups_.push_back({row.group, {}});
      groups_[at->second].rows.push_back(std::move(row));
    }
    return true;
  }

  std::vector<Group>& groups() { return groups_; }

 private:
  RowCurves& curves_;
  const CombineOptions& options_;
  ListColumns columns_;
  std::optional<std::size_t> group_column_;
  std::unordered_map<std::string, std::size_t> index_;
  std::vector<Group> groups_;
};

// Fixed(1234.56, 1) gives "1234.6".
std::string Fixed(double value, int decimals) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  return text;
}

// One output row: its fields as texts (CSV) or JSON values.
class RowOut {
 public:
  // The opening brace is written first in JSON, and Key relies on it to spot the first key, which
  // takes no comma.
  RowOut(std::string& out, BatchFormat format)
      : out_(out), json_(format == BatchFormat::kJsonLines) {
    if (json_) out_ += '{';
  }
  void Text(std::string_view key, std::string_view text) {
    Key(key);
    if (json_) {
      AppendJsonString(out_, text);
    } else {
      AppendCsvText(out_, text);
    }
  }
  // A number (its text), or empty / null.
  void Number(std::string_view key, std::string_view text) {
    Key(key);
    // An empty number is written as null in JSON and as an empty field in CSV.
    out_ += text.empty() && json_ ? std::string_view("null") : text;
  }
  // A JSON value as it stands (the ranges' lists), its CSV text otherwise.
  void Value(std::string_view key, std::string_view json, std::string_view csv) {
    Key(key);
    if (json_) {
      out_ += json.empty() ? std::string_view("null") : json;
    } else {
      AppendCsvText(out_, csv);
    }
  }
  void End() { out_ += json_ ? "}\n" : "\n"; }

 private:
  void Key(std::string_view key) {
    if (json_) {
      if (out_.back() != '{') out_ += ',';
      AppendJsonString(out_, key);
      out_ += ':';
    } else if (!first_) {
      out_ += ',';
    }
    first_ = false;
  }
  std::string& out_;
  bool json_;
  bool first_ = true;
};

constexpr const char* kCsvHeader =
    "group,dates,age,error,t,df,chi2,test,median,median_bp,median_text,hpd68,hpd95,note,"
    "error_message\n";

// The group's output row; false when the group could not be combined.
bool WriteGroup(std::string& out, const Group& group, const CombineOptions& options,
                StandardResult& result) {
  RowOut row(out, options.format);
  row.Text("group", group.name);
  row.Number("dates", std::to_string(group.rows.size()));
  std::string problem;
  // The first row with a problem gives the group's message, prefixed with that row's line.
  for (const CombineRow& r : group.rows) {
    if (!r.problem.empty()) {
      problem = "line " + std::to_string(r.line) + ": " + r.problem;
      break;
    }
  }
  if (problem.empty()) {
    // Every row must match the first row's setting. The message names both settings and their
    // lines.
    for (const CombineRow& r : group.rows) {
      if (!(r.setting == group.rows.front().setting)) {
        problem = "its dates do not share one curve and reservoir offset (" +
                  group.rows.front().setting.Text() + " on line " +
                  std::to_string(group.rows.front().line) + ", " + r.setting.Text() + " on line " +
                  std::to_string(r.line) + "): combine only dates calibrated alike";
        break;
      }
    }
  }
  std::vector<Measurement> dates;
  for (const CombineRow& r : group.rows) dates.push_back(r.measurement);
  // Once a problem is found, no combination is tried. The empty error only marks the combination
  // as not made, which leaves every numeric column empty.
  const auto combined = problem.empty() ? CombineDates(dates) : Result<CombinedDates>(Error{""});
  if (problem.empty() && !combined) problem = combined.error();

  std::string median, median_bp, median_text, hpd68_json, hpd95_json, hpd68, hpd95, note;
  // Under force, a group that fails the test is calibrated too. result is reused by the caller
  // across groups and overwritten here.
  if (problem.empty() && (combined->passes || options.force)) {
    const CombineRow& first = group.rows.front();
    const AnnualCurve& curve = first.curve->annual();
    // A mixed curve already carries the offset, so the pooled age goes in as it stands. Otherwise
    // the first row's offset, shared by all rows, is applied once to the pooled date.
    const StandardInputs inputs =
        first.setting.mixed
            ? StandardInputs{combined->pooled.age, combined->pooled.error}
            : ReservoirCorrected(combined->pooled.age, combined->pooled.error,
                                 first.setting.delta_r, first.setting.delta_r_error);
    CalibrateStandard(curve, inputs, result);
    // When the calibration finds nothing, StandardRefusal's text becomes the group's problem, and
    // the combination's numbers are still written below.
    if (!result.found) {
      problem = "the pooled date: " + StandardRefusal(curve, first.curve->name(), inputs, result);
    } else {
      median = std::to_string(result.median);
      median_bp = std::to_string(CalBpOfYear(result.median));
      median_text = CalendarYearText(result.median, options.years);
      AppendIntervalsJson(hpd68_json, result.hpd68, options.years);
      AppendIntervalsJson(hpd95_json, result.hpd95, options.years);
      hpd68 = IntervalsText(result.hpd68, options.years);
      hpd95 = IntervalsText(result.hpd95, options.years);
      note = CutNote(curve, first.curve->name(), result);
    }
  }
  // The combination's numbers stand whenever it was made, calibrated or not.
  const bool made = combined.ok();
  row.Number("age", made ? Fixed(combined->pooled.age, 1) : "");
  row.Number("error", made ? Fixed(combined->pooled.error, 1) : "");
  row.Number("t", made ? Fixed(combined->t, 3) : "");
  row.Number("df", made ? std::to_string(combined->df) : "");
  // chi2 and test stay empty when df is 0, as for a group of one date.
  row.Number("chi2", made && combined->df > 0 ? Fixed(combined->critical, 3) : "");
  const std::string verdict =
      !made || combined->df == 0 ? "" : (combined->passes ? "pass" : "fail");
  // In JSON an empty verdict is written as null rather than an empty string; median_text, note and
  // error_message below follow the same rule.
  if (options.format == BatchFormat::kJsonLines && verdict.empty()) {
    row.Number("test", "");
  } else {
    row.Text("test", verdict);
  }
  row.Number("median", median);
  row.Number("median_bp", median_bp);
  if (options.format == BatchFormat::kJsonLines && median.empty()) {
    row.Number("median_text", "");
  } else {
    row.Text("median_text", median_text);
  }
  row.Value("hpd68", hpd68_json, hpd68);
  row.Value("hpd95", hpd95_json, hpd95);
  if (options.format == BatchFormat::kJsonLines && median.empty()) {
    row.Number("note", "");
  } else {
    row.Text("note", note);
  }
  if (options.format == BatchFormat::kJsonLines && problem.empty()) {
    row.Number("error_message", "");
  } else {
    row.Text("error_message", problem);
  }
  row.End();
  return problem.empty();
}

}  // namespace

CombineOutcome RunCombineList(const ByteSource& source, const ByteSink& sink, RowCurves& curves,
                              const CombineOptions& options) {
  CombineOutcome outcome;
  CombineOptions reading = options;
  // The group column joins the named columns that the reading is given.
  if (options.group_column) reading.named_columns.push_back(*options.group_column);
  CombineConsumer consumer(curves, reading);
  outcome.list = RunDateList<std::vector<CombineRow>>(source, reading, consumer);
  // These ends leave no groups to write, so nothing reaches the sink. Any other end, a stop
  // included, still writes the groups gathered so far.
  switch (outcome.list.end) {
    case ListEnd::kNoHeader:
    case ListEnd::kNoColumn:
    case ListEnd::kReadFailed:
      return outcome;
    default:
      break;
  }
  // Only CSV starts with a header line.
  std::string out = options.format == BatchFormat::kCsv ? kCsvHeader : "";
  StandardResult result;
  for (const Group& group : consumer.groups()) {
    ++outcome.groups;
    if (!WriteGroup(out, group, options, result)) ++outcome.failed_groups;
    // Flushes once the text reaches 65536 bytes. A refused write ends the run at once with
    // kOutputFailed, and the groups after it are neither written nor counted.
    if (out.size() >= (1u << 16)) {
      if (!sink(out)) {
        outcome.list.end = ListEnd::kOutputFailed;
        return outcome;
      }
      out.clear();
    }
  }
  if (!out.empty() && !sink(out)) outcome.list.end = ListEnd::kOutputFailed;
  return outcome;
}

}  // namespace kal::batch
