/*
 * Writes the output rows. The constructor settles every column's unique name and JSON key once.
 * Header emits the CSV line, and Row walks the input columns, then the result columns, then the
 * message. Each column goes through Start, for the separator and the JSON key, and then Field or
 * Missing. Text is escaped by AppendCsvText, or by AppendJsonString, which keeps only well-formed
 * UTF-8 by way of Utf8SequenceLength.
 */
#include "batch/row_writer.h"

#include <algorithm>
#include <charconv>
#include <cstdio>

#include "core/numbers.h"

namespace kal::batch {
namespace {

void AppendNumber(std::string& out, int64_t value) {
  // 24 bytes hold any int64_t in decimal, sign included (at most 20 characters), so to_chars
  // cannot run out of room here.
  char digits[24];
  const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  out.append(digits, end);
}

// A spreadsheet runs a cell that starts with one of these as a formula.
bool FormulaLike(std::string_view text) {
  return !text.empty() && (text[0] == '=' || text[0] == '+' || text[0] == '-' || text[0] == '@') &&
         !IsDecimalNumber(text);
}

}  // namespace

void AppendCsvText(std::string& out, std::string_view text) {
  const bool formula = FormulaLike(text);
  // Plain text goes out bare; anything with a separator, a quote or a line break, or that looks
  // like a formula, is quoted, e.g. a"b becomes "a""b".
  if (!formula && text.find_first_of(",\"\r\n") == std::string_view::npos) {
    out += text;
    return;
  }
  out += '"';
  // The apostrophe goes inside the opening quote, so a spreadsheet reads the cell as text.
  if (formula) out += '\'';
  for (char c : text) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
}

RowWriter::RowWriter(BatchFormat format, const ListColumns& columns,
                     std::span<const std::string_view> results)
    : format_(format), input_columns_(columns.names.size()) {
  std::vector<std::string> wanted;
  for (std::size_t i = 0; i < columns.names.size(); ++i) {
    // A column the batch reads takes its role's name, whatever the list called it.
    roles_.push_back(columns.RoleAt(i));
    if (roles_.back()) {
      wanted.emplace_back(ColumnRoleName(*roles_.back()));
    } else if (columns.names[i].empty()) {
      wanted.push_back("column_" + std::to_string(i + 1));
    } else {
      wanted.push_back(columns.names[i]);
    }
  }
  for (std::string_view name : results) wanted.emplace_back(name);
  wanted.push_back("error_message");
  // The batch's own names first, so that a list's column called "median"
  // becomes "median_2" rather than the result.
  std::vector<bool> own(wanted.size(), false);
  // Result columns, error_message and role columns count as the batch's own, and they claim their
  // names in the first pass.
  for (std::size_t i = 0; i < wanted.size(); ++i) own[i] = i >= input_columns_ || roles_[i];
  names_.assign(wanted.size(), {});
  auto taken = [&](const std::string& name) {
    return std::find(names_.begin(), names_.end(), name) != names_.end();
  };
  for (bool first_pass : {true, false}) {
    for (std::size_t i = 0; i < wanted.size(); ++i) {
      if (own[i] != first_pass) continue;
      std::string name = wanted[i];
      // Suffixes are tried from _2 upwards until free, so with the standard method, a list column
      // named median becomes median_2. A later column already called median_2 would then become
      // median_2_2.
      for (int n = 2; taken(name); ++n) name = wanted[i] + "_" + std::to_string(n);
      names_[i] = name;
    }
  }
  // The quoted key and its colon are built once per column, not on every row.
  for (const std::string& name : names_) json_keys_.push_back(JsonString(name) + ":");
}

void RowWriter::Header(std::string& out) const {
  if (format_ != BatchFormat::kCsv) return;
  for (std::size_t i = 0; i < names_.size(); ++i) {
    if (i > 0) out += ',';
    AppendCsvText(out, names_[i]);
  }
  out += '\n';
}

void RowWriter::Row(std::string& out, const DateRow& row, const RowDate& date,
                    std::span<const BatchValue> results, std::string_view message) const {
  // The result columns sit between the input columns and the final error_message column.
  const std::size_t result_count = names_.size() - input_columns_ - 1;
  if (format_ == BatchFormat::kJsonLines) out += '{';
  std::size_t column = 0;
  for (; column < input_columns_; ++column) {
    const std::optional<std::string_view> field = row.Field(column);
    const std::optional<ColumnRole> role = roles_[column];
    // Age and error are written from the parsed date when it has them; otherwise the raw field
    // passes through, and an absent field is empty in CSV or null in JSON.
    if (role == ColumnRole::kAge && date.age) {
      Field(out, column, BatchValue::Number(*date.age));
    } else if (role == ColumnRole::kError && date.error) {
      Field(out, column, BatchValue::Number(*date.error));
    } else if (field) {
      Field(out, column, BatchValue::Text(*field));
    } else {
      Missing(out, column);
    }
  }
  for (std::size_t i = 0; i < result_count; ++i, ++column) {
    // A failed row passes no results, so each result column is written as missing.
    if (results.empty()) {
      Missing(out, column);
    } else {
      Field(out, column, results[i]);
    }
  }
  // Always written: on success the message is empty, which gives an empty CSV field or "" in JSON.
  Field(out, column, BatchValue::Text(message));
  out += format_ == BatchFormat::kJsonLines ? "}\n" : "\n";
}

void RowWriter::Start(std::string& out, std::size_t column) const {
  // Every column but the first is preceded by a comma, so a row needs no trailing trim.
  if (column > 0) out += ',';
  if (format_ == BatchFormat::kJsonLines) out += json_keys_[column];
}

void RowWriter::Field(std::string& out, std::size_t column, const BatchValue& value) const {
  Start(out, column);
  switch (value.kind) {
    case BatchValue::Kind::kNumber:
      AppendNumber(out, value.number);
      break;
    case BatchValue::Kind::kText:
      if (format_ == BatchFormat::kCsv) {
        AppendCsvText(out, value.text);
      } else {
        AppendJsonString(out, value.text);
      }
      break;
    case BatchValue::Kind::kJson:
      // Appended raw with no escaping; the standard calculator passes kJson only for JSON lines.
      out += value.text;
      break;
  }
}

void RowWriter::Missing(std::string& out, std::size_t column) const {
  Start(out, column);
  if (format_ == BatchFormat::kJsonLines) out += "null";
}

namespace {

// The length of the well-formed UTF-8 sequence at the start of `text`, or 0
// when its first byte starts none (a stray continuation byte, an overlong
// form, a surrogate, a code point beyond U+10FFFF, a cut sequence).
std::size_t Utf8SequenceLength(std::string_view text) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(0);
  std::size_t length;
  unsigned char low = 0x80, high = 0xBF;  // the second byte's range
  // ASCII is a whole sequence. C0, C1 and F5–FF fall through to the final else and return 0, since
  // they begin only overlong or out-of-range forms.
  if (lead < 0x80) return 1;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;   // overlong
    if (lead == 0xED) high = 0x9F;  // surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;   // overlong
    if (lead == 0xF4) high = 0x8F;  // beyond U+10FFFF
  } else {
    return 0;
  }
  // The length is checked before any byte past the first is read. Example: E0 9F BF fails because
  // E0 needs a second byte of at least 0xA0 (it would be U+07FF in three bytes).
  if (text.size() < length || byte(1) < low || byte(1) > high) return 0;
  for (std::size_t i = 2; i < length; ++i) {
    if (byte(i) < 0x80 || byte(i) > 0xBF) return 0;
  }
  return length;
}

}  // namespace

std::string JsonString(std::string_view text) {
  std::string out;
  AppendJsonString(out, text);
  return out;
}

void AppendJsonString(std::string& out, std::string_view text) {
  out += '"';
  while (!text.empty()) {
    const char c = text.front();
    const auto u = static_cast<unsigned char>(c);
    std::size_t taken = 1;
    // Quote and backslash are escaped; DEL (0x7F) and other printable ASCII pass through as they
    // are.
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (u < 0x20) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\u%04x", u);
      out += buf;
    } else if (u < 0x80) {
      out += c;
    } else if (const std::size_t length = Utf8SequenceLength(text); length > 0) {
      out.append(text.substr(0, length));
      taken = length;
    } else {
      // Only one byte is consumed, so a cut two-byte sequence such as C3 followed by a space gives
      // one U+FFFD and then the space.
      out += "\xEF\xBF\xBD";  // U+FFFD for each byte that is no UTF-8
    }
    text.remove_prefix(taken);
  }
  out += '"';
}

}  // namespace kal::batch
