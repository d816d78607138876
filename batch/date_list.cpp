/*
 * Turns a CSV date list into rows a worker can calibrate. FindColumns matches header names against
 * each role's usual names, or a name the user gave, and requires at least one complete measurement
 * pair. DateListReader reads the header while it is constructed; each Fill then copies the rows'
 * fields into a block's arena as slices, with flags for how each record was read. DateRow views
 * one row through its block, and ReadDate turns it into a measurement, curve, reservoir offset and
 * marine fraction, keeping the first problem met. Outcome maps how reading and delivery ended to a
 * ListEnd and a message.
 */
#include "batch/date_list.h"

#include <array>
#include <span>
#include <string>
#include <vector>

#include "core/numbers.h"

namespace kal::batch {
namespace {

// The names lists use for each role's column, the likelier first; compared
// as SameColumnName does, so "Lab Code", "lab_code" and "LABCODE" are one.
struct RoleNames {
  ColumnRole role;
  std::string_view output;              // the name in the output
  std::vector<std::string_view> usual;  // names looked for
};

// Built once, on first use. The entries stand in ColumnRole order, and NamesOf and FindColumns
// index by the enum's value, so a reordered entry would give a role another role's names.
const std::array<RoleNames, kColumnRoles>& Roles() {
  static const std::array<RoleNames, kColumnRoles> roles = {{
      {ColumnRole::kId,
       "id",
       {"id", "lab id", "lab code", "lab no", "lab nr", "lab number", "sample id", "sample",
        "sample name", "sample code", "name"}},
      {ColumnRole::kAge,
       "age",
       {"age", "age bp", "c14 age", "14c age", "c14 age bp", "14c age bp", "cra", "bp",
        "conventional age", "radiocarbon age"}},
      {ColumnRole::kError,
       "error",
       {"error", "err", "sd", "std", "sigma", "c14 std", "c14 sd", "14c sd", "age error",
        "error bp", "c14 error", "14c error", "\u00B1", "+-", "+/-"}},
      {ColumnRole::kF14c, "f14c", {"f14c", "fm", "fraction modern"}},
      {ColumnRole::kF14cError,
       "f14c_err",
       {"f14c err", "f14c error", "f14c sd", "f14c sigma", "fm err", "fm error", "fm sd"}},
      {ColumnRole::kPmc, "pmc", {"pmc"}},
      {ColumnRole::kPmcError, "pmc_err", {"pmc err", "pmc error", "pmc sd", "pmc sigma"}},
      {ColumnRole::kCurve, "curve", {"curve", "calibration curve", "cal curve"}},
      {ColumnRole::kDeltaR, "delta_r", {"delta r", "dr", "\u0394R"}},
      {ColumnRole::kDeltaRError,
       "delta_r_error",
       {"delta r error", "delta r err", "delta r sd", "dr error", "dr err", "dr sd",
        "\u0394R error", "\u0394R err", "\u0394R sd"}},
      {ColumnRole::kMarineFraction, "marine_fraction", {"marine fraction"}},
      {ColumnRole::kMarineFractionError,
       "marine_fraction_error",
       {"marine fraction error", "marine fraction err", "marine fraction sd"}},
  }};
  return roles;
}

const RoleNames& NamesOf(ColumnRole role) { return Roles()[static_cast<std::size_t>(role)]; }

// A block ends at whichever limit comes first.
constexpr std::size_t kBlockRows = 4096;
// One MiB. Both limits are checked before each record is added, so a block can pass this by one
// row's text.
constexpr std::size_t kBlockBytes = std::size_t{1} << 20;

// Texts of user input quoted in a message are cut to this many bytes.
constexpr std::size_t kQuotedTextBytes = 60;

// For example, {"a", "b"} gives "a, b"; an empty span gives an empty string.
std::string JoinNames(std::span<const std::string_view> names) {
  std::string text;
  for (std::string_view name : names) {
    if (!text.empty()) text += ", ";
    text += name;
  }
  return text;
}

// The column named by the user, or the first of the usual names the header
// holds, or none.
std::optional<std::size_t> FindColumn(const CsvRecord& header,
                                      const std::optional<std::string>& given,
                                      std::span<const std::string_view> usual) {
  // The first header column that matches wins, so of two equal names only the left one is found.
  auto find = [&](std::string_view name) -> std::optional<std::size_t> {
    for (std::size_t i = 0; i < header.size(); ++i) {
      if (SameColumnName(header[i], name)) return i;
    }
    return std::nullopt;
  };
  // A given name is the only one searched: a miss returns nullopt, which the caller turns into an
  // error rather than falling back to the usual names.
  if (given) return find(*given);
  for (std::string_view name : usual) {
    if (auto found = find(name)) return found;
  }
  return std::nullopt;
}

std::string QuotedForMessage(std::string_view text) {
  std::string quoted = "\"";
  if (text.size() > kQuotedTextBytes) {
    std::size_t cut = kQuotedTextBytes;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;  // UTF-8
    quoted.append(text.substr(0, cut)).append("...");
  } else {
    quoted.append(text);
  }
  quoted += '"';
  return quoted;
}

bool Blank(std::string_view text) {
  // Only spaces and tabs count as blank; an empty text is blank too.
  return text.find_first_not_of(" \t") == std::string_view::npos;
}

std::string_view Trimmed(std::string_view text) {
  const std::size_t first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  // "  x \t" gives "x"; a text with nothing but blanks gives an empty view.
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// A field that must hold a decimal number: its value, or why not.
Result<double> ReadNumberField(std::optional<std::string_view> field, std::string_view what) {
  // With `what` as "F14C", the messages read "the F14C field is empty", or "the F14C " followed by
  // ReadDecimal's own reason.
  if (!field || Blank(*field)) return Error{"the " + std::string(what) + " field is empty"};
  auto value = ReadDecimal(*field);
  if (!value) return Error{"the " + std::string(what) + " " + value.error()};
  return value;
}

// The ways a row gives its measurement, in the order they are looked for.
struct MeasurementColumns {
  ColumnRole value, error;
  std::string_view value_name, error_name;  // in messages
};
// The order matters: FindColumns and ReadDate both look for age first, then F14C, then pMC.
constexpr MeasurementColumns kMeasurementColumns[] = {
    {ColumnRole::kAge, ColumnRole::kError, "age", "error"},
    {ColumnRole::kF14c, ColumnRole::kF14cError, "F14C", "F14C error"},
    {ColumnRole::kPmc, ColumnRole::kPmcError, "pMC", "pMC error"},
};

}  // namespace

std::string_view ColumnRoleName(ColumnRole role) { return NamesOf(role).output; }

// A linear scan over all roles; if two roles found the same column, the one earlier in enum order
// is returned.
std::optional<ColumnRole> ListColumns::RoleAt(std::size_t column) const {
  for (std::size_t r = 0; r < kColumnRoles; ++r) {
    if (roles[r] == column) return static_cast<ColumnRole>(r);
  }
  return std::nullopt;
}

std::optional<std::size_t> FindNamedColumn(const ListColumns& columns, std::string_view name) {
  for (std::size_t i = 0; i < columns.names.size(); ++i) {
    if (SameColumnName(columns.names[i], name)) return i;
  }
  return std::nullopt;
}

Result<ListColumns> FindColumns(const CsvRecord& header, const ListOptions& options) {
  ListColumns columns;
  // The names are copied because the reader reuses the header record for the rows that follow.
  for (std::size_t i = 0; i < header.size(); ++i) columns.names.emplace_back(header[i]);
  // Only the id, age and error columns can be named by the user. The empty optional for the other
  // roles is static because it is returned by reference and must outlive the call.
  auto given = [&](ColumnRole role) -> const std::optional<std::string>& {
    static const std::optional<std::string> none;
    switch (role) {
      case ColumnRole::kId:
        return options.id_column;
      case ColumnRole::kAge:
        return options.age_column;
      case ColumnRole::kError:
        return options.error_column;
      default:
        return none;
    }
  };
  for (const RoleNames& names : Roles()) {
    const auto& name = given(names.role);
    const auto found = FindColumn(header, name, names.usual);
    // A usual name that is missing just leaves the role empty; only a name the user gave is an
    // error when absent.
    if (name && !found) return Error{"the header has no column named \"" + *name + "\""};
    columns.roles[static_cast<std::size_t>(names.role)] = found;
  }

  // Named columns are checked against every header name, whatever role that column has.
  for (const std::string& name : options.named_columns) {
    if (!FindNamedColumn(columns, name)) {
      return Error{"the header has no column named \"" + name + "\""};
    }
  }

  // A measurement needs its value and its error; one pair is enough.
  bool measured = false;
  for (const MeasurementColumns& pair : kMeasurementColumns) {
    const bool value = columns[pair.value].has_value(), error = columns[pair.error].has_value();
    // A value without its error is refused, but an error column alone is not. Header "age,notes"
    // fails here with the list of error names and the --error-col hint; "pmc,pmc sd" passes.
    if (value && !error) {
      const RoleNames& names = NamesOf(pair.error);
      return Error{"the header has no " + std::string(pair.error_name) + " column (looked for " +
                   JoinNames(names.usual) +
                   (pair.error == ColumnRole::kError ? "; name it with --error-col)" : ")")};
    }
    measured = measured || value;
  }
  // Reached only when no age, F14C or pMC column was found at all.
  if (!measured) {
    return Error{"the header has no age column (looked for " +
                 JoinNames(NamesOf(ColumnRole::kAge).usual) +
                 "; name it with --age-col), nor an f14c or pmc column"};
  }
  return columns;
}

std::optional<std::string_view> DateRow::Field(std::optional<std::size_t> column) const {
  const DateBlock::Row& row = block_->rows_[index_];
  // A missing role, or a column past the fields Fill kept, gives nullopt; so a short row reads as
  // lacking the field rather than as an empty one.
  if (!column || *column >= row.field_count) return std::nullopt;
  return block_->Text(block_->fields_[row.first_field + *column]);
}

std::size_t DateRow::size() const { return block_->rows_[index_].field_count; }

uint64_t DateRow::line() const { return block_->rows_[index_].line; }

std::string DateRow::ReadingProblem() const {
  const DateBlock::Row& row = block_->rows_[index_];
  // Only one problem is returned, in this order: an unclosed quote, then a cut row, then extra
  // fields.
  if (row.quote_line != 0) {
    return QuoteProblem(row.quote_line, row.quote_reached_end);
  }
  if (row.too_long) {
    return "the row is longer than " + std::to_string(CsvReader::kMaxRecordBytes) +
           " bytes; its fields were cut";
  }
  if (row.extra_fields > 0) {
    // For example, a 3-column header and a row with 2 extra non-blank fields gives "(5 instead of
    // 3)". Blank extra fields were not counted, so trailing delimiters pass.
    return "the row has more fields than the header names (" +
           std::to_string(block_->header_fields_ + row.extra_fields) + " instead of " +
           std::to_string(block_->header_fields_) + "): is a delimiter unquoted in a field?";
  }
  return {};
}

RowDate ReadDate(const DateRow& row, const ListColumns& columns) {
  RowDate date;
  // The first way of giving the measurement the row fills in; else the
  // first the header has, whose message then says what is missing.
  const MeasurementColumns* kind = nullptr;
  for (const MeasurementColumns& pair : kMeasurementColumns) {
    const auto value = row.Field(columns[pair.value]);
    if (value && !Blank(*value)) {
      kind = &pair;
      break;
    }
  }
  // Relies on the columns holding at least one value column, as FindColumns ensures; otherwise
  // kind stays null.
  if (kind == nullptr) {
    for (const MeasurementColumns& pair : kMeasurementColumns) {
      if (columns[pair.value]) {
        kind = &pair;
        break;
      }
    }
  }
  const auto value_text = row.Field(columns[kind->value]);
  const auto error_text = row.Field(columns[kind->error]);
  // The reading problem goes first, so a cut or misquoted row reports that rather than the field
  // error it may have caused. `fail` only fills an empty problem, so later checks never overwrite
  // the first message.
  std::string problem = row.ReadingProblem();
  auto fail = [&](std::string why) {
    if (problem.empty()) problem = std::move(why);
  };

  if (kind->value == ColumnRole::kAge) {
    // Both are read whatever the other gives, so `age` can be set on a row that still fails.
    if (value_text) date.age = TextToInt(*value_text);
    if (error_text) date.error = TextToInt(*error_text);
    if (!value_text) {
      fail("the row has no age field");
    } else if (!error_text) {
      fail("the row has no error field");
    } else if (!date.age) {
      // Only a zero-length field is called empty here; any other text TextToInt refuses is quoted.
      fail(value_text->empty() ? "the age field is empty"
                               : "the age " + QuotedForMessage(*value_text) + " is not an integer");
    } else if (!date.error) {
      fail(error_text->empty()
               ? "the error field is empty"
               : "the error " + QuotedForMessage(*error_text) + " is not an integer");
    } else {
      date.measurement =
          Measurement{static_cast<double>(*date.age), static_cast<double>(*date.error)};
    }
  } else {
    // This is set as soon as the fraction path is chosen, even if the values then fail to read.
    date.from_fraction = true;
    const auto value = ReadNumberField(value_text, kind->value_name);
    const auto error = ReadNumberField(error_text, kind->error_name);
    if (!value) {
      fail(value.error());
    } else if (!error) {
      fail(error.error());
    } else {
      const auto measurement = kind->value == ColumnRole::kF14c ? MeasurementOfF14c(*value, *error)
                                                                : MeasurementOfPmc(*value, *error);
      if (measurement) {
        date.measurement = *measurement;
      } else {
        fail(measurement.error());
      }
    }
  }

  // The view points into the block's arena, so it is valid only until Fill next clears and refills
  // that block.
  if (const auto curve = row.Field(columns[ColumnRole::kCurve])) date.curve = Trimmed(*curve);

  // A value given without its error has an error of 0, and an error alone
  // is refused: it says the value was meant.
  auto read_pair = [&](ColumnRole value_role, ColumnRole error_role, std::string_view what,
                       double& value_out, double& error_out) {
    const auto value = row.Field(columns[value_role]);
    const auto error = row.Field(columns[error_role]);
    const bool has_value = value && !Blank(*value), has_error = error && !Blank(*error);
    // Neither given leaves the outputs at their initial 0. A value with a blank error keeps an
    // error of 0: ΔR "-50" with an empty error gives -50 ± 0.
    if (!has_value && !has_error) return false;
    if (!has_value) {
      fail("the " + std::string(what) + " error is given without the " + std::string(what));
      return false;
    }
    const auto read_value = ReadNumberField(value, what);
    if (!read_value) {
      fail(read_value.error());
      return false;
    }
    value_out = *read_value;
    if (has_error) {
      const auto read_error = ReadNumberField(error, std::string(what) + " error");
      if (!read_error) {
        fail(read_error.error());
        return false;
      }
      error_out = *read_error;
    }
    return true;
  };
  // False also when reading failed, so a bad ΔR shows only through the problem message.
  date.has_delta_r = read_pair(ColumnRole::kDeltaR, ColumnRole::kDeltaRError, "\u0394R",
                               date.delta_r, date.delta_r_error);
  if (date.has_delta_r) {
    if (auto usable = CheckReservoirOffset(date.delta_r, date.delta_r_error); !usable) {
      fail(usable.error());
    }
  }
  date.has_marine_fraction =
      read_pair(ColumnRole::kMarineFraction, ColumnRole::kMarineFractionError, "marine fraction",
                date.marine_fraction, date.marine_fraction_error);
  // The negated test also refuses a NaN, for which every comparison is false. For example, 1.2 is
  // refused, and so is 0.3 with an error of -0.1.
  if (date.has_marine_fraction && !(date.marine_fraction >= 0 && date.marine_fraction <= 1 &&
                                    date.marine_fraction_error >= 0)) {
    fail("the marine fraction must lie between 0 and 1, and its error must not be negative");
  }
  date.problem = std::move(problem);
  return date;
}

// ReadHeader uses reader_, record_ and has_header_, which are declared before columns_ and so are
// already initialized when it runs.
DateListReader::DateListReader(const ByteSource& source, const ListOptions& options)
    : reader_(source), columns_(ReadHeader(options)) {}

Result<ListColumns> DateListReader::ReadHeader(const ListOptions& options) {
  // False for an empty input, a failed read or a stop; has_header_ stays false, which Outcome uses
  // to tell these apart from a missing column.
  if (!reader_.Next(record_)) {
    return Error{reader_.failed() ? "the input could not be read"
                                  : "the input is empty: no header line"};
  }
  // Set once any record arrived, even if the header is then refused, so Outcome reports kNoColumn
  // rather than kNoHeader.
  has_header_ = true;
  if (record_.unterminated())
    return Error{"the header line: " +
                 QuoteProblem(record_.quote_line(), record_.quote_reached_end())};
  if (record_.too_long()) {
    return Error{"the header line is longer than " + std::to_string(CsvReader::kMaxRecordBytes) +
                 " bytes"};
  }
  return FindColumns(record_, options);
}

bool DateListReader::Fill(DateBlock& block) {
  block.arena_.clear();
  block.fields_.clear();
  block.rows_.clear();
  // Reads columns_, so Fill may only be called on a usable reader.
  const std::size_t wanted = columns_->names.size();
  block.header_fields_ = wanted;
  // With rows of 300 bytes, the arena first reaches 1,048,576 bytes after 3,496 rows (1,048,800
  // bytes), which ends the block before the 4,096-row limit does.
  while (block.rows_.size() < kBlockRows && block.arena_.size() < kBlockBytes &&
         reader_.Next(record_)) {
    DateBlock::Row row;
    row.first_field = static_cast<uint32_t>(block.fields_.size());
    row.line = record_.line();
    row.too_long = record_.too_long();
    row.quote_line = record_.quote_line();
    row.quote_reached_end = record_.quote_reached_end();
    // Fields beyond the header's count are dropped; only the non-blank ones are counted as extra,
    // for ReadingProblem.
    const std::size_t kept = std::min(record_.size(), wanted);
    for (std::size_t i = 0; i < kept; ++i) {
      const std::string_view text = record_[i];
      block.fields_.push_back(DateBlock::Slice{static_cast<uint32_t>(block.arena_.size()),
                                               static_cast<uint32_t>(text.size())});
      block.arena_ += text;
    }
    for (std::size_t i = kept; i < record_.size(); ++i) row.extra_fields += !Blank(record_[i]);
    row.field_count = static_cast<uint32_t>(kept);
    block.rows_.push_back(row);
  }
  // False when no record came, whether at the end, on a failure or on a stop; Outcome tells which.
  return !block.rows_.empty();
}

ListOutcome DateListReader::Outcome(uint64_t rows, uint64_t failed_rows, bool delivered) const {
  ListOutcome outcome;
  outcome.rows = rows;
  outcome.failed_rows = failed_rows;
  // The checks run in priority order, and the first that holds decides. With none holding, the
  // outcome stays kEveryRow with an empty message.
  if (reader_.stopped()) {
    outcome.end = ListEnd::kStopped;
    outcome.message = has_header_
                          ? "stopped after " + std::to_string(rows) + " rows, each written whole"
                          : "stopped before the header line was read";
  } else if (!has_header_) {
    // No header: either the read failed or the input was empty, and ReadHeader's message says
    // which.
    outcome.end = reader_.failed() ? ListEnd::kReadFailed : ListEnd::kNoHeader;
    outcome.message = columns_.error();
  } else if (!columns_) {
    outcome.end = ListEnd::kNoColumn;
    outcome.message = columns_.error();
  } else if (reader_.failed()) {
    outcome.end = ListEnd::kReadFailed;
    outcome.message = "reading the input failed after " + std::to_string(rows) + " rows";
  } else if (!delivered) {
    outcome.end = ListEnd::kOutputFailed;
    outcome.message = "writing the output failed";
  } else if (failed_rows > 0) {
    outcome.end = ListEnd::kSomeRowsFailed;
    outcome.message = std::to_string(failed_rows) + " of " + std::to_string(rows) +
                      " rows could not be calibrated";
  }
  return outcome;
}

}  // namespace kal::batch
