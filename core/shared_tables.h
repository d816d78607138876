// Weight tables shared by threads that calibrate side by side (a date list's
// workers): the table of each working width is built once, published, and
// from then on only read, so a list whose errors vary never rebuilds a table
// for a row.
//
// Tables are kept until their bytes reach a budget and never dropped, so a
// reader needs no lock and no count of users. A thread reads through its own
// ThreadTables, which keeps one more table of its own once the budget is
// spent.
#ifndef KAL_CORE_SHARED_TABLES_H_
#define KAL_CORE_SHARED_TABLES_H_

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "core/weight_table.h"

namespace kal {

class SharedTables {
 public:
  // All widths up to some 2,000 years of error fit in the default budget.
  static constexpr std::size_t kDefaultBudgetBytes = std::size_t{128} << 20;

  explicit SharedTables(std::size_t budget_bytes = kDefaultBudgetBytes);

  // The table kept for sigma, or nullptr.
  const WeightTable* Find(int32_t sigma) const {
    return tables_[static_cast<std::size_t>(sigma)].load(std::memory_order_acquire);
  }

  // Takes `table` when the budget allows, and returns the table now kept for
  // its sigma (another thread's, when it came first); nullptr, with `table`
  // left as it was, when the budget is spent.
  const WeightTable* Keep(WeightTable& table);

 private:
  const std::size_t budget_;
  std::mutex mutex_;
  std::size_t bytes_ = 0;
  std::vector<std::unique_ptr<WeightTable>> owned_;
  std::vector<std::atomic<const WeightTable*>> tables_;  // by working width
};

// One thread's way to the shared tables. Never shared between threads; the
// SharedTables must outlive it.
class ThreadTables {
 public:
  explicit ThreadTables(SharedTables& shared) : shared_(shared) {}

  // The band-sized table of sigma (1 <= sigma <= kMaxSigma), valid until the
  // next call. Once the shared budget is spent, the table of the last width
  // asked for is kept here, so rows of that width in a row still build
  // nothing.
  const WeightTable& For(int32_t sigma);

 private:
  SharedTables& shared_;
  WeightTable own_ = WeightTable::BandOnly();  // built for no width until needed
};

}  // namespace kal

#endif  // KAL_CORE_SHARED_TABLES_H_
