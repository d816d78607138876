// The output rows of a date list, as CSV with a header line or as JSON lines
// (one object per row): the id when the list has one, age, error, the result
// columns of the method and error_message. Texts are quoted as each format
// needs; a row that failed has its results empty (CSV) or null (JSON).
#ifndef KAL_BATCH_ROW_WRITER_H_
#define KAL_BATCH_ROW_WRITER_H_

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kal::batch {

enum class BatchFormat { kCsv, kJsonLines };

// One column's value for one row: a number, or a text.
struct BatchValue {
  bool is_text = false;
  int64_t number = 0;
  std::string_view text;
};

class RowWriter {
 public:
  RowWriter(BatchFormat format, bool has_id, std::span<const std::string_view> results);

  // The header line; nothing for JSON lines.
  void Header(std::string& out) const;

  // Appends one row. Age and error are the numbers read, or the texts as
  // given when they are no numbers. `results` is empty when the row failed;
  // `message` empty when it did not.
  void Row(std::string& out, std::string_view id, const BatchValue& age, const BatchValue& error,
           std::span<const BatchValue> results, std::string_view message) const;

 private:
  void Start(std::string& out, std::size_t column) const;
  void Field(std::string& out, std::size_t column, const BatchValue& value) const;
  void Missing(std::string& out, std::size_t column) const;

  BatchFormat format_;
  bool has_id_;
  std::vector<std::string> names_;
  std::vector<std::string> json_keys_;
};

// JSON string literal of text (quotes included); control characters as \uXXXX.
std::string JsonString(std::string_view text);

}  // namespace kal::batch

#endif  // KAL_BATCH_ROW_WRITER_H_
