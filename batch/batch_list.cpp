/*
 * Calibrates a date list block by block and writes one output line per row. RunDateList gives each
 * block to a BlockCalibrator, which fills the block's lines and, for a figure, its rows.
 * BatchConsumer takes the delivered blocks and writes their lines straight to the sink, or, with a
 * figure, holds them until RunBatchList calls Finish. Start must run before NewWorker: it sets the
 * columns and the RowWriter that every calibrator holds by reference.
 */
#include "batch/batch_list.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kal::batch {
namespace {

// A block's output lines, and its rows as a figure draws them.
struct BatchBlock {
  std::string text;
  std::vector<FigureDate> dates;
};

// Calibrates every row of a block and writes its output lines.
class BlockCalibrator final : public BlockWorker<BatchBlock> {
 public:
  BlockCalibrator(const BatchMethod& method, const ListColumns& columns, const RowWriter& writer,
                  bool for_figure)
      : calculator_(method.NewCalculator()),
        columns_(columns),
        writer_(writer),
        values_(method.ResultColumns().size()),
        for_figure_(for_figure) {}

  // One values_ vector is reused for every row. A row that calibrates is written with its values;
  // one that does not is written with an empty span and its problem. The result is the number of
  // the block's rows that failed.
  uint64_t Work(const DateBlock& block, BatchBlock& block_output) override {
    std::string& output = block_output.text;
    output.clear();
    block_output.dates.clear();
    uint64_t failed = 0;
    for (std::size_t i = 0; i < block.size(); ++i) {
      const DateRow row = block[i];
      RowDate date = ReadDate(row, columns_);
      // A row the reader already refused is not calculated, and its problem stands.
      if (date.problem.empty()) {
        if (auto calculated = calculator_->Calculate(date, values_); !calculated) {
          // A calculation error with no text still gets a message, because ok is judged by an
          // empty problem; without it the row would be counted as calibrated.
          date.problem =
              calculated.error().empty() ? "the row could not be calibrated" : calculated.error();
        }
      }
      const bool ok = date.problem.empty();
      failed += !ok;
      writer_.Row(output, row, date,
                  ok ? std::span<const BatchValue>(values_) : std::span<const BatchValue>(),
                  date.problem);
      if (for_figure_) block_output.dates.push_back(FigureDateOf(row, date, ok));
    }
    return failed;
  }

 private:
  // Reads the calculator's last result, so it must run right after Calculate for the same row. A
  // row with no id gets an empty label here, and Deliver fills it in.
  FigureDate FigureDateOf(const DateRow& row, const RowDate& date, bool ok) const {
    FigureDate figure_date;
    figure_date.label = std::string(row.Field(columns_[ColumnRole::kId]).value_or(""));
    const StandardResult* result = calculator_->LastResult();
    if (ok && result != nullptr && result->found) {
      figure_date.found = true;
      figure_date.first_year = result->first_year;
      figure_date.probability = result->probability;
      figure_date.hpd95 = result->hpd95;
      figure_date.median = result->median;
    } else {
      figure_date.problem = date.problem;
    }
    return figure_date;
  }

  // Each calibrator gets its own calculator from the method, so workers share no calculator.
  std::unique_ptr<BatchCalculator> calculator_;
  const ListColumns& columns_;
  const RowWriter& writer_;
  std::vector<BatchValue> values_;
  const bool for_figure_;
};

// Writes the header when the columns are known, then each block's lines;
// for a figure, holds them until the list is known to be short enough.
class BatchConsumer final : public ListConsumer<BatchBlock> {
 public:
  BatchConsumer(const ByteSink& sink, const BatchMethod& method, BatchFormat format,
                BatchFigure* figure)
      : sink_(sink), method_(method), format_(format), figure_(figure) {}

  bool Start(const ListColumns& columns) override {
    columns_ = columns;
    writer_.emplace(format_, columns_, method_.ResultColumns());
    std::string head;
    writer_->Header(head);
    return Write(head);
  }

  std::unique_ptr<BlockWorker<BatchBlock>> NewWorker() override {
    return std::make_unique<BlockCalibrator>(method_, columns_, *writer_, figure_ != nullptr);
  }

  // rows_ counts rows across all blocks for the "row N" labels. The limit is checked before each
  // push: with limit 200, the 201st row sets too_many and returns false, and RunBatchList then
  // writes nothing that was held.
  bool Deliver(BatchBlock& output) override {
    if (figure_ != nullptr) {
      for (FigureDate& date : output.dates) {
        ++rows_;
        if (figure_->dates.size() == figure_->limit) {
          figure_->too_many = true;
          return false;
        }
        if (date.label.empty()) date.label = "row " + std::to_string(rows_);
        figure_->dates.push_back(std::move(date));
      }
    }
    return Write(output.text);
  }

  // Writes what was held for a figure; false when the sink refused it.
  bool Finish() { return held_.empty() || sink_(held_); }

 private:
  // With a figure every line, the header included, is held in held_, so a list found too long
  // leaves the sink untouched.
  bool Write(const std::string& text) {
    if (text.empty()) return true;
    if (figure_ == nullptr) return sink_(text);
    held_ += text;
    return true;
  }

  const ByteSink& sink_;
  const BatchMethod& method_;
  const BatchFormat format_;
  BatchFigure* figure_;
  ListColumns columns_;
  std::optional<RowWriter> writer_;
  std::string held_;
  uint64_t rows_ = 0;
};

}  // namespace

ListOutcome RunBatchList(const ByteSource& source, const ByteSink& sink, const BatchMethod& method,
                         const BatchOptions& options, BatchFigure* figure) {
  BatchConsumer consumer(sink, method, options.format, figure);
  ListOutcome outcome = RunDateList<BatchBlock>(source, options, consumer);
  // Finish runs before the end is checked, so held lines still go to the sink after a failed or
  // stopped read. A refused write becomes kOutputFailed only when the end is neither of those,
  // which keeps the read failure or stop as the reported end.
  if (figure != nullptr && !figure->too_many && !consumer.Finish() &&
      outcome.end != ListEnd::kReadFailed && outcome.end != ListEnd::kStopped) {
    outcome.end = ListEnd::kOutputFailed;
    outcome.message = "writing the output failed";
  }
  return outcome;
}

}  // namespace kal::batch
