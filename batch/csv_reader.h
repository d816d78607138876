// Date lists as people exchange them: CSV with a header line, fields separated
// by commas, semicolons or tabs (whichever the header line uses most), quoted
// the RFC 4180 way (quoted delimiters and line breaks, "" for a quote), UTF-8
// with or without a byte order mark, lines ending in CR LF, LF or CR.
//
// The reader holds one chunk of input and one record at a time, so its memory
// stays the same however long the list is. A record beyond kMaxRecordBytes is
// read to its end but kept only in part and marked. A quoted field may run
// over line ends, but one that reaches the end of the input, or runs on for
// kMaxRecordBytes, is taken for a stray quote: its record ends at the line
// where the quote opened, is marked with that line, and reading goes on with
// the next line, so one stray quote costs one row and not the rest of the
// list.
#ifndef KAL_BATCH_CSV_READER_H_
#define KAL_BATCH_CSV_READER_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "batch/byte_streams.h"

namespace kal::batch {

// One record: its fields, valid until the reader reads the next one.
class CsvRecord {
 public:
  std::size_t size() const { return ends_.size(); }
  std::string_view operator[](std::size_t i) const {
    const std::uint32_t begin = i == 0 ? 0 : ends_[i - 1];
    return std::string_view(text_).substr(begin, ends_[i] - begin);
  }
  // The line of the input the record starts on, from 1.
  std::uint64_t line() const { return line_; }
  // The record passed kMaxRecordBytes: its later fields are cut or missing.
  bool too_long() const { return too_long_; }
  // A quoted field of the record never closed (QuoteProblem says how); the
  // record holds what came before the line end after its opening quote.
  bool unterminated() const { return quote_line_ != 0; }
  // The line where that field's quote opened.
  std::uint64_t quote_line() const { return quote_line_; }
  // Whether the field ran to the end of the input (or only past the limit).
  bool quote_reached_end() const { return quote_reached_end_; }

 private:
  friend class CsvReader;
  std::string text_;                 // the fields' texts, one after another
  std::vector<std::uint32_t> ends_;  // where each field ends in text_
  std::uint64_t line_ = 0;
  bool too_long_ = false;
  std::uint64_t quote_line_ = 0;  // 0: every quote closed
  bool quote_reached_end_ = false;
};

// "line 3: a quoted field that opens here never closes" (or "does not close
// within 1048576 bytes"): the message for a quoted field that did not close.
std::string QuoteProblem(std::uint64_t quote_line, bool reached_end);

class CsvReader {
 public:
  static constexpr std::size_t kMaxRecordBytes = std::size_t{1} << 20;
  static constexpr std::size_t kChunkBytes = std::size_t{1} << 16;

  explicit CsvReader(ByteSource source);

  // Reads the next record, skipping blank lines; false at the end of the
  // input, when reading failed (then failed() is true) or when the source
  // stopped (then stopped() is true, and a record the input had not ended
  // with its line end is dropped, never given cut short). The first record
  // is the header.
  bool Next(CsvRecord& record);

  bool failed() const { return failed_; }
  bool stopped() const { return stopped_; }
  // The delimiter found in the header line; known after the first Next().
  char delimiter() const { return delimiter_; }

 private:
  bool Fill();  // more input after the bytes still kept; false at the end
  void DetectDelimiter();
  // The byte at begin_ is taken: counts the lines it ends.
  void CountLine(char c) {
    if (c == '\n') {
      line_ += !after_cr_;
    } else if (c == '\r') {
      ++line_;
    }
    after_cr_ = c == '\r';
  }

  ByteSource source_;
  std::vector<char> buffer_;
  std::size_t begin_ = 0;  // first byte not yet taken
  std::size_t end_ = 0;    // end of the bytes read
  bool at_end_ = false;
  bool failed_ = false;
  bool stopped_ = false;
  bool started_ = false;  // byte order mark and delimiter handled
  bool skip_lf_ = false;  // a CR ended the last record; an LF right after it belongs to it
  char delimiter_ = ',';
  std::uint64_t line_ = 1;  // the line of the byte at begin_
  bool after_cr_ = false;   // the last byte taken was a CR
  bool skip_line_ = false;  // the rest of an overlong quoted line is to be skipped

  // Where reading goes on when the open quoted field turns out to be a stray
  // quote: just after the first line end inside it. The buffer keeps the
  // bytes from there on until the field closes.
  struct Resume {
    bool set = false;
    std::size_t at = 0;
    std::uint64_t line = 0;
    bool after_cr = false;
    std::size_t text_size = 0;  // the record's text and fields up to that line end
    std::size_t fields = 0;
  };
  Resume resume_;
  std::uint64_t quote_line_ = 0;
  std::size_t quoted_bytes_ = 0;
};

// Compares two header names as the batch does: ASCII letters without regard
// to case, and blanks, underscores, hyphens and dots ignored, so that "Lab
// Code", "lab_code" and "LabCode" are one name.
bool SameColumnName(std::string_view header_field, std::string_view name);

}  // namespace kal::batch

#endif  // KAL_BATCH_CSV_READER_H_
