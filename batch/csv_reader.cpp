#include "batch/csv_reader.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace kal::batch {

CsvReader::CsvReader(ByteSource source) : source_(std::move(source)), buffer_(kChunkBytes) {}

bool CsvReader::Fill() {
  if (at_end_) return false;
  // The bytes from `keep` on are still needed: those not yet taken, and those
  // after a stray quote's line, where reading may have to go back to.
  const std::size_t keep = resume_.set ? resume_.at : begin_;
  if (keep > 0 && (keep == end_ || end_ == buffer_.size())) {
    std::memmove(buffer_.data(), buffer_.data() + keep, end_ - keep);
    end_ -= keep;
    begin_ -= keep;
    if (resume_.set) resume_.at -= keep;
  }
  // Only the header line and a quoted field of up to kMaxRecordBytes grow it.
  if (end_ == buffer_.size()) buffer_.resize(buffer_.size() * 2);
  const std::ptrdiff_t n = source_(buffer_.data() + end_, buffer_.size() - end_);
  if (n <= 0) {
    stopped_ = n == kSourceStopped;
    failed_ = n < 0 && !stopped_;
    at_end_ = true;
    return false;
  }
  end_ += static_cast<std::size_t>(n);
  return true;
}

// The header line decides: the candidate it holds most often, outside quotes.
// A tie goes to the comma, then the semicolon.
void CsvReader::DetectDelimiter() {
  const char candidates[3] = {',', ';', '\t'};
  int counts[3] = {0, 0, 0};
  bool quoted = false;
  bool content = false;  // blank lines before the header are skipped
  bool line_ended = false;
  std::size_t at = 0;  // bytes scanned, from begin_
  while (!line_ended) {
    for (; begin_ + at < end_ && !line_ended; ++at) {
      const char c = buffer_[begin_ + at];
      if (c == '"') {
        quoted = !quoted;
      } else if (!quoted && (c == '\n' || c == '\r')) {
        line_ended = content;
        continue;
      } else if (!quoted) {
        for (int k = 0; k < 3; ++k) counts[k] += c == candidates[k];
      }
      content = true;
    }
    if (line_ended || at >= kMaxRecordBytes || !Fill()) break;
  }
  int best = 0;
  for (int k = 1; k < 3; ++k) {
    if (counts[k] > counts[best]) best = k;
  }
  delimiter_ = candidates[best];
}

bool CsvReader::Next(CsvRecord& record) {
  record.text_.clear();
  record.ends_.clear();
  record.too_long_ = false;
  record.quote_line_ = 0;
  record.quote_reached_end_ = false;
  if (!started_) {
    started_ = true;
    while (end_ - begin_ < 3 && Fill()) {
    }
    if (end_ - begin_ >= 3 && std::memcmp(buffer_.data() + begin_, "\xEF\xBB\xBF", 3) == 0) {
      begin_ += 3;
    }
    DetectDelimiter();
  }
  record.line_ = line_;

  enum class State { kFieldStart, kUnquoted, kQuoted, kQuoteSeen };
  State state = State::kFieldStart;
  std::string& text = record.text_;
  std::vector<std::uint32_t>& ends = record.ends_;
  const char delimiter = delimiter_;
  // Each character and each field end spends one unit of the record's budget.
  auto append = [&](char c) {
    if (text.size() + ends.size() < kMaxRecordBytes) {
      text += c;
    } else {
      record.too_long_ = true;
    }
  };
  auto end_field = [&] {
    if (text.size() + ends.size() < kMaxRecordBytes) {
      ends.push_back(static_cast<std::uint32_t>(text.size()));
    } else {
      record.too_long_ = true;
    }
  };
  // The open quoted field is a stray quote: the record ends at the line end
  // after it, and reading goes back to the line after that.
  auto give_up_quote = [&](bool reached_end) {
    record.quote_line_ = quote_line_;
    record.quote_reached_end_ = reached_end;
    if (resume_.set) {
      text.resize(std::min(text.size(), resume_.text_size));
      ends.resize(resume_.fields);
      begin_ = resume_.at;
      line_ = resume_.line;
      after_cr_ = resume_.after_cr;
      skip_lf_ = resume_.after_cr;
      resume_.set = false;
    } else if (!reached_end) {
      skip_line_ = true;  // the opening line runs on past the limit
    }
    end_field();
  };

  for (;;) {
    if (begin_ == end_ && !Fill()) break;
    const char* data = buffer_.data();
    while (begin_ < end_) {
      const char c = data[begin_++];
      CountLine(c);
      if (skip_lf_) {
        skip_lf_ = false;
        if (c == '\n') continue;
      }
      if (skip_line_) {
        if (c == '\n' || c == '\r') {
          skip_line_ = false;
          skip_lf_ = c == '\r';
          record.line_ = line_;
        }
        continue;
      }
      switch (state) {
        case State::kFieldStart:
        case State::kUnquoted:
        case State::kQuoteSeen:
          if (state == State::kQuoteSeen && c != '"') resume_.set = false;  // the field closed
          if (c == delimiter) {
            end_field();
            state = State::kFieldStart;
          } else if (c == '\n' || c == '\r') {
            skip_lf_ = c == '\r';
            if (state == State::kFieldStart && ends.empty()) {  // a blank line
              record.line_ = line_;
              continue;
            }
            end_field();
            return true;
          } else if (c == '"' && state == State::kFieldStart) {
            state = State::kQuoted;
            quote_line_ = line_;
            quoted_bytes_ = 0;
            resume_.set = false;
          } else if (c == '"' && state == State::kQuoteSeen) {
            append('"');  // a doubled quote inside a quoted field
            state = State::kQuoted;
          } else {
            // Text after a closing quote, or a quote inside an unquoted
            // field, is kept as it stands rather than refused.
            append(c);
            state = State::kUnquoted;
          }
          break;
        case State::kQuoted:
          if ((c == '\n' || c == '\r') && !resume_.set) {
            resume_ = Resume{true, begin_, line_, c == '\r', text.size(), ends.size()};
          }
          if (++quoted_bytes_ > kMaxRecordBytes) {
            give_up_quote(false);
            return true;
          }
          if (c == '"') {
            state = State::kQuoteSeen;
          } else {
            append(c);
          }
          break;
      }
    }
  }
  skip_line_ = false;
  // A record the input did not end with its line end is dropped when the
  // reading failed or stopped: it may be cut anywhere.
  if (failed_ || stopped_) return false;
  if (state == State::kFieldStart && ends.empty()) return false;  // nothing after the last line
  if (state == State::kQuoted) {
    give_up_quote(true);
    return true;
  }
  end_field();
  return true;
}

std::string QuoteProblem(std::uint64_t quote_line, bool reached_end) {
  return "line " + std::to_string(quote_line) + ": a quoted field that opens here " +
         (reached_end
              ? std::string("never closes")
              : "does not close within " + std::to_string(CsvReader::kMaxRecordBytes) + " bytes");
}

namespace {

// Blanks, underscores, hyphens and dots separate the words of a column name
// in as many ways as there are lists; the name is the same without them.
bool IgnoredInName(char c) { return c == ' ' || c == '\t' || c == '_' || c == '-' || c == '.'; }

char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

bool SameColumnName(std::string_view header_field, std::string_view name) {
  std::size_t i = 0, j = 0;
  for (bool compared = false;; compared = true) {
    while (i < header_field.size() && IgnoredInName(header_field[i])) ++i;
    while (j < name.size() && IgnoredInName(name[j])) ++j;
    if (i == header_field.size() || j == name.size()) {
      return i == header_field.size() && j == name.size() && compared;
    }
    if (LowerAscii(header_field[i]) != LowerAscii(name[j])) return false;
    ++i;
    ++j;
  }
}

}  // namespace kal::batch
