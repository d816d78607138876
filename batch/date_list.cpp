#include "batch/date_list.h"

#include <array>
#include <span>

#include "core/numbers.h"

namespace kal::batch {
namespace {

// The names lists use for these columns, the likelier first.
constexpr std::array<std::string_view, 6> kAgeNames = {"age", "c14age", "c14_age",
                                                       "cra", "bp",     "14c age"};
constexpr std::array<std::string_view, 7> kErrorNames = {"error",  "err",    "sd",   "std",
                                                         "c14std", "c14_sd", "sigma"};
constexpr std::array<std::string_view, 6> kIdNames = {"id",      "labnr",  "lab_id",
                                                      "labcode", "sample", "name"};

// A block ends at whichever limit comes first.
constexpr std::size_t kBlockRows = 4096;
constexpr std::size_t kBlockBytes = std::size_t{1} << 20;

// Texts of user input quoted in a message are cut to this many bytes.
constexpr std::size_t kQuotedTextBytes = 60;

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
  auto find = [&](std::string_view name) -> std::optional<std::size_t> {
    for (std::size_t i = 0; i < header.size(); ++i) {
      if (SameColumnName(header[i], name)) return i;
    }
    return std::nullopt;
  };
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

}  // namespace

Result<ListColumns> FindColumns(const CsvRecord& header, const ListOptions& options) {
  ListColumns columns;
  const auto age = FindColumn(header, options.age_column, kAgeNames);
  if (!age) {
    if (options.age_column) {
      return Error{"the header has no column named \"" + *options.age_column + "\""};
    }
    return Error{"the header has no age column (looked for " + JoinNames(kAgeNames) +
                 "; name it with --age-col)"};
  }
  const auto error = FindColumn(header, options.error_column, kErrorNames);
  if (!error) {
    if (options.error_column) {
      return Error{"the header has no column named \"" + *options.error_column + "\""};
    }
    return Error{"the header has no error column (looked for " + JoinNames(kErrorNames) +
                 "; name it with --error-col)"};
  }
  columns.age = *age;
  columns.error = *error;
  columns.id = FindColumn(header, options.id_column, kIdNames);
  if (options.id_column && !columns.id) {
    return Error{"the header has no column named \"" + *options.id_column + "\""};
  }
  return columns;
}

RowDate ReadDate(const DateRow& row) {
  RowDate date;
  if (row.has_age) date.age = TextToInt(row.age_text);
  if (row.has_error) date.error = TextToInt(row.error_text);
  if (row.too_long) {
    date.problem = "the row is longer than " + std::to_string(CsvReader::kMaxRecordBytes) +
                   " bytes; its fields were cut";
  } else if (row.unterminated) {
    date.problem = "the row ends inside a quoted field (a closing quote is missing)";
  } else if (!row.has_age) {
    date.problem = "the row has no age field";
  } else if (!row.has_error) {
    date.problem = "the row has no error field";
  } else if (!date.age) {
    date.problem = "the age " + QuotedForMessage(row.age_text) + " is not an integer";
  } else if (!date.error) {
    date.problem = "the error " + QuotedForMessage(row.error_text) + " is not an integer";
  }
  return date;
}

DateRow DateBlock::operator[](std::size_t i) const {
  const Row& row = rows_[i];
  return DateRow{Text(row.id),  Text(row.age), Text(row.error), row.has_age,
                 row.has_error, row.too_long,  row.unterminated};
}

DateListReader::DateListReader(const ByteSource& source, const ListOptions& options)
    : reader_(source), columns_(ReadHeader(options)) {}

Result<ListColumns> DateListReader::ReadHeader(const ListOptions& options) {
  if (!reader_.Next(record_)) {
    return Error{reader_.failed() ? "the input could not be read"
                                  : "the input is empty: no header line"};
  }
  has_header_ = true;
  return FindColumns(record_, options);
}

bool DateListReader::Fill(DateBlock& block) {
  block.arena_.clear();
  block.rows_.clear();
  const ListColumns& columns = *columns_;
  while (block.rows_.size() < kBlockRows && block.arena_.size() < kBlockBytes &&
         reader_.Next(record_)) {
    DateBlock::Row row;
    row.too_long = record_.too_long();
    row.unterminated = record_.unterminated();
    row.has_age = Take(block, columns.age, row.age);
    row.has_error = Take(block, columns.error, row.error);
    if (columns.id) Take(block, *columns.id, row.id);
    block.rows_.push_back(row);
  }
  return !block.rows_.empty();
}

bool DateListReader::Take(DateBlock& block, std::size_t column, DateBlock::Slice& slice) {
  if (column >= record_.size()) return false;
  const std::string_view text = record_[column];
  slice = DateBlock::Slice{static_cast<uint32_t>(block.arena_.size()),
                           static_cast<uint32_t>(text.size())};
  block.arena_ += text;
  return true;
}

ListOutcome DateListReader::Outcome(uint64_t rows, uint64_t failed_rows, bool delivered) const {
  ListOutcome outcome;
  outcome.rows = rows;
  outcome.failed_rows = failed_rows;
  if (!has_header_) {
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
