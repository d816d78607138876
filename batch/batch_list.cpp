#include "batch/batch_list.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kal::batch {
namespace {

// The age or error as the output shows it: the number read, or the text.
BatchValue ReadField(std::string_view text, std::optional<int32_t> number) {
  return number ? BatchValue{false, *number, {}} : BatchValue{true, 0, text};
}

// Calibrates every row of a block and writes its output lines.
class BlockCalibrator final : public BlockWorker<std::string> {
 public:
  BlockCalibrator(const BatchMethod& method, const RowWriter& writer)
      : calculator_(method.NewCalculator()),
        writer_(writer),
        values_(method.ResultColumns().size()) {}

  uint64_t Work(const DateBlock& block, std::string& output) override {
    output.clear();
    uint64_t failed = 0;
    for (std::size_t i = 0; i < block.size(); ++i) {
      const DateRow row = block[i];
      RowDate date = ReadDate(row);
      if (date.problem.empty()) {
        if (auto calculated = calculator_->Calculate(*date.age, *date.error, values_);
            !calculated) {
          date.problem =
              calculated.error().empty() ? "the row could not be calibrated" : calculated.error();
        }
      }
      const bool ok = date.problem.empty();
      failed += !ok;
      writer_.Row(
          output, row.id, ReadField(row.age_text, date.age), ReadField(row.error_text, date.error),
          ok ? std::span<const BatchValue>(values_) : std::span<const BatchValue>(), date.problem);
    }
    return failed;
  }

 private:
  std::unique_ptr<BatchCalculator> calculator_;
  const RowWriter& writer_;
  std::vector<BatchValue> values_;
};

// Writes the header when the columns are known, then each block's lines.
class BatchConsumer final : public ListConsumer<std::string> {
 public:
  BatchConsumer(const ByteSink& sink, const BatchMethod& method, BatchFormat format)
      : sink_(sink), method_(method), format_(format) {}

  bool Start(const ListColumns& columns) override {
    writer_.emplace(format_, columns.id.has_value(), method_.ResultColumns());
    std::string head;
    writer_->Header(head);
    return head.empty() || sink_(head);
  }

  std::unique_ptr<BlockWorker<std::string>> NewWorker() override {
    return std::make_unique<BlockCalibrator>(method_, *writer_);
  }

  bool Deliver(std::string& output) override { return sink_(output); }

 private:
  const ByteSink& sink_;
  const BatchMethod& method_;
  const BatchFormat format_;
  std::optional<RowWriter> writer_;
};

}  // namespace

ListOutcome RunBatchList(const ByteSource& source, const ByteSink& sink, const BatchMethod& method,
                         const BatchOptions& options) {
  BatchConsumer consumer(sink, method, options.format);
  return RunDateList<std::string>(source, options, consumer);
}

}  // namespace kal::batch
