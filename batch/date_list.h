// A date list as the commands read it: a CSV list whose header names an age
// and an error column, or F14C or pMC with theirs (and, if it likes, an id, a
// curve, a reservoir offset and a marine fraction per row, and any columns of
// its own, which pass through), read in blocks of rows and
// run through an ordered parallel pipeline (batch/pipeline.h). What a command
// does with the rows is its own: a worker turns each block into an output of
// the command's type, and the command takes the outputs in input order. So
// the batch's rows, a sum over the dates or a figure of them run on the same
// reading, column finding and ordering.
//
// A bad row never stops a list: it reaches the worker with the message that
// says why it has no date (ReadDate), and the worker counts it as failed.
// A list asked to stop (its source says kSourceStopped) ends after the rows
// read whole so far, each of which still goes through.
// Rows travel in blocks of bounded size, at most a few blocks per worker in
// flight, so memory stays flat however long the list is.
#ifndef KAL_BATCH_DATE_LIST_H_
#define KAL_BATCH_DATE_LIST_H_

#include <algorithm>
#include <array>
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
#include "core/measurement.h"
#include "core/result.h"

namespace kal::batch {

struct ListOptions {
  int jobs = 1;  // worker threads; 1 works on the calling thread
  // Column names given by the user; otherwise the usual names are looked for.
  std::optional<std::string> age_column;
  std::optional<std::string> error_column;
  std::optional<std::string> id_column;
  // Columns a command reads by name of its own (a site to bin by, a group to
  // combine): a header without one is refused as one without an age column.
  std::vector<std::string> named_columns;
};

// What a column of a list can give to a date. The measurement comes from an
// age and its error, or from F14C or pMC with theirs; the rest are optional.
enum class ColumnRole {
  kId,
  kAge,
  kError,
  kF14c,
  kF14cError,
  kPmc,
  kPmcError,
  kCurve,
  kDeltaR,
  kDeltaRError,
  kMarineFraction,
  kMarineFractionError,
};
inline constexpr std::size_t kColumnRoles = 12;

// The name a role's column has in the output, whatever the list called it:
// "id", "age", "error", "f14c", "f14c_err", "pmc", "pmc_err", "curve",
// "delta_r", "delta_r_error", "marine_fraction", "marine_fraction_error".
std::string_view ColumnRoleName(ColumnRole role);

// The columns of a list: every name of its header line as given, and where
// the columns of each role stand. Columns without a role pass through.
struct ListColumns {
  std::vector<std::string> names;
  std::array<std::optional<std::size_t>, kColumnRoles> roles;

  std::optional<std::size_t> operator[](ColumnRole role) const {
    return roles[static_cast<std::size_t>(role)];
  }
  // The role of the column at `column`, if it has one.
  std::optional<ColumnRole> RoleAt(std::size_t column) const;
};

// The columns of a header line, or the message that says which is missing.
// Names are compared as SameColumnName does; the first of each role's usual
// names the header holds is taken (or the name given for it).
Result<ListColumns> FindColumns(const CsvRecord& header, const ListOptions& options);

// The column of a header named `name` (as SameColumnName compares them).
std::optional<std::size_t> FindNamedColumn(const ListColumns& columns, std::string_view name);

class DateBlock;

// One row of a list as read: its fields (at most as many as the header
// names), valid while its block is.
class DateRow {
 public:
  // The field in `column`; nullopt when the row ends before it.
  std::optional<std::string_view> Field(std::optional<std::size_t> column) const;
  std::size_t size() const;  // the fields kept
  uint64_t line() const;     // the line the row starts on
  // Why the reader could not give the row whole: a cut row, a quoted field
  // that never closed, fields beyond the header's; empty when it could.
  std::string ReadingProblem() const;

 private:
  friend class DateBlock;
  DateRow(const DateBlock& block, std::size_t index) : block_(&block), index_(index) {}
  const DateBlock* block_;
  std::size_t index_;
};

// What a row gives to calibrate: the measurement (from the age and error, or
// from F14C or pMC), the curve it names, its reservoir offset and marine
// fraction; or the message that says why the row gives no date.
struct RowDate {
  // The age and error as whole numbers, read as the window reads its boxes,
  // when the row gives its date as an age (the window's method needs them).
  std::optional<int32_t> age;
  std::optional<int32_t> error;
  // The same as a measurement, or the age of F14C or pMC.
  Measurement measurement;
  bool from_fraction = false;  // given as F14C or pMC
  std::string_view curve;      // the curve's name or path; empty for the list's own
  bool has_delta_r = false;    // a reservoir offset given
  double delta_r = 0;
  double delta_r_error = 0;
  bool has_marine_fraction = false;
  double marine_fraction = 0;
  double marine_fraction_error = 0;
  std::string problem;
};
RowDate ReadDate(const DateRow& row, const ListColumns& columns);

// Rows of a list, in input order; the reader refills a block in place.
class DateBlock {
 public:
  std::size_t size() const { return rows_.size(); }
  DateRow operator[](std::size_t i) const { return DateRow(*this, i); }

 private:
  friend class DateListReader;
  friend class DateRow;
  // Where one field's text lies in the arena.
  struct Slice {
    uint32_t begin = 0;
    uint32_t size = 0;
  };
  struct Row {
    uint32_t first_field = 0;  // in fields_
    uint32_t field_count = 0;
    uint64_t line = 0;
    bool too_long = false;
    uint64_t quote_line = 0;  // an unclosed quote opened here; 0: none
    bool quote_reached_end = false;
    uint32_t extra_fields = 0;  // fields with text beyond the header's count
  };
  std::string_view Text(Slice slice) const {
    return std::string_view(arena_).substr(slice.begin, slice.size);
  }
  std::string arena_;  // the texts of the rows' fields
  std::vector<Slice> fields_;
  std::vector<Row> rows_;
  std::size_t header_fields_ = 0;
};

// How a list run ended.
enum class ListEnd {
  kEveryRow,        // the whole list was read and every row gave its result
  kSomeRowsFailed,  // the whole list was read; some rows gave only a message
  kStopped,         // reading stopped on request (a signal); the rows read went through whole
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
  // whether every output was taken. A stop goes before anything else (the
  // source cut short may look like an empty or unreadable one), then a failed
  // read, a failed output and failed rows.
  ListOutcome Outcome(uint64_t rows, uint64_t failed_rows, bool delivered) const;

 private:
  Result<ListColumns> ReadHeader(const ListOptions& options);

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
  std::vector<Slot> items(PipelineSlots(options.jobs));
  std::vector<std::unique_ptr<BlockWorker<Output>>> workers;
  for (int i = 0; i < std::max(options.jobs, 1); ++i) workers.push_back(consumer.NewWorker());
  uint64_t rows = 0;
  uint64_t failed_rows = 0;
  bool delivered = true;
  RunPipeline(options.jobs,
              {.read = [&](std::size_t slot) { return reader.Fill(items[slot].block); },
               .work =
                   [&](std::size_t worker, std::size_t slot) {
                     items[slot].failed =
                         workers[worker]->Work(items[slot].block, items[slot].output);
                   },
               .deliver =
                   [&](std::size_t slot) {
                     rows += items[slot].block.size();
                     failed_rows += items[slot].failed;
                     delivered = delivered && consumer.Deliver(items[slot].output);
                     return delivered;
                   }});
  return reader.Outcome(rows, failed_rows, delivered);
}

}  // namespace kal::batch

#endif  // KAL_BATCH_DATE_LIST_H_
