#include "batch/batch_list.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kal::batch {
namespace {

// Calibrates every row of a block and writes its output lines.
class BlockCalibrator final : public BlockWorker<std::string> {
 public:
  BlockCalibrator(const BatchMethod& method, const ListColumns& columns, const RowWriter& writer)
      : calculator_(method.NewCalculator()),
        columns_(columns),
        writer_(writer),
        values_(method.ResultColumns().size()) {}

  uint64_t Work(const DateBlock& block, std::string& output) override {
    output.clear();
    uint64_t failed = 0;
    for (std::size_t i = 0; i < block.size(); ++i) {
      const DateRow row = block[i];
      RowDate date = ReadDate(row, columns_);
      if (date.problem.empty()) {
        if (auto calculated = calculator_->Calculate(date, values_); !calculated) {
          date.problem =
              calculated.error().empty() ? "the row could not be calibrated" : calculated.error();
        }
      }
      const bool ok = date.problem.empty();
      failed += !ok;
      writer_.Row(output, row, date,
                  ok ? std::span<const BatchValue>(values_) : std::span<const BatchValue>(),
                  date.problem);
    }
    return failed;
  }

 private:
  std::unique_ptr<BatchCalculator> calculator_;
  const ListColumns& columns_;
  const RowWriter& writer_;
  std::vector<BatchValue> values_;
};

// Writes the header when the columns are known, then each block's lines.
class BatchConsumer final : public ListConsumer<std::string> {
 public:
  BatchConsumer(const ByteSink& sink, const BatchMethod& method, BatchFormat format)
      : sink_(sink), method_(method), format_(format) {}

  bool Start(const ListColumns& columns) override {
    columns_ = columns;
    writer_.emplace(format_, columns_, method_.ResultColumns());
    std::string head;
    writer_->Header(head);
    return head.empty() || sink_(head);
  }

  std::unique_ptr<BlockWorker<std::string>> NewWorker() override {
    return std::make_unique<BlockCalibrator>(method_, columns_, *writer_);
  }

  bool Deliver(std::string& output) override { return sink_(output); }

 private:
  const ByteSink& sink_;
  const BatchMethod& method_;
  const BatchFormat format_;
  ListColumns columns_;
  std::optional<RowWriter> writer_;
};

}  // namespace

ListOutcome RunBatchList(const ByteSource& source, const ByteSink& sink, const BatchMethod& method,
                         const BatchOptions& options) {
  BatchConsumer consumer(sink, method, options.format);
  return RunDateList<std::string>(source, options, consumer);
}

}  // namespace kal::batch
