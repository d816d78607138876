#include "batch/row_writer.h"

#include <charconv>
#include <cstdio>

namespace kal::batch {
namespace {

void AppendNumber(std::string& out, int64_t value) {
  char digits[24];
  const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  out.append(digits, end);
}

// Fields with a comma, a quote or a line break are quoted, quotes doubled.
void AppendCsvText(std::string& out, std::string_view text) {
  if (text.find_first_of(",\"\r\n") == std::string_view::npos) {
    out += text;
    return;
  }
  out += '"';
  for (char c : text) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
}

}  // namespace

RowWriter::RowWriter(BatchFormat format, bool has_id, std::span<const std::string_view> results)
    : format_(format), has_id_(has_id) {
  if (has_id) names_.push_back("id");
  names_.push_back("age");
  names_.push_back("error");
  for (std::string_view name : results) names_.emplace_back(name);
  names_.push_back("error_message");
  for (const std::string& name : names_) json_keys_.push_back(JsonString(name) + ":");
}

void RowWriter::Header(std::string& out) const {
  if (format_ != BatchFormat::kCsv) return;
  for (std::size_t i = 0; i < names_.size(); ++i) {
    if (i > 0) out += ',';
    out += names_[i];
  }
  out += '\n';
}

void RowWriter::Row(std::string& out, std::string_view id, const BatchValue& age,
                    const BatchValue& error, std::span<const BatchValue> results,
                    std::string_view message) const {
  const std::size_t result_count = names_.size() - (has_id_ ? 4 : 3);
  std::size_t column = 0;
  if (format_ == BatchFormat::kJsonLines) out += '{';
  if (has_id_) Field(out, column++, BatchValue{true, 0, id});
  Field(out, column++, age);
  Field(out, column++, error);
  for (std::size_t i = 0; i < result_count; ++i) {
    if (results.empty()) {
      Missing(out, column++);
    } else {
      Field(out, column++, results[i]);
    }
  }
  Field(out, column, BatchValue{true, 0, message});
  out += format_ == BatchFormat::kJsonLines ? "}\n" : "\n";
}

void RowWriter::Start(std::string& out, std::size_t column) const {
  if (format_ == BatchFormat::kCsv) {
    if (column > 0) out += ',';
  } else {
    if (column > 0) out += ',';
    out += json_keys_[column];
  }
}

void RowWriter::Field(std::string& out, std::size_t column, const BatchValue& value) const {
  Start(out, column);
  if (!value.is_text) {
    AppendNumber(out, value.number);
  } else if (format_ == BatchFormat::kCsv) {
    AppendCsvText(out, value.text);
  } else {
    out += JsonString(value.text);
  }
}

void RowWriter::Missing(std::string& out, std::size_t column) const {
  Start(out, column);
  if (format_ == BatchFormat::kJsonLines) out += "null";
}

std::string JsonString(std::string_view text) {
  std::string out = "\"";
  for (char c : text) {
    const auto u = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (u < 0x20) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\u%04x", u);
      out += buf;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

}  // namespace kal::batch
