// The output rows of a date list, as CSV with a header line or as JSON lines
// (one object per row): every column of the input row in its place, the
// result columns of the method and error_message. The columns the batch
// reads are named as the batch names them ("id", "age", "error", ...), the
// age and error written as the numbers read; every other column passes
// through unchanged under its own name. Texts are quoted as each format
// needs; a row that failed has its results empty (CSV) or null (JSON).
//
// A CSV field that starts with "=", "+", "-" or "@" and is no number is
// written with a "'" before it, inside quotes, so that a spreadsheet opening
// the file shows it instead of running it as a formula.
#ifndef KAL_BATCH_ROW_WRITER_H_
#define KAL_BATCH_ROW_WRITER_H_

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "batch/date_list.h"

namespace kal::batch {

enum class BatchFormat { kCsv, kJsonLines };

// One column's value for one row: a number, a text, or (JSON lines only) a
// JSON value written as it stands.
struct BatchValue {
  enum class Kind { kNumber, kText, kJson };
  Kind kind = Kind::kNumber;
  int64_t number = 0;
  std::string_view text;

  static BatchValue Number(int64_t number) { return {Kind::kNumber, number, {}}; }
  static BatchValue Text(std::string_view text) { return {Kind::kText, 0, text}; }
  static BatchValue Json(std::string_view json) { return {Kind::kJson, 0, json}; }
};

class RowWriter {
 public:
  RowWriter(BatchFormat format, const ListColumns& columns,
            std::span<const std::string_view> results);

  // The names of the output's columns, each once: a name met twice gets
  // "_2", "_3", ...; an empty one is "column_N" (N its place, from 1).
  const std::vector<std::string>& names() const { return names_; }

  // The header line; nothing for JSON lines.
  void Header(std::string& out) const;

  // Appends one row: its fields, the age and error as `date` read them,
  // `results` (empty when the row failed) and `message` (empty when it did
  // not).
  void Row(std::string& out, const DateRow& row, const RowDate& date,
           std::span<const BatchValue> results, std::string_view message) const;

 private:
  void Start(std::string& out, std::size_t column) const;
  void Field(std::string& out, std::size_t column, const BatchValue& value) const;
  void Missing(std::string& out, std::size_t column) const;

  BatchFormat format_;
  std::size_t input_columns_;
  std::vector<std::optional<ColumnRole>> roles_;  // of the input columns
  std::vector<std::string> names_;
  std::vector<std::string> json_keys_;
};

// Appends a CSV field: one with a comma, a quote or a line break quoted,
// quotes doubled; one a spreadsheet would take for a formula quoted after a
// "'".
void AppendCsvText(std::string& out, std::string_view text);

// JSON string literal of text (quotes included); control characters as
// \uXXXX, and every byte that is no part of well-formed UTF-8 (a Latin-1 "ł"
// in an id, say) as U+FFFD, so that the output is always valid JSON.
std::string JsonString(std::string_view text);
void AppendJsonString(std::string& out, std::string_view text);

}  // namespace kal::batch

#endif  // KAL_BATCH_ROW_WRITER_H_
