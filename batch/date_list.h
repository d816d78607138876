// A date list as the commands read it: a CSV list whose header names an age
// and an error column (and, if it likes, an id), read in blocks of rows and
// run through an ordered parallel pipeline (batch/pipeline.h). What a command
// does with the rows is its own: a worker turns each block into an output of
// the command's type, and the command takes the outputs in input order. So
// the batch's rows, a sum over the dates or a figure of them run on the same
// reading, column finding and ordering.
//
// A bad row never stops a list: it reaches the worker with the message that
// says why it has no date (ReadDate), and the worker counts it as failed.
// Rows travel in blocks of bounded size, at most a few blocks per worker in
// flight, so memory stays flat however long the list is.
#ifndef KAL_BATCH_DATE_LIST_H_
#define KAL_BATCH_DATE_LIST_H_

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "batch/byte_streams.h"
#include "batch/csv_reader.h"
#include "batch/pipeline.h"
#include "core/result.h"

namespace kal::batch {

struct ListOptions {
  int jobs = 1;  // worker threads; 1 works on the calling thread
  // Column names given by the user; otherwise the usual names are looked for.
  std::optional<std::string> age_column;
  std::optional<std::string> error_column;
  std::optional<std::string> id_column;
};

// Where the columns a list is read by stand in a row.
struct ListColumns {
  std::size_t age = 0;
  std::size_t error = 0;
  std::optional<std::size_t> id;
};

// The columns of a header line, or the message that says which is missing.
Result<ListColumns> FindColumns(const CsvRecord& header, const ListOptions& options);

// One row of a list as read: the texts of its id, age and error fields (empty
// when the row has no such field), valid while its block is.
struct DateRow {
  std::string_view id;
  std::string_view age_text;
  std::string_view error_text;
  bool has_age = false;
  bool has_error = false;
  bool too_long = false;      // the reader cut the row (CsvRecord::too_long)
  bool unterminated = false;  // the input ended inside a quoted field
};

// A row's age and error, each read as the window reads its boxes (nullopt
// when the field holds no integer), and the message that says why the row
// gives no date, empty when it gives one: a row the reader cut or left open,
// a missing field, a field that is no integer.
struct RowDate {
  std::optional<int32_t> age;
  std::optional<int32_t> error;
  std::string problem;
};
RowDate ReadDate(const DateRow& row);

// Rows of a list, in input order; the reader refills a block in place.
class DateBlock {
 public:
  std::size_t size() const { return rows_.size(); }
  DateRow operator[](std::size_t i) const;

 private:
  friend class DateListReader;
  // Where one field's text lies in the arena.
  struct Slice {
    uint32_t begin = 0;
    uint32_t size = 0;
  };
  struct Row {
    Slice id, age, error;
    bool has_age = false;
    bool has_error = false;
    bool too_long = false;
    bool unterminated = false;
  };
  std::string_view Text(Slice slice) const {
    return std::string_view(arena_).substr(slice.begin, slice.size);
  }
  std::string arena_;  // the texts of the rows' fields
  std::vector<Row> rows_;
};

// How a list run ended.
enum class ListEnd {
  kEveryRow,        // the whole list was read and every row gave its result
  kSomeRowsFailed,  // the whole list was read; some rows gave only a message
  kOutputFailed,    // the command could not take a block's output (a failed write)
  kNoHeader,        // the input held no header line
  kNoColumn,        // the header has no age or error column, or no column named
  kReadFailed,      // reading the input failed, at the header or later
};

struct ListOutcome {
  ListEnd end = ListEnd::kEveryRow;
  std::string message;  // for the user, unless every row gave its result
  uint64_t rows = 0;
  uint64_t failed_rows = 0;
};

// Reads a list's header, finds the columns, and then reads blocks of rows.
class DateListReader {
 public:
  DateListReader(const ByteSource& source, const ListOptions& options);

  // Whether the header was read and its columns found; when not, Outcome()
  // says why.
  bool usable() const { return columns_.ok(); }
  const ListColumns& columns() const { return *columns_; }

  // The next rows; false when none was left.
  bool Fill(DateBlock& block);

  // How the run ended, after `rows` rows of which `failed_rows` failed, and
  // whether every output was taken. A failed read goes before a failed
  // output, and that before failed rows.
  ListOutcome Outcome(uint64_t rows, uint64_t failed_rows, bool delivered) const;

 private:
  Result<ListColumns> ReadHeader(const ListOptions& options);
  bool Take(DateBlock& block, std::size_t column, DateBlock::Slice& slice);

  CsvReader reader_;
  CsvRecord record_;
  bool has_header_ = false;
  Result<ListColumns> columns_;
};

// Turns blocks of rows into a command's outputs, on one worker thread.
template <class Output>
class BlockWorker {
 public:
  virtual ~BlockWorker() = default;
  // Fills `output` for the rows of `block` (an output is reused from block to
  // block) and returns how many rows failed.
  virtual uint64_t Work(const DateBlock& block, Output& output) = 0;
};

// What a command does with a list.
template <class Output>
class ListConsumer {
 public:
  virtual ~ListConsumer() = default;
  // The header was read: the columns are known before any row. False stops
  // the list as a failed output (a header line that could not be written).
  virtual bool Start(const ListColumns& columns) = 0;
  // One worker's state, made after Start, used on one thread at a time.
  virtual std::unique_ptr<BlockWorker<Output>> NewWorker() = 0;
  // Takes each block's output, in input order, one call at a time; false
  // when it could not, which stops the list.
  virtual bool Deliver(Output& output) = 0;
};

// Reads the list from `source` and runs its rows through `options.jobs`
// workers of `consumer`; the outputs reach the consumer in input order
// whatever the number of workers.
template <class Output>
ListOutcome RunDateList(const ByteSource& source, const ListOptions& options,
                        ListConsumer<Output>& consumer) {
  DateListReader reader(source, options);
  if (!reader.usable()) return reader.Outcome(0, 0, true);
  if (!consumer.Start(reader.columns())) return reader.Outcome(0, 0, false);

  struct Slot {
    DateBlock block;
    Output output{};
    uint64_t failed = 0;
  };
  std::vector<Slot> slots(PipelineSlots(options.jobs));
  std::vector<std::unique_ptr<BlockWorker<Output>>> workers;
  for (int i = 0; i < std::max(options.jobs, 1); ++i) workers.push_back(consumer.NewWorker());
  uint64_t rows = 0;
  uint64_t failed_rows = 0;
  bool delivered = true;
  RunPipeline(options.jobs,
              {.read = [&](std::size_t slot) { return reader.Fill(slots[slot].block); },
               .work =
                   [&](std::size_t worker, std::size_t slot) {
                     slots[slot].failed =
                         workers[worker]->Work(slots[slot].block, slots[slot].output);
                   },
               .deliver =
                   [&](std::size_t slot) {
                     rows += slots[slot].block.size();
                     failed_rows += slots[slot].failed;
                     delivered = delivered && consumer.Deliver(slots[slot].output);
                     return delivered;
                   }});
  return reader.Outcome(rows, failed_rows, delivered);
}

}  // namespace kal::batch

#endif  // KAL_BATCH_DATE_LIST_H_
