// Calibrating a date list: one output row per input row, in input order
// whatever the number of worker threads, each row the method's result
// columns or the message that says why the row has none. A bad row never
// stops the list.
#ifndef KAL_BATCH_BATCH_LIST_H_
#define KAL_BATCH_BATCH_LIST_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "batch/byte_streams.h"
#include "batch/date_list.h"
#include "batch/method.h"
#include "batch/row_writer.h"
#include "core/standard_calibration.h"

namespace kal::batch {

struct BatchOptions : ListOptions {
  BatchFormat format = BatchFormat::kCsv;
};

// A row as a figure of the list draws it (figure/stack_figure.h): its label
// (the id, or "row N" counting the list's rows from 1) and its standard
// calibration, or why it has none.
struct FigureDate {
  std::string label;
  bool found = false;
  int32_t first_year = 0;
  std::vector<double> probability;
  std::vector<HpdInterval> hpd95;
  int32_t median = 0;
  std::string problem;
};

// The rows kept for a figure, at most `limit` of them: a longer list stops
// as soon as it shows it is longer (too_many) and writes nothing.
struct BatchFigure {
  std::size_t limit = 200;
  std::vector<FigureDate> dates;
  bool too_many = false;
};

// Reads the list from `source`, calibrates every row with `method` and writes
// the rows (batch/row_writer.h) to `sink`. kSomeRowsFailed when some row did
// not calibrate, kOutputFailed when the sink refused bytes. With `figure`
// (for a method that gives standard results), the rows are also kept for
// it, and written only once the whole list is read and found short enough.
ListOutcome RunBatchList(const ByteSource& source, const ByteSink& sink, const BatchMethod& method,
                         const BatchOptions& options, BatchFigure* figure = nullptr);

}  // namespace kal::batch

#endif  // KAL_BATCH_BATCH_LIST_H_
