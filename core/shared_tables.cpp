/*
 * Publishes weight tables built by worker threads into an append-only store with a byte budget.
 * Keep adds a table under the mutex and stores its pointer with release order, so Find's acquire
 * load sees a finished table without locking. ThreadTables tries the store, then its own last
 * table, and builds only when both miss.
 */
#include "core/shared_tables.h"

#include <utility>

namespace kal {

SharedTables::SharedTables(std::size_t budget_bytes)
    : budget_(budget_bytes), tables_(static_cast<std::size_t>(kMaxSigma) + 1) {}

const WeightTable* SharedTables::Keep(WeightTable& table) {
  const int32_t sigma = table.Sigma();
  std::lock_guard lock(mutex_);
  // Rechecked under the lock, because another thread may have kept this width since the caller's
  // Find.
  if (const WeightTable* kept = Find(sigma)) return kept;
  if (bytes_ + table.Bytes() > budget_) return nullptr;
  bytes_ += table.Bytes();
  owned_.push_back(std::make_unique<WeightTable>(std::move(table)));
  tables_[static_cast<std::size_t>(sigma)].store(owned_.back().get(), std::memory_order_release);
  return owned_.back().get();
}

const WeightTable& ThreadTables::For(int32_t sigma) {
  if (const WeightTable* shared = shared_.Find(sigma)) return *shared;
  if (own_.Sigma() == sigma) return own_;
  WeightTable table = WeightTable::BandOnly();
  table.Build(sigma);
  if (const WeightTable* kept = shared_.Keep(table)) return *kept;
  own_ = std::move(table);
  return own_;
}

}  // namespace kal
