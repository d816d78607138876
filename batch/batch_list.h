// Calibrating a date list: one output row per input row, in input order
// whatever the number of worker threads, each row the method's result
// columns or the message that says why the row has none. A bad row never
// stops the list.
#ifndef KAL_BATCH_BATCH_LIST_H_
#define KAL_BATCH_BATCH_LIST_H_

#include "batch/byte_streams.h"
#include "batch/date_list.h"
#include "batch/method.h"
#include "batch/row_writer.h"

namespace kal::batch {

struct BatchOptions : ListOptions {
  BatchFormat format = BatchFormat::kCsv;
};

// Reads the list from `source`, calibrates every row with `method` and writes
// the rows (batch/row_writer.h) to `sink`. kSomeRowsFailed when some row did
// not calibrate, kOutputFailed when the sink refused bytes.
ListOutcome RunBatchList(const ByteSource& source, const ByteSink& sink, const BatchMethod& method,
                         const BatchOptions& options);

}  // namespace kal::batch

#endif  // KAL_BATCH_BATCH_LIST_H_
