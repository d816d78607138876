#include "batch/pipeline.h"

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

namespace kal::batch {
namespace {

// The calling thread reads, the workers work, a deliverer thread delivers.
// Every hand-over goes through one mutex and one condition; the stages
// themselves run outside the lock.
class Pipeline {
 public:
  Pipeline(int jobs, const PipelineStages& stages)
      : jobs_(jobs), stages_(stages), worked_(PipelineSlots(jobs), false) {}

  void Run() {
    std::vector<std::thread> threads;
    for (int i = 0; i < jobs_; ++i) {
      threads.emplace_back([this, i] { Work(static_cast<std::size_t>(i)); });
    }
    std::thread deliverer([this] { Deliver(); });
    Read();
    for (std::thread& thread : threads) thread.join();
    deliverer.join();
  }

 private:
  std::size_t SlotOf(uint64_t sequence) const { return sequence % worked_.size(); }

  void Read() {
    for (uint64_t sequence = 0;; ++sequence) {
      {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return sequence < delivered_ + worked_.size() || stopped_; });
        if (stopped_) break;
      }
      // No other thread touches the slot now.
      if (!stages_.read(SlotOf(sequence))) break;
      std::lock_guard lock(mutex_);
      queue_.push_back(sequence);
      read_ = sequence + 1;
      changed_.notify_all();
    }
    std::lock_guard lock(mutex_);
    reading_done_ = true;
    changed_.notify_all();
  }

  void Work(std::size_t worker) {
    for (;;) {
      uint64_t sequence;
      {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return next_queued_ < queue_.size() || reading_done_; });
        if (next_queued_ == queue_.size()) return;
        sequence = queue_[next_queued_++];
        if (next_queued_ == queue_.size()) {
          queue_.clear();
          next_queued_ = 0;
        }
      }
      stages_.work(worker, SlotOf(sequence));
      std::lock_guard lock(mutex_);
      worked_[SlotOf(sequence)] = true;
      changed_.notify_all();
    }
  }

  void Deliver() {
    for (;;) {
      std::size_t slot;
      {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] {
          return worked_[SlotOf(delivered_)] || (reading_done_ && delivered_ == read_);
        });
        if (!worked_[SlotOf(delivered_)]) return;
        slot = SlotOf(delivered_);
      }
      const bool go_on = stages_.deliver(slot);
      std::lock_guard lock(mutex_);
      stopped_ = stopped_ || !go_on;
      worked_[slot] = false;
      ++delivered_;
      changed_.notify_all();
    }
  }

  const int jobs_;
  const PipelineStages& stages_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<bool> worked_;     // by slot: worked on, not yet delivered
  std::vector<uint64_t> queue_;  // items read and not yet taken by a worker
  std::size_t next_queued_ = 0;
  uint64_t read_ = 0;       // items read
  uint64_t delivered_ = 0;  // items delivered
  bool reading_done_ = false;
  bool stopped_ = false;  // a delivery said stop
};

}  // namespace

std::size_t PipelineSlots(int jobs) {
  return jobs <= 1 ? 1 : 2 * static_cast<std::size_t>(jobs) + 2;
}

void RunPipeline(int jobs, const PipelineStages& stages) {
  if (jobs <= 1) {
    while (stages.read(0)) {
      stages.work(0, 0);
      if (!stages.deliver(0)) break;
    }
    return;
  }
  Pipeline(jobs, stages).Run();
}

}  // namespace kal::batch
